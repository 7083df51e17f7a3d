/*
 * Builds the app on a headless backend and gives tests its console lines and stored files to look
 * at. Construction goes from the backend to the HTTP client to the app, since each needs the one
 * before, and teardown releases the app first. Loading happens at most once, whether a test calls
 * load() itself or leaves it to start(), which then sends the start event.
 */
#include "AppHarness.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/net/CurlHttp.h"

#ifndef LUMETTA_TEST_RESOURCES
// Used when the build defines no path; being relative, it depends on the working directory.
#define LUMETTA_TEST_RESOURCES "resources"
#endif

namespace lumetta::testing {

std::string AppHarness::resourcesDir() { return LUMETTA_TEST_RESOURCES; }

AppHarness::AppHarness(HarnessOptions options) : m_options(std::move(options)) {
    const Profile profile = chooseProfile(m_options.screenLong);
    platform::headless::HeadlessOptions h;
    h.contentSize = {profile.contentWidth, profile.contentHeight};
    // The longer side becomes the width, so the screen is landscape whichever way round the
    // options are given.
    h.screenWidth = std::max(m_options.screenLong, m_options.screenShort);
    h.screenHeight = std::min(m_options.screenLong, m_options.screenShort);
    h.isSimulator = m_options.simulator;
    h.documentsDir = m_options.documentsDir;
    h.resourcesDir = resourcesDir();
    h.echoConsole = m_options.echoConsole;
    // Only the switchable front is handed over here, still without a client: the real one needs
    // the backend's runtime, which doesn't exist yet.
    if (m_options.realHttp) h.http = &m_net;
    m_backend = std::make_unique<platform::headless::HeadlessBackend>(h);
    if (m_options.realHttp) {
        m_net.setRuntime(&m_backend->runtime());
        m_realHttp = std::make_unique<platform::net::CurlHttp>(m_backend->runtime());
        m_net.setInner(m_realHttp.get());
    }
    // The test's own settings win, then the resources' file, then the defaults when that file
    // can't be loaded.
    Settings settings = m_options.settings ? *m_options.settings
                                           : Settings::load(resourcesDir() + "/settings.json").value_or(Settings{});
    // The start's catalogue update (3000 ms after the start event) meets a server with nothing
    // new, so it shows no alert over what a test looks at; a test may script another answer.
    if (!m_options.realHttp) m_backend->fakeHttp().answer(settings.download_link(), {.status = 200, .body = "[]"});
    m_app = std::make_unique<App>(m_backend->platform(), std::move(settings),
                                  platform::Size{double(h.screenWidth), double(h.screenHeight)}, m_options.debug);
}

AppHarness::~AppHarness() {
    // The app goes first, while the platform it was given still exists. The front then lets go of
    // the client before the client is destroyed, so it never holds a dangling pointer. The backend
    // outlives both, as the client was built on its runtime.
    m_app.reset();
    m_net.setInner(nullptr);
    m_realHttp.reset();
}

void AppHarness::load() {
    // Lets a test call load(), look at the state, and then call start() without loading twice.
    if (m_loaded) return;
    m_app->load();
    m_loaded = true;
}

void AppHarness::sendStartEvent() {
    // Not guarded as load() is: each call dispatches another start event.
    m_backend->runtime().dispatchSystemEvent({platform::SystemEventType::ApplicationStart});
}

void AppHarness::start() {
    load();
    sendStartEvent();
}

bool AppHarness::containsLine(const std::string& line) const { return countLines(line) > 0; }

bool AppHarness::containsText(const std::string& text) const {
    const auto& lines = consoleLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::size_t AppHarness::countLines(const std::string& line) const {
    // Counts whole lines that match exactly; containsLine() rests on this, while containsText()
    // accepts a part of a line.
    const auto& lines = consoleLines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

std::string AppHarness::documentsDir() const {
    return m_backend->files().directory(platform::BaseDir::Documents);
}

std::optional<std::string> AppHarness::readStoredFile(const std::string& name) const {
    std::ifstream in(documentsDir() + "/" + name, std::ios::binary);
    // A file that can't be opened gives none, while an empty one gives an empty string.
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void AppHarness::writeStoredFile(const std::string& name, const std::string& content) const {
    // Replaces any earlier content. The stream is a temporary, so the file is closed, and its
    // bytes written, by the end of the statement.
    std::ofstream(documentsDir() + "/" + name, std::ios::binary) << content;
}

} // namespace lumetta::testing
