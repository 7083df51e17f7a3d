/*
 * Walks the content store and writes what it finds as plain files below one directory, then
 * returns the request paths those files answer. A small writer does the disk work: it creates
 * parent directories, writes or copies, and records a request path only once its file is complete.
 * The first failure fills the caller's error text, and a chained flag then keeps later writes from
 * running, so that text stays the first reason. Content the store lacks is skipped and is no
 * failure. Files written before a failure stay on disk.
 */
#include "StaticExport.h"

#include <fstream>

namespace lumetta::server {

namespace fs = std::filesystem;

namespace {

class TreeWriter {
public:
    // The error pointer is kept, not copied from, so it must outlive the writer; null is allowed
    // and drops the reasons.
    TreeWriter(fs::path dir, std::string* error)
        : m_dir(std::move(dir))
        , m_error(error)
    {
    }

    bool text(const std::string& requestPath, const std::string& file, const std::string& bytes)
    {
        fs::path target = m_dir / file;
        if (!makeParent(target))
            return false;
        // Binary mode keeps the bytes as given, and truncation leaves no tail of a longer file
        // from an earlier export.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.good())
            return fail("cannot write " + target.string());
        m_paths.push_back(requestPath);
        return true;
    }

    bool copy(const std::string& requestPath, const std::string& file, const fs::path& source)
    {
        fs::path target = m_dir / file;
        if (!makeParent(target))
            return false;
        std::error_code ec;
        // Overwriting lets an export run again over an existing tree; without it the second run
        // would fail on the first copied file.
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return fail("cannot copy " + source.string() + " to " + target.string() + ": " + ec.message());
        // The copy keeps the source's modification time, so that a web server on the tree builds
        // the very ETag and Last-Modified the live server sends for it.
        auto modified = fs::last_write_time(source, ec);
        // ec holds the outcome of reading the source's time here; the test below catches a failure
        // of either the read or the write.
        if (!ec)
            fs::last_write_time(target, modified, ec);
        if (ec)
            return fail("cannot set the time of " + target.string() + ": " + ec.message());
        m_paths.push_back(requestPath);
        return true;
    }

    std::vector<std::string> paths() const { return m_paths; }

private:
    bool makeParent(const fs::path& target)
    {
        std::error_code ec;
        // The returned bool is false for a directory that already exists, so only ec tells a
        // failure.
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            return fail("cannot create " + target.parent_path().string() + ": " + ec.message());
        return true;
    }

    bool fail(const std::string& message)
    {
        // Returning false lets a caller report and leave in one statement.
        if (m_error)
            *m_error = message;
        return false;
    }

    fs::path m_dir;
    std::string* m_error;
    std::vector<std::string> m_paths;
};

} // namespace

std::optional<std::vector<std::string>> exportStaticTree(const ContentStore& store, const ServerSettings& settings,
                                                         const fs::path& dir, std::string* error)
{
    TreeWriter tree(dir, error);
    bool ok = true;
    // The lists are copied as files, like the pictures and videos, for their modification times.
    auto list = [&](const char* name) -> std::optional<fs::path> {
        // A list that is absent or not a regular file gives none, and its path is then left out of
        // the tree.
        std::error_code ec;
        fs::path path = store.listPath(name);
        return fs::is_regular_file(path, ec) ? std::optional(path) : std::nullopt;
    };
    // The catalogue as the server answers it: the file itself where it is the answer, else the
    // answer the server composes (its items' size_bytes and sha256 made true to their videos).
    if (auto catalogue = store.catalogueServed()) {
        // Only the copied catalogue keeps a source's modification time; a composed one carries the
        // time of the export.
        if (catalogue->asStored)
            ok = ok && tree.copy("/lumetta/", "lumetta/index.json", store.listPath(ContentStore::kCatalogue));
        else
            ok = ok && tree.text("/lumetta/", "lumetta/index.json", *catalogue->text);
    }
    for (const auto& pk : store.episodeKeys()) {
        if (auto thumbnail = store.episodeFile(pk, EpisodeFile::Thumbnail))
            ok = ok && tree.copy("/lumetta/" + pk + "/thumbnail", "lumetta/" + pk + "/thumbnail", *thumbnail);
        if (auto screenshot = store.episodeFile(pk, EpisodeFile::Screenshot))
            ok = ok && tree.copy("/lumetta/" + pk + "/screenshot", "lumetta/" + pk + "/screenshot", *screenshot);
        if (auto video = store.episodeFile(pk, EpisodeFile::Video))
            ok = ok && tree.copy("/lumetta/" + pk + "/video/", "lumetta/" + pk + "/video/index.mp4", *video);
    }
    ok = ok && tree.text("/admob/lumettaandroid", "admob/lumettaandroid", settings.admobUnit);
    if (auto ads = list(ContentStore::kAds))
        ok = ok && tree.copy("/ads/android/lumetta/", "ads/android/lumetta/index.json", *ads);
    if (auto moregames = list(ContentStore::kMoregames))
        ok = ok && tree.copy("/moregames", "moregames.json", *moregames);
    for (const auto& pk : store.moregamesKeys())
        if (auto picture = store.moregamesPicture(pk))
            ok = ok && tree.copy("/moregames/" + pk, "moregames/" + pk, *picture);
    ok = ok && tree.text("/probe", "probe", "ok");
    // The writer has already stored the reason, so nothing is added here.
    if (!ok)
        return std::nullopt;
    return tree.paths();
}

} // namespace lumetta::server
