// The whole app on the headless backend, as the scripted driver and the tour run it: the real
// HTTP client behind a network switch, and a reporter that prints, as "@ " lines on standard
// output, what the app asked of the outside world since the last look.
//
//   HeadlessSession session(options, settings);
//   session.start();                 // load, start event
//   session.advance(1500);           // reports come out frame by frame
//   session.backend().tap("store");  session.report();
#pragma once

#include <iosfwd>
#include <memory>

#include "driver/CommandLine.h"
#include "driver/SwitchableHttp.h"
#include "platform/net/GraphFacebook.h"
#include "platform/net/PageLoader.h"
#include "platform/headless/HeadlessBackend.h"
#include "app/App.h"

namespace lumetta::driver {

class HeadlessSession {
public:
    HeadlessSession(const Options& options, Settings settings, std::ostream& out);
    ~HeadlessSession();

    void start();
    // Advances the virtual clock frame by frame, reporting after each.
    void advance(double ms);
    // Prints what happened since the last report.
    void report();

    platform::headless::HeadlessBackend& backend() { return *m_backend; }
    App& app() { return *m_app; }
    SwitchableHttp& net() { return m_net; }
    bool exited() const { return m_exitReported; }

private:
    std::ostream& m_out;
    SwitchableHttp m_net;
    std::unique_ptr<platform::headless::HeadlessBackend> m_backend;
    std::unique_ptr<platform::Http> m_curl;
    std::unique_ptr<App> m_app;
    // The social networks for real: web views load their pages through the network, and the
    // recording Facebook client's calls are relayed to a Graph service when one is set.
    std::unique_ptr<platform::net::GraphFacebook> m_graph;
    std::vector<std::shared_ptr<platform::net::PageLoader>> m_pages;

    std::size_t m_alerts = 0, m_urls = 0, m_videos = 0, m_fbLogins = 0, m_fbRequests = 0, m_fbLogouts = 0,
                m_adInits = 0, m_adShown = 0, m_adHides = 0, m_rates = 0, m_mails = 0, m_webViews = 0;
    bool m_exitReported = false;
};

} // namespace lumetta::driver
