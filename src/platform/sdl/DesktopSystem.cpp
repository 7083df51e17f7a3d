#include "platform/sdl/DesktopSystem.h"

#include <SDL.h>

#include "platform/sdl/Launcher.h"
#include "platform/sdl/SecretMask.h"

namespace platform::sdl {

void DesktopSystem::openUrl(const std::string& url) {
    const bool started = openWithSystem(url);
    m_console.print(std::string("[desktop] open link ") + maskSecretsInUrl(url) +
                    (started ? " with xdg-open" : ": xdg-open could not be started"));
}

void DesktopSystem::setIdleTimer(bool enabled) {
    // The phone's idle timer dims the screen; the desktop's counterpart is the screen saver.
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

} // namespace platform::sdl
