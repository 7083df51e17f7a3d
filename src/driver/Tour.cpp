// The tour lets every screen's timers run for a while before its picture, so a catalogue's
// strips have filled and the network has answered.
#include "driver/Tour.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>

#include "outreach/Reklama.h"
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
        showBanner();

        for (const char* screen : {"store", "cartoons"}) {
            if (!open(screen)) continue;
            if (std::string(screen) == "cartoons") cartoonsWithEpisodes();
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
    // The cross-promotion banner comes by chance every so often; the tour calls it in at once,
    // pictures it slid in over the home screen, and sends it away again.
    void showBanner() {
        auto& reklama = *m_session.app().context().reklama;
        reklama.adsShow();
        if (!reklama.banner()) {
            note("no cross-promotion banner to show");
            return;
        }
        m_session.advance(Reklama::kSlideMs + 100);
        shot("home-banner");
        reklama.adsHide();
        m_session.advance(Reklama::kSlideMs + 100);
    }

    // A screenshot only of a screen that was reached: on the phones the More games area takes
    // no tap, and a picture named after it would show the home screen.
    bool open(const std::string& name) {
        closeAlerts();
        if (!m_session.backend().tap(name)) {
            note("no \"" + name + "\" to tap on the home screen; skipped");
            return false;
        }
        m_session.report();
        m_session.advance(kScreenSettleMs);
        waitForNetwork();
        acceptWhatTheAppAsks();
        if (m_session.app().context().isMain) {
            note("\"" + name + "\" does not leave the home screen on this profile; no screenshot");
            return false;
        }
        // A screen that draws only once its downloads are in (More games) needs a few more frames.
        m_session.advance(kScreenSettleMs / 2);
        shot(name);
        return true;
    }

    void note(const std::string& text) { m_out << "@ note tour: " << text << "\n"; }

    // An alert the app raised on its own (the catalogue update without a server, say) is modal
    // and would swallow the tour's next taps: it is pictured once and closed as the back key would.
    void closeAlerts() {
        auto& dialogs = m_session.backend().dialogs();
        for (int guard = 0; guard < 8 && dialogs.openAlert(); ++guard) {
            note("closing the alert \"" + dialogs.openAlert()->title() + "\"");
            if (!m_alertShot) {
                shot("alert");
                m_alertShot = true;
            }
            dialogs.dismissOpenAlert();
            m_session.report();
            m_session.advance(platform::kFrameMs);
        }
    }

    // A question that came up meanwhile (the catalogue update's "add the new episodes?") is
    // answered yes, and the work it starts is let run, so the screen is shot as it then stands.
    void acceptWhatTheAppAsks() {
        auto& backend = m_session.backend();
        if (!backend.dialogs().openAlert()) return;
        note("answering the alert \"" + backend.dialogs().openAlert()->title() + "\" with its first button");
        if (!m_alertShot) {
            shot("alert");
            m_alertShot = true;
        }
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
        closeAlerts();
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

    // My cartoons of a fresh library shows only its prompt; for a picture of its rows the tour
    // lets the seeded episodes stand in for downloaded ones, the first a favourite, in memory only
    // (nothing is saved), and puts the flags back afterwards.
    void cartoonsWithEpisodes() {
        closeAlerts();
        auto& ctx = m_session.app().context();
        if (!ctx.mediaStash || ctx.mediaStash->empty()) return;
        for (const auto& record : *ctx.mediaStash)
            if (record.is_downloaded) return; // the shot just taken has them
        for (auto& record : *ctx.mediaStash) record.is_downloaded = true;
        ctx.mediaStash->front().is_favourite = true;
        ctx.dispatcher->rebuild("cartoons");
        m_session.advance(kScreenSettleMs);
        shot("cartoons-episodes");
        for (auto& record : *ctx.mediaStash) record.is_downloaded = record.is_favourite = false;
        ctx.dispatcher->rebuild("cartoons");
        m_session.advance(kScreenSettleMs);
    }

    void backTo(const std::string& screen) {
        closeAlerts();
        const std::string back = screen == "store" ? "back_button-s" : "back_button-c";
        // A card whose episode has just arrived leads to My cartoons instead.
        if (m_session.backend().tap(back) || m_session.backend().tap("back_button-c") ||
            m_session.backend().tap("back_button-m"))
            m_session.advance(kScreenSettleMs);
    }

    void goHome() {
        closeAlerts();
        if (m_session.backend().tap("back_button-m")) {
            m_session.report();
            m_session.advance(kScreenSettleMs);
            return;
        }
        // A screen without its back button still must not end the tour.
        note("no \"back_button-m\" here; going home directly");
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
        closeAlerts();
        if (backend.stage().findFrontmost("watch")) {
            m_session.advance(kScreenSettleMs);
            shot("store-episode-watch");
        } else {
            note("the episode did not arrive; its watch face is staged");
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
        // Room for any int, so the number can never be cut short.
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
    bool m_alertShot = false;
};

} // namespace

bool runTour(HeadlessSession& session, const std::string& dir, std::ostream& out) {
    return Tour(session, dir, out).run();
}

} // namespace lumetta::driver
