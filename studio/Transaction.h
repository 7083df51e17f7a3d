// Changing the content directory all at once or not at all, even when the studio is killed.
//
//   auto run = Run::start(content, &why);           // .studio/runs/{id}/, its lock held
//   ... make the files under run->stage("iPad") ...
//   auto lock = FileLock::take(content.lockFile(), ...);
//   recoverDeadRuns(content, log);
//   commit(content, *run, change, log, &why);
//
// The one step that publishes is the rename of the new catalogue over the old. Before it, the only
// change is new episode folders under fresh pks, which no catalogue names yet; after it, what is
// left (swapping a kept pk's folder, removing the folders of replaced items) is finished by the
// next studio if this one dies. Each run keeps a journal of what it places, so the next studio
// (holding the lock) undoes the placements of a run that died before its rename and finishes one
// that died after it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "ContentDir.h"
#include "FileOps.h"

namespace lumetta::studio {

class Run {
public:
    static std::optional<Run> start(const ContentDir& content, std::string* why);
    Run(Run&&) noexcept = default;
    ~Run();   // a run that did not commit leaves nothing behind

    const std::string& id() const { return m_id; }
    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path stage(const std::string& name) const { return m_dir / "stage" / name; }

    void committed() { m_keep = true; }

private:
    Run(std::string id, std::filesystem::path dir, FileLock lock);
    std::string m_id;
    std::filesystem::path m_dir;
    FileLock m_lock;
    bool m_keep = false;
};

struct Placement {
    std::string pk;
    std::filesystem::path staged;   // a folder of the run, holding the three files
};

struct Change {
    std::vector<Placement> placements;  // each to episodes/{pk}: moved there, or swapped with what is there
    Json catalogue;                     // the whole next catalogue
    std::vector<std::string> retired;   // pks whose folders go: the next catalogue names them no more
    uint64_t nextPk = 0;                // no pk below this is given out again
};

// The caller holds the content directory's lock. False (nothing published) with the reason
// when a step before the catalogue's rename fails.
bool commit(const ContentDir& content, Run& run, const Change& change, std::ostream& log, std::string* why);

// Undoes or finishes every run whose studio is gone. The caller holds the content directory's lock.
void recoverDeadRuns(const ContentDir& content, std::ostream& log);

// Pks handed out by the studio start here; those below are kept for keys given by hand
// (--pk), such as the built-in keys 1-6 of the app's seeded episodes.
constexpr uint64_t kFirstAllocatedPk = 101;

// The next pk to hand out: above every pk of the catalogue, every folder in episodes/ and the
// high-water mark in .studio/state.json, so a removed episode's pk is never given to another.
uint64_t nextFreePk(const ContentDir& content, const Json& catalogue);

} // namespace lumetta::studio
