// Key and system events, as the app's global listeners receive them.
#pragma once

#include <string>

namespace platform {

// Key names: "back", "menu", "search", "volumeUp", "volumeDown".
enum class KeyPhase { Down, Up };

struct KeyEvent {
    std::string keyName;
    KeyPhase phase = KeyPhase::Down;
};

enum class SystemEventType { ApplicationStart, ApplicationResume, ApplicationSuspend, ApplicationExit };

struct SystemEvent {
    SystemEventType type = SystemEventType::ApplicationStart;
};

} // namespace platform
