// The catalogue update: reads the server's list of every episode, refreshes the server key of
// the episodes the library knows, offers the new ones and, once the user agrees, fetches each new
// episode's two pictures before the episode joins the library, one picture at a time.
//
//   ctx.catalogueUpdate->update();   // 3000 ms after the start event, and on the "update" button
//
// While it runs, is_updating refuses a second update and the catalogue's "update" button turns.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DisplayObject.h"
#include "platform/FrameListeners.h"
#include "platform/Http.h"
#include "shell/EpisodeRecord.h"

namespace platform {
struct AlertAnswer;
}

namespace lumetta {

struct LibraryContext;

class CatalogueUpdate {
public:
    static constexpr double kTurnMs = 1000;
    static constexpr int kPictureAttempts = 3;

    explicit CatalogueUpdate(LibraryContext& ctx) : m_ctx(ctx) {}
    ~CatalogueUpdate();

    void update();

    // The new records of a list body, in list order, at most catalogueMaxNewEpisodes of them
    // (the rest are offered by the next update); none when nothing is new. Known records take
    // the item's pk, "size_bytes" and "sha256" (in memory; the next save stores them). Titles
    // and descriptions are held to textMaxBytes.
    std::optional<std::vector<EpisodeRecord>> parseCatalogue(const std::string& body);

    struct Picture {
        int count = 0; // failed attempts so far
        std::string url;
        std::string name;
    };
    struct Job {
        EpisodeRecord item;
        std::deque<Picture> elements;
    };
    // A job for the record with the pictures that are not in the documents directory yet;
    // nothing when a job for its id is already queued.
    void addUpdateJob(const EpisodeRecord& record);
    void processUpdateJobs();

    const std::deque<Job>& updateJobs() const { return m_updateJobs; }
    std::optional<double> turnTarget() const { return m_turnTarget; }

    // Where a picture waits until it has been checked: never under the picture's own name, so
    // an error page can never pass for the picture.
    static std::string pendingName(const std::string& name) { return name + ".download"; }

private:
    struct CatalogueVideo {
        std::optional<std::int64_t> size_bytes;
        std::optional<std::string> sha256;
    };
    CatalogueVideo videoOf(const nlohmann::json& item, const std::string& where) const;
    void spinUpdateButton();
    void onList(const platform::HttpResponse& response);
    void onOffer(const platform::AlertAnswer& answer);
    void onPicture(const platform::HttpResponse& response);
    void endUpdate();
    std::string alertText(int number) const;
    std::string pictureUrl(const EpisodeRecord& record, const char* kind) const;

    LibraryContext& m_ctx;
    std::vector<EpisodeRecord> m_newEpisodes;
    std::deque<Job> m_updateJobs;
    std::optional<double> m_turnTarget;
    std::weak_ptr<platform::DisplayObject> m_turning; // the button the last turn was started on
    platform::FrameListenerHandle m_spin;
    platform::HttpTransferPtr m_transfer;
};

} // namespace lumetta
