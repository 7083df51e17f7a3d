// The tour lets every screen's timers run for a while before its picture, so a catalogue's
// strips have filled and the network has answered.
#include "driver/Tour.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>

#include "shell/AppContext.h"
#include "shell/Buttons.h"

namespace lumetta::driver {

namespace {

constexpr double kScreenSettleMs = 1500;
constexpr int kDownloadWaitSeconds = 120; // of virtual time, each waiting for the network as well
constexpr int kTurnWaitFrames = 600;      // about three seconds of real time

class Tour {
public:
    Tour(HeadlessSession& session, std::string dir, std::ostream& out)
        : m_session(session), m_dir(std::move(dir)), m_out(out) {}

    bool run() {
        std::error_code ec;
        std::filesystem::create_directories(m_dir, ec);
        if (ec) {
            m_out << "@ error tour: cannot make " << m_dir << ": " << ec.message() << "\n";
            return false;
        }
        m_session.advance(100);
        shot("splash");
        m_session.advance(1500); // the splash gives way to the home screen at 1000 ms
        waitForNetwork();
        shot("home");

        for (const char* screen : {"store", "cartoons"}) {
            if (!open(screen)) continue;
            if (openEpisode()) {
                shot(std::string(screen) + "-episode");
                if (std::string(screen) == "store") downloadOnTheCard();
                backTo(screen);
            }
            goHome();
        }
        if (open("moregames")) goHome();
        return m_ok;
    }

private:
    bool open(const std::string& name) {
        if (!m_session.backend().tap(name)) {
            m_out << "@ tour: no \"" << name << "\" to tap here\n";
            return false;
        }
        m_session.report();
        m_session.advance(kScreenSettleMs);
        waitForNetwork();
        acceptWhatTheAppAsks();
        shot(name);
        return true;
    }

    // A question that came up meanwhile (the catalogue update's "add the new episodes?") is
    // answered yes, and the work it starts is let run, so the screen is shot as it then stands.
    void acceptWhatTheAppAsks() {
        auto& backend = m_session.backend();
        if (!backend.dialogs().openAlert()) return;
        backend.dialogs().answer(1);
        m_session.report();
        auto& ctx = m_session.app().context();
        for (int second = 0; second < kDownloadWaitSeconds && ctx.is_updating; ++second) {
            waitForNetwork();
            m_session.advance(1000);
        }
        m_session.advance(kScreenSettleMs); // the screen rebuilds within a second of the change
    }

    // The first episode whose picture is on the screen.
    bool openEpisode() {
        auto& ctx = m_session.app().context();
        if (!ctx.mediaStash) return false;
        for (const auto& record : *ctx.mediaStash) {
            if (!m_session.backend().stage().findFrontmost(record.id)) continue;
            if (!m_session.backend().tap(record.id)) continue;
            m_session.report();
            m_session.advance(kScreenSettleMs);
            return true;
        }
        return false;
    }

    void backTo(const std::string& screen) {
        const std::string back = screen == "store" ? "back_button-s" : "back_button-c";
        // A card whose episode has just arrived leads to My cartoons instead.
        if (m_session.backend().tap(back) || m_session.backend().tap("back_button-c") ||
            m_session.backend().tap("back_button-m"))
            m_session.advance(kScreenSettleMs);
    }

    void goHome() {
        if (m_session.backend().tap("back_button-m")) {
            m_session.report();
            m_session.advance(kScreenSettleMs);
            return;
        }
        // A screen without its back button still must not end the tour.
        m_out << "@ tour: no \"back_button-m\" here; going home directly\n";
        m_session.app().startMainPage();
        m_session.advance(kScreenSettleMs);
    }

    // The card's other faces, the way a user reaches them: "download", the waiting face while
    // the video comes, and "watch" once it is on the device. A face that the road does not show
    // (no server, or a download too quick to be seen waiting) is staged instead: the record's
    // flags are set in memory only (nothing is saved), the card is shot and the flags put back.
    void downloadOnTheCard() {
        auto& backend = m_session.backend();
        auto& ctx = m_session.app().context();
        if (!ctx.current_id || !backend.tap("download")) return;
        const std::string id = *ctx.current_id;
        m_session.report();
        // The probe answers in real time; the card turns within a second of the queue's start.
        const auto turned = [&] {
            return backend.dialogs().openAlert() || backend.stage().findFrontmost("downloading") ||
                   backend.stage().findFrontmost("watch");
        };
        for (int frame = 0; frame < kTurnWaitFrames && !turned(); ++frame) {
            m_session.advance(platform::kFrameMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_session.advance(kScreenSettleMs);
        if (backend.stage().findFrontmost("downloading")) shot("store-episode-waiting");
        else staged(id, [](EpisodeRecord& r) { r.now_downloading = true; }, "store-episode-waiting");

        for (int second = 0; second < kDownloadWaitSeconds && !backend.stage().findFrontmost("watch"); ++second) {
            if (backend.dialogs().openAlert() || !backend.stage().findFrontmost("downloading")) break;
            waitForNetwork();
            m_session.advance(1000);
        }
        if (backend.dialogs().openAlert()) backend.dialogs().dismissOpenAlert();
        m_session.report();
        if (backend.stage().findFrontmost("watch")) {
            m_session.advance(kScreenSettleMs);
            shot("store-episode-watch");
        } else {
            m_out << "@ tour: the episode did not arrive; its watch face is staged\n";
            staged(id, [](EpisodeRecord& r) { r.now_downloading = false; r.is_downloaded = true; }, "store-episode-watch");
        }
    }

    void staged(const std::string& id, const std::function<void(EpisodeRecord&)>& change, const std::string& name) {
        auto& ctx = m_session.app().context();
        EpisodeRecord* record = ctx.findEpisode(id);
        if (!record) return;
        const EpisodeRecord kept = *record;
        change(*record);
        const EpisodeRecord staged = *record;
        ctx.dispatcher->rebuild(id);
        m_session.advance(kScreenSettleMs);
        shot(name);
        // A flag the app has changed meanwhile (the queue marking the episode) is the app's now.
        if ((record = ctx.findEpisode(id))) {
            if (record->now_downloading == staged.now_downloading) record->now_downloading = kept.now_downloading;
            if (record->is_downloaded == staged.is_downloaded) record->is_downloaded = kept.is_downloaded;
        }
        ctx.dispatcher->rebuild(id);
        m_session.advance(kScreenSettleMs);
    }

    void waitForNetwork() {
        // A real server answers in milliseconds; a missing one is given up on by the client.
        for (int i = 0; i < 200 && m_session.backend().platform().http.inFlight() > 0; ++i) {
            m_session.advance(platform::kFrameMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void shot(const std::string& name) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d-", ++m_count);
        const std::string path = m_dir + "/" + prefix + name + ".png";
        if (m_session.backend().screenshot(path)) {
            m_out << "@ screenshot " << path << "\n";
        } else {
            m_out << "@ error tour: could not write " << path << "\n";
            m_ok = false;
        }
        m_out.flush();
    }

    HeadlessSession& m_session;
    std::string m_dir;
    std::ostream& m_out;
    int m_count = 0;
    bool m_ok = true;
};

} // namespace

bool runTour(HeadlessSession& session, const std::string& dir, std::ostream& out) {
    return Tour(session, dir, out).run();
}

} // namespace lumetta::driver
