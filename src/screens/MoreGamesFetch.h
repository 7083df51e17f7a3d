// The fetch of one More games visit, a step machine that its own per-frame callback advances:
// the server's list into the temporary directory, the entries new to this device and meant for
// this kind of screen, and their pictures into the documents directory, a few at a time
// (moreGamesPicturesInFlight). A stored entry whose picture never arrived is fetched again
// too, when the server still lists its link. When the fetch ends, however it ends, it hands
// over the new entries (`img` and `url`) to append.
//
// The stored list holds at most moreGamesMaxEntries entries: new ones beyond it are left out.
//
//   fetch.start(stored, [this](std::vector<nlohmann::json> added) { ... });
//   fetch.stop();   // the screen was left: nothing more is downloaded or reported
//
// A picture is kept only when it arrives whole with the status 200 and decodes as a picture:
// it is downloaded under a name of its own and renamed once it has passed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/FrameListeners.h"
#include "platform/Http.h"

namespace lumetta {

struct AppContext;

class MoreGamesFetch {
public:
    static constexpr const char* kServerListFile = "moregames.global.settings";

    explicit MoreGamesFetch(AppContext& ctx) : m_ctx(ctx) {}
    ~MoreGamesFetch() { stop(); }
    MoreGamesFetch(const MoreGamesFetch&) = delete;
    MoreGamesFetch& operator=(const MoreGamesFetch&) = delete;

    using OnEnded = std::function<void(std::vector<nlohmann::json> added)>;
    // Starts a fetch against the stored list (which decides what is new and how pictures are
    // numbered); a fetch still running is stopped first. `isLive` says whether the visit goes
    // on: once it is false the fetch stops at its next step or answer, reporting nothing.
    void start(const nlohmann::json& stored, std::function<bool()> isLive, OnEnded onEnded);
    void stop();

    struct NewEntry {
        std::string pk;
        std::string url;
        std::string img;
    };
    // What a fetch takes from the server's list against `stored`: the entries with links new to
    // it and meant for this kind of screen, whose key and link are safe, with their pictures
    // numbered after the stored entries, as many as the stored list has room for.
    std::vector<NewEntry> newEntriesOf(const nlohmann::json& stored, const nlohmann::json& serverList) const;
    // The stored entries whose picture is not in the documents directory, with the key the
    // server's list gives their link now (entries it no longer lists are left as they are).
    std::vector<NewEntry> missingPicturesOf(const nlohmann::json& stored, const nlohmann::json& serverList) const;

private:
    enum class Step { Download, WaitForList, Read, Pick, WaitForPictures, End, Done };
    // The console lines of the fetch, which differ by profile.
    struct Lines {
        const char* listNetworkError;
        const char* listOk;
        const char* listFailed;
        const char* pictureNetworkError;
        const char* pictureOk;
        const char* pictureFailed;
    };

    const Lines& lines() const;
    bool stoppedByVisit();
    void step();
    void onList(const platform::HttpResponse& response);
    std::vector<NewEntry> pick(const std::vector<std::string>& knownUrls, std::size_t storedCount,
                               const nlohmann::json& serverList) const;
    std::string kind() const;
    std::string safeKey(const nlohmann::json& item) const;
    void startNextPictures();
    void onPicture(const NewEntry& entry, const platform::HttpResponse& response);

    AppContext& m_ctx;
    Step m_step = Step::Done;
    std::vector<std::string> m_knownUrls;
    std::size_t m_storedCount = 0;
    nlohmann::json m_stored;
    nlohmann::json m_serverList;
    std::vector<NewEntry> m_new;
    std::vector<NewEntry> m_pictures; // new entries' and missing ones', in the order fetched
    std::size_t m_nextPicture = 0;
    int m_picturesInFlight = 0;
    std::vector<platform::HttpTransferPtr> m_transfers;
    platform::FrameListenerHandle m_frame;
    std::function<bool()> m_isLive;
    OnEnded m_onEnded;
};

} // namespace lumetta
