// Reports are found by looking at the recording fakes after every frame, so each one comes out
// next to the console lines of the frame that caused it.
#include "driver/HeadlessSession.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "driver/HttpOptions.h"
#include "platform/net/HttpModule.h"
#include "shell/RandomSource.h"

namespace lumetta::driver {

namespace {

// One line of compact JSON, so each report stays on its own line. Bytes that are not valid UTF-8
// come out as the replacement character; the library's default would throw and end the run over
// one bad string.
std::string jsonText(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// The order of the steps counts: the backend needs the address of m_net, m_net then needs the
// backend's runtime, and the App needs the platform of the finished backend.
HeadlessSession::HeadlessSession(const Options& options, Settings settings, std::ostream& out) : m_out(out) {
    const Profile profile = chooseProfile(options.screenLong);
    platform::headless::HeadlessOptions h;
    h.contentSize = {profile.contentWidth, profile.contentHeight};
    h.screenWidth = options.screenLong;
    h.screenHeight = options.screenShort;
    h.isSimulator = !options.device;
    h.documentsDir = options.dataDir;
    h.resourcesDir = options.resourcesDir;
    h.http = &m_net;
    h.echoConsole = true;
    m_backend = std::make_unique<platform::headless::HeadlessBackend>(h);
    m_net.setRuntime(&m_backend->runtime());
    // No window waits for a first frame here: the client module is opened at once. Without it
    // the run goes on offline, as the console says.
    m_curl = platform::net::openCurlHttp(m_backend->runtime(), httpOptions(settings, &m_backend->platform().console));
    // May be null when the client could not be opened; m_net then has nothing behind it.
    m_net.setInner(m_curl.get());
    // Comes before the App is made, so that random sources created while it is built or loaded are
    // already covered.
    if (options.seed) RandomSource::seedNewSources(*options.seed);
    // Settings are read here and for the client above, before the App takes them by move; any
    // further use belongs above that line.
    if (!settings.facebookGraphBase.empty())
        m_graph = std::make_unique<platform::net::GraphFacebook>(m_net, settings.facebookGraphBase);
    m_app = std::make_unique<App>(m_backend->platform(), std::move(settings),
                                  platform::Size{double(options.screenLong), double(options.screenShort)},
                                  options.debug);
}

// Page loaders and the graph go first because they work through m_net, and the graph's callback
// refers to the backend, which is still alive here. m_net lets go of the client before the client
// is destroyed, so it never holds a dangling pointer.
HeadlessSession::~HeadlessSession() {
    for (auto& page : m_pages) page->cancel();
    m_graph.reset();
    m_app.reset();
    m_net.setInner(nullptr);
    m_curl.reset();
}

// Reports once without advancing, so whatever loading and the start event caused is printed before
// the first frame.
void HeadlessSession::start() {
    m_app->load();
    m_backend->runtime().dispatchSystemEvent({platform::SystemEventType::ApplicationStart});
    report();
}

// Moves time on by whole frames and a shorter last one: two and a half frames' worth makes three
// steps, with a report after each. It stops early once the exit has been reported, and zero or
// less does nothing.
void HeadlessSession::advance(double ms) {
    double left = ms;
    while (left > 0 && !m_exitReported) {
        const double step = std::min(left, platform::kFrameMs);
        m_backend->advance(step);
        left -= step;
        report();
    }
}

// Each kind of event has a counter of entries already printed, kept between calls, so a call
// prints only what was added since the last. Within one call the output goes by kind, not by the
// order in which things happened.
void HeadlessSession::report() {
    auto& b = *m_backend;
    const auto& alerts = b.dialogs().alerts();
    for (; m_alerts < alerts.size(); ++m_alerts) {
        const auto& a = alerts[m_alerts];
        m_out << "@ alert " << jsonText({{"title", a->title()}, {"message", a->message()}, {"buttons", a->buttons()}})
              << "\n";
    }
    const auto& webViews = b.dialogs().webViews();
    for (; m_webViews < webViews.size(); ++m_webViews) {
        const auto view = webViews[m_webViews];
        m_out << "@ webview " << view->firstAddress() << "\n";
        // The loader stays in m_pages until the session ends, so its callbacks hold the view
        // weakly: a page that has gone is neither kept alive nor written to, and the last callback
        // then tells the loader it is no longer open.
        std::weak_ptr<platform::headless::FakeWebView> weak = view;
        m_pages.push_back(platform::net::PageLoader::start(
            m_net, view->firstAddress(),
            {.onAddress = [weak](const std::string& address) { if (auto v = weak.lock()) v->load(address); },
             .onError = [weak](int code, const std::string& message) { if (auto v = weak.lock()) v->fail(code, message); }},
            [weak] { auto v = weak.lock(); return v && v->isOpen(); }));
    }
    const auto& urls = b.system().openedUrls();
    for (; m_urls < urls.size(); ++m_urls) m_out << "@ open " << urls[m_urls] << "\n";
    const auto& videos = b.video().played();
    for (; m_videos < videos.size(); ++m_videos) m_out << "@ video " << videos[m_videos] << "\n";

    const auto& logins = b.facebook().logins();
    for (; m_fbLogins < logins.size(); ++m_fbLogins) {
        m_out << "@ service facebook.login "
              << jsonText({{"appId", logins[m_fbLogins].appId}, {"permissions", logins[m_fbLogins].permissions}}) << "\n";
        // Without a Facebook address in the settings there is no graph, and the login is only
        // printed. With one, its events are sent back through the fake, the way the app expects to
        // hear them.
        if (m_graph)
            m_graph->login(logins[m_fbLogins].appId, logins[m_fbLogins].permissions,
                           [&b](const platform::FacebookEvent& e) { b.facebook().send(e); });
    }
    const auto& requests = b.facebook().requests();
    for (; m_fbRequests < requests.size(); ++m_fbRequests) {
        const auto& r = requests[m_fbRequests];
        m_out << "@ service facebook.request "
              << jsonText({{"path", r.path}, {"method", r.method}, {"params", r.params}}) << "\n";
        if (m_graph) m_graph->request(r.path, r.method, r.params);
    }
    // The fake gives a number of logouts rather than a list, hence the cast for the comparison.
    for (; m_fbLogouts < std::size_t(b.facebook().logouts()); ++m_fbLogouts) {
        m_out << "@ service facebook.logout\n";
        if (m_graph) m_graph->logout();
    }
    const auto& inits = b.ads().inits();
    for (; m_adInits < inits.size(); ++m_adInits)
        m_out << "@ service ads.init "
              << jsonText({{"provider", inits[m_adInits].provider}, {"unitId", inits[m_adInits].unitId},
                           {"childDirected", inits[m_adInits].audience == platform::AdAudience::ChildDirected}}) << "\n";
    const auto& shown = b.ads().shown();
    for (; m_adShown < shown.size(); ++m_adShown)
        m_out << "@ service ads.show "
              << jsonText({{"adType", shown[m_adShown].adType}, {"x", shown[m_adShown].x}, {"y", shown[m_adShown].y},
                           {"childDirected", shown[m_adShown].audience == platform::AdAudience::ChildDirected}})
              << "\n";
    for (; m_adHides < std::size_t(b.ads().hides()); ++m_adHides) m_out << "@ service ads.hide\n";
    const auto& rates = b.ratePopup().shown();
    for (; m_rates < rates.size(); ++m_rates)
        m_out << "@ service rate "
              << jsonText({{"packageId", rates[m_rates].packageId}, {"stores", rates[m_rates].stores}}) << "\n";
    const auto& mails = b.mail().composed();
    for (; m_mails < mails.size(); ++m_mails)
        m_out << "@ service mail "
              << jsonText({{"to", mails[m_mails].to}, {"subject", mails[m_mails].subject}, {"body", mails[m_mails].body}})
              << "\n";

    // Printed once and after the other reports, so everything from the last frame comes before it.
    // The flag also ends the loop in advance.
    if (!m_exitReported && b.system().exitRequested()) {
        m_exitReported = true;
        m_out << "@ exit\n";
    }
    // Flushed at every report so that a program reading the output through a pipe sees each
    // frame's lines while the run goes on.
    m_out.flush();
}

} // namespace lumetta::driver
