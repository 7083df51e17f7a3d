// The tour lets every screen's timers run for a while before its picture, so a catalogue's
// strips have filled and the network has answered.
#include "driver/Tour.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <thread>

#include "outreach/Reklama.h"
#include "shell/AppContext.h"

namespace lumetta::driver {

namespace {

constexpr double kScreenSettleMs = 1500;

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
            if (openEpisode()) {
                shot(std::string(screen) + "-episode");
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
            m_out << "@ tour: no cross-promotion banner to show\n";
            return;
        }
        m_session.advance(Reklama::kSlideMs + 100);
        shot("home-banner");
        reklama.adsHide();
        m_session.advance(Reklama::kSlideMs + 100);
    }

    bool open(const std::string& name) {
        if (!m_session.backend().tap(name)) {
            m_out << "@ tour: no \"" << name << "\" to tap here\n";
            return false;
        }
        m_session.report();
        if (m_session.app().context().isMain) {
            // The phones' games sign has no action: the tap leaves the home screen where it is.
            m_out << "@ tour: \"" << name << "\" leads nowhere here\n";
            return false;
        }
        m_session.advance(kScreenSettleMs);
        waitForNetwork();
        // A screen that draws only once its downloads are in (More games) needs a few more frames.
        m_session.advance(kScreenSettleMs / 2);
        shot(name);
        return true;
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
        if (m_session.backend().tap(back) || m_session.backend().tap("back_button-m")) m_session.advance(kScreenSettleMs);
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
