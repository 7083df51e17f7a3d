/*
 * Turns a run's staged folders and its next catalogue into published content, with a journal on
 * disk that tells a later process how far the run came. commit marks each staged folder with the
 * run's id, writes the journal, moves the new folders in and then renames the catalogue; finish
 * does the swaps and retirements that must wait for that rename. recoverDeadRuns locks each
 * leftover run it can and picks rollBack or finish from the files it finds there. Both go by the
 * marker to tell this run's folders from others under the same pk.
 */
#include "Transaction.h"

#include <random>
#include <set>

#include <unistd.h>

#include "Interrupt.h"

namespace lumetta::studio {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarker = ".run";   // in a placed folder until its run has finished
constexpr size_t kMaxJournalBytes = 1024 * 1024;

// Process id, a dash and 16 random hex digits, as in "4321-0a1b2c3d4e5f6071". The id names the
// run's folder and is also the text of its markers, so recovery can get it back from the folder's
// name.
std::string newRunId()
{
    std::random_device random;
    char text[40];
    std::snprintf(text, sizeof text, "%d-%08x%08x", static_cast<int>(::getpid()), random(), random());
    return text;
}

// A folder without a readable marker gives no text, which equals no id, so it counts as not ours.
bool markedBy(const fs::path& folder, const std::string& id) { return readSmallFile(folder / kMarker, 256) == id; }

// What the run is about to do to episodes/, kept as one JSON object in the run's folder. commit
// writes it twice: as "placing" before the first move, and as "committing" just before the
// catalogue's rename.
struct Journal {
    bool committing = false;
    struct Placed {
        std::string pk;
        std::string staged;   // relative to the run's folder
        // True when episodes/{pk} already existed as commit looked: that folder stays live until
        // the catalogue has been renamed.
        bool swap = false;
    };
    std::vector<Placed> placed;
    std::vector<std::string> retired;

    std::string text() const
    {
        Json placements = Json::array();
        for (const auto& p : placed)
            placements.push_back({{"pk", p.pk}, {"staged", p.staged}, {"swap", p.swap}});
        return Json{{"state", committing ? "committing" : "placing"}, {"placed", placements}, {"retired", retired}}.dump() + "\n";
    }

    // None for a journal cut short by a kill while it was first written: nothing was placed then.
    static std::optional<Journal> read(const fs::path& file)
    {
        auto text = readSmallFile(file, kMaxJournalBytes);
        if (!text)
            return std::nullopt;
        // Parsing with exceptions off: broken JSON comes back as a discarded value, which the next
        // test turns into no journal.
        Json doc = Json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("placed") || !doc["placed"].is_array()
            || !doc.contains("retired") || !doc["retired"].is_array())
            return std::nullopt;
        Journal journal;
        // A missing or different state reads as "placing", which sends recovery to rollBack.
        journal.committing = textField(doc, "state") == "committing";
        for (const auto& p : doc["placed"]) {
            auto pk = textField(p, "pk");
            auto staged = textField(p, "staged");
            // Only names the studio itself writes: a pk folder and a folder of the run.
            if (!pk || !staged || !isServableKey(*pk) || staged->find("..") != std::string::npos || !p.contains("swap")
                || !p["swap"].is_boolean())
                return std::nullopt;
            journal.placed.push_back({*pk, *staged, p["swap"].get<bool>()});
        }
        // A retired entry that is no servable key is only left out, while one bad placement above
        // rejects the whole journal.
        for (const auto& pk : doc["retired"])
            if (pk.is_string() && isServableKey(pk.get<std::string>()))
                journal.retired.push_back(pk.get<std::string>());
        return journal;
    }
};

