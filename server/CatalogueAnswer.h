// The answer to /lumetta/: catalogue.json as the studio wrote it, with every item's
// "size_bytes" and "sha256" true to the video the server would send for its pk.
//
//   CatalogueAnswer answer("content/catalogue.json", "content/episodes", 64 << 20, log);
//   if (auto text = answer.text()) reply(200, *text);
//
// A catalogue whose items already carry the right values is answered byte for byte as stored.
// An item written by hand without them, or with values that do not match its video, gets the
// video's own; an item whose video is missing loses any it states. Digests are computed once per
// version of a video (VideoDigests).
//
// The file is looked at on every call (one stat), so a catalogue the studio renames into place is
// answered from the next request on, without a restart. A file that does not parse (one being
// written in place by hand, say) is never answered: the last good catalogue is, with a log line.
// Thread-safe.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VideoDigests.h"

namespace lumetta::server {

class CatalogueAnswer {
public:
    using Log = std::function<void(const std::string&)>;

    // videoRecheck: how soon a video replaced by hand under an unchanged catalogue is noticed.
    CatalogueAnswer(std::filesystem::path catalogue, std::filesystem::path episodes, size_t maxBytes,
                    std::chrono::milliseconds videoRecheck = std::chrono::seconds(1));

    // What is answered, shared with the answers in flight.
    struct Served {
        std::shared_ptr<const std::string> text;
        // The text is catalogue.json's bytes as they are now, so the file itself may be answered
        // (with the very validators an exported copy has behind nginx).
        bool asStored = false;
        uint64_t hash = 0;       // of the text (FNV-1a), for an entity tag of its own
        int64_t modified = 0;    // catalogue.json's modification time when the text was made, seconds
    };

    void setLog(Log log);
    // None when there is no catalogue, or none has parsed yet.
    std::optional<Served> served();
    std::optional<std::string> text();

private:
    struct Built {
        std::shared_ptr<const std::string> text;
        bool unchanged = false;   // the text is the stored catalogue's, byte for byte
        uint64_t hash = 0;
        int64_t modified = 0;
        std::vector<std::filesystem::path> videos;
        std::vector<std::optional<FileVersion>> versions;   // of `videos`, when the text was built
    };

    std::optional<Built> build(const std::string& stored);
    bool videosUnchanged() const;
    void logNew(const std::set<std::string>& problems);

    const std::filesystem::path m_catalogue;
    const std::filesystem::path m_episodes;
    const size_t m_maxBytes;
    const std::chrono::milliseconds m_videoRecheck;
    std::mutex m_mutex;
    Log m_log;
    VideoDigests m_digests;
    std::optional<FileVersion> m_version;   // of the catalogue file last looked at, good or not
    std::string m_stored;                   // the last catalogue that parsed, as stored
    std::optional<Built> m_built;
    bool m_builtFromCurrent = false;        // m_built was made from the file as it is now
    std::chrono::steady_clock::time_point m_videosChecked;
    std::set<std::string> m_logged;         // problems already said, so each is said once
};

} // namespace lumetta::server
