// The desktop backend sends no start event of its own; the app gets it just before the window's
// first frame is drawn, so that frame shows the splash.
#include "driver/DesktopRun.h"

#include "driver/HttpOptions.h"
#include "platform/sdl/SdlBackend.h"
#include "app/App.h"

namespace lumetta::driver {

std::optional<int> runDesktop(const Options& options, const Settings& settings) {
    const Profile profile = chooseProfile(options.screenLong);
    platform::sdl::SdlBackendOptions o;
    o.screen = {options.screenLong, options.screenShort};
    o.contentSize = {profile.contentWidth, profile.contentHeight};
    o.documentsDir = options.dataDir;
    o.resourcesDir = options.resourcesDir;
    o.isSimulator = !options.device;
    o.facebookGraphBase = settings.facebookGraphBase;
    o.pushRelay = settings.pushRelay;
    o.http = httpOptions(settings, nullptr); // the backend adds its console
    auto backend = platform::sdl::SdlBackend::create(o);
    if (!backend) return std::nullopt;

    App app(backend->platform(), settings,
            platform::Size{double(options.screenLong), double(options.screenShort)}, options.debug);
    app.load();
    return backend->run([&] {
        backend->runtime().dispatchSystemEvent({platform::SystemEventType::ApplicationStart});
    });
}

} // namespace lumetta::driver