void removeQuietly(const fs::path& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

// The placements of a run that did not publish go back out of episodes/.
void rollBack(const ContentDir& content, const fs::path& runDir, const std::string& id, const Journal& journal)
{
    // Placed folders go to the run's trash by a rename and are deleted from there, so episodes/ is
    // not left with a half-deleted folder. Swaps are passed over because they start only after the
    // catalogue's rename. The marker test leaves alone a pk this run had not reached yet.
    std::error_code ec;
    fs::create_directories(runDir / "trash", ec);
    std::string why;
    for (const auto& p : journal.placed)
        if (!p.swap && markedBy(content.episode(p.pk), id))
            renameDurably(content.episode(p.pk), runDir / "trash" / p.pk, &why);
    removeQuietly(runDir);
}

// What follows the catalogue's rename; each step can be done again by the next studio.
bool finish(const ContentDir& content, const fs::path& runDir, const std::string& id, const Journal& journal,
            std::ostream& log)
{
    std::error_code ec;
    fs::create_directories(runDir / "trash", ec);
    std::string why;
    bool ok = true;
    std::set<std::string> targets;
    for (const auto& p : journal.placed) {
        targets.insert(p.pk);
        if (!p.swap)
            continue;
        const fs::path live = content.episode(p.pk);
        const fs::path staged = runDir / p.staged;
        // Already swapped, by this process or by one that died afterwards; exchanging again would
        // bring the old folder back.
        if (markedBy(live, id))
            continue;
        // The staged folder must still carry the marker too. Once the markers are removed below, a
        // repeat finds neither folder marked and leaves the pair as it is. If there is no live
        // folder, the staged one is simply moved in.
        if (markedBy(staged, id) && fs::exists(live, ec))
            ok = exchangeFolders(live, staged, runDir / "trash" / (p.pk + ".before"), &why) && ok;
        else if (markedBy(staged, id))
            ok = renameDurably(staged, live, &why) && ok;
        if (!ok)
            log << "lumetta-studio: " << why << "\n";
    }
    killPoint("swapped");

    // The lock has been held since the rename (or by the studio finishing for this one), so the
    // catalogue is the one this run wrote: the retired pks are still named by nothing.
    for (const auto& pk : journal.retired)
        if (!targets.count(pk) && fs::exists(content.episode(pk), ec) && !renameDurably(content.episode(pk), runDir / "trash" / pk, &why)) {
            log << "lumetta-studio: " << why << "\n";
            ok = false;
        }
    killPoint("retired");

    // The markers go only after the swaps, which read them to see what is done.
    for (const auto& p : journal.placed)
        if (markedBy(content.episode(p.pk), id))
            fs::remove(content.episode(p.pk) / kMarker, ec);
    // After a failed step the run's folder stays, journal included, so that recoverDeadRuns can
    // call finish again.
    if (ok)
        removeQuietly(runDir);
    return ok;
}

} // namespace

Run::Run(std::string id, fs::path dir, FileLock lock)
    : m_id(std::move(id))
    , m_dir(std::move(dir))
    , m_lock(std::move(lock))
{
}

// The lock is a member and so is released after this body: the folder is removed while still
// locked. The test for an empty path is for a Run that has been moved from.
Run::~Run()
{
    if (!m_keep && !m_dir.empty())
        removeQuietly(m_dir);
}

std::optional<Run> Run::start(const ContentDir& content, std::string* why)
{
    std::error_code ec;
    fs::create_directories(content.runs(), ec);
    if (ec) {
        *why = "cannot create " + content.runs().string() + ": " + ec.message();
        return std::nullopt;
    }
    const std::string id = newRunId();
    const fs::path dir = content.runs() / id;
    // create_directory returns false without an error when the folder already exists, so an id
    // that is already taken is refused too, not shared.
    if (!fs::create_directory(dir, ec) || ec) {
        *why = "cannot create " + dir.string() + (ec ? ": " + ec.message() : "");
        return std::nullopt;
    }
    // Held as long as the Run lives. recoverDeadRuns tries this same lock and reads a failure as a
    // studio still at work.
    auto lock = FileLock::take(dir / "lock", FileLock::Mode::Exclusive, FileLock::Wait::Try);
    if (!lock) {
        *why = "cannot lock " + (dir / "lock").string();
        removeQuietly(dir);
        return std::nullopt;
    }
    return Run(id, dir, std::move(*lock));
}

bool commit(const ContentDir& content, Run& run, const Change& change, std::ostream& log, std::string* why)
{
    std::error_code ec;
    Journal journal;
    journal.retired = change.retired;
    for (const auto& p : change.placements) {
        // The marker is written before the tree is synced and long before the folder moves, so a
        // folder of this run never appears in episodes/ unmarked.
        if (!writeDurably(p.staged / kMarker, run.id(), why) || !syncTree(p.staged)) {
            if (why->empty())
                *why = "cannot write " + p.staged.string() + " to disk";
            return false;
        }
        // Whether the pk is new or a swap is settled here, under the caller's lock, and recorded;
        // later steps go by the journal and do not look again.
        journal.placed.push_back({p.pk, fs::relative(p.staged, run.dir()).string(), fs::exists(content.episode(p.pk), ec)});
    }
    // commit does not ask again after this, so an interrupt that comes later does not stop it
    // halfway.
    if (interrupted()) {
        *why = "interrupted";
        return false;
    }
    const fs::path journalFile = run.dir() / "journal.json";
    // The journal must be on disk before the first move, or a kill would leave folders in
    // episodes/ that no recovery knows of. Nothing has been placed yet, so a failure needs no
    // rollBack.
    if (!writeDurably(journalFile, journal.text(), why) || !syncFolder(run.dir()))
        return false;
    killPoint("journal");

    fs::create_directories(content.episodes(), ec);
    syncFolder(content.root());
    for (const auto& p : journal.placed) {
        if (p.swap)
            continue;   // swapped after the rename: until then the catalogue names its old files
        if (!renameDurably(run.dir() / p.staged, content.episode(p.pk), why)) {
            rollBack(content, run.dir(), run.id(), journal);
            return false;
        }
    }
    killPoint("placed");

    const std::string next = Json{{"next_pk", change.nextPk}}.dump() + "\n";
    const fs::path staged = run.dir() / "catalogue.json";
    journal.committing = true;
    // The order matters. The high-water mark goes first: if a later step fails, some pks are
    // skipped, but none is used twice. The journal turns to "committing" last, when the staged
    // catalogue is already written, so that from then on the missing staged file means it was
    // renamed.
    if (!replaceDurably(content.stateFile(), next, run.dir() / "state.json", why)
        || !writeDurably(staged, catalogueText(change.catalogue), why)
        || !replaceDurably(journalFile, journal.text(), run.dir() / "journal.next", why)) {
        rollBack(content, run.dir(), run.id(), journal);
        return false;
    }
    killPoint("staged");

    if (!renameDurably(staged, content.catalogue(), why)) {
        rollBack(content, run.dir(), run.id(), journal);
        return false;
    }
    // From here the run's folder must outlive the Run object, since finish may leave work in it;
    // finish removes it itself when all went well.
    run.committed();
    killPoint("committed");
    // A failure here is only logged: the new catalogue is already live, so commit still returns
    // true.
    if (!finish(content, run.dir(), run.id(), journal, log))
        log << "lumetta-studio: published; the next run of the studio finishes tidying " << run.dir().string() << "\n";
    return true;
}

void recoverDeadRuns(const ContentDir& content, std::ostream& log)
{
    std::error_code ec;
    // The folders are collected first because the loop below deletes them, which would disturb a
    // directory iterator still in use.
    std::vector<fs::path> runs;
    for (fs::directory_iterator it(content.runs(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory())
            runs.push_back(it->path());
    for (const auto& dir : runs) {
        auto lock = FileLock::take(dir / "lock", FileLock::Mode::Exclusive, FileLock::Wait::Try);
        if (!lock)
            continue;   // its studio is still at work
        const std::string id = dir.filename().string();
        auto journal = Journal::read(dir / "journal.json");
        if (!journal) {
            removeQuietly(dir);
            log << "lumetta-studio: removed the unfinished work of a studio that was stopped (" << id << ")\n";
        } else if (journal->committing && !fs::exists(dir / "catalogue.json", ec)) {
            finish(content, dir, id, *journal, log);
            log << "lumetta-studio: finished tidying after a studio that was stopped once it had published (" << id << ")\n";
        } else {
            rollBack(content, dir, id, *journal);
            log << "lumetta-studio: undid what a studio that was stopped before publishing had placed (" << id << ")\n";
        }
    }
}

uint64_t nextFreePk(const ContentDir& content, const Json& catalogue)
{
    uint64_t next = kFirstAllocatedPk;
    auto above = [&next](const std::string& pk) {
        // The largest uint64_t is passed over, as adding one would wrap to 0. With pk 150 in the
        // catalogue, a folder 160 and next_pk 155, the answer is 161.
        if (auto n = pkNumber(pk); n && *n < UINT64_MAX)
            next = std::max(next, *n + 1);
    };
    for (const auto& item : catalogue)
        if (auto pk = pkText(item))
            above(*pk);
    std::error_code ec;
    for (fs::directory_iterator it(content.episodes(), ec), end; !ec && it != end; it.increment(ec))
        above(it->path().filename().string());
    if (auto state = readSmallFile(content.stateFile(), 4096)) {
        Json doc = Json::parse(*state, nullptr, false);
        // The stored mark is already a next pk, so it is compared without adding one.
        if (doc.is_object() && doc.contains("next_pk") && doc["next_pk"].is_number_unsigned())
            next = std::max(next, doc["next_pk"].get<uint64_t>());
    }
    return next;
}

} // namespace lumetta::studio
