// What the app may ask of the device itself.
#pragma once

#include <string>

#include "platform/Geometry.h"

namespace platform {

struct SystemInfo {
    int pixelWidth = 0;   // portrait terms: the short side
    int pixelHeight = 0;  // the long side
    bool isSimulator = true;
    std::string model;
    std::string appVersion;     // the version code
    std::string platformName;   // "Android", "Linux", ...
    std::string appName;        // "Lumetta"
};

// A day of the device's local calendar, for counts kept per day.
struct LocalDate {
    int year = 2014;
    int month = 2; // 1 to 12
    int day = 24;  // 1 to 31
};

// The hour and minute of the device's local clock, for stamps a person reads.
struct LocalTime {
    int hour = 0;   // 0 to 23
    int minute = 0; // 0 to 59
};

class System {
public:
    virtual ~System() = default;
    virtual const SystemInfo& info() const = 0;
    // The device's screen in content coordinates (origin zero or negative where the letterbox adds borders).
    virtual Bounds screenInContent() const = 0;
    virtual void openUrl(const std::string& url) = 0;
    virtual void exit() = 0;
    virtual void hideStatusBar() = 0;
    virtual void setIdleTimer(bool enabled) = 0;
    virtual void cancelNotifications() = 0;
    // Today on the device's local calendar. The default, a fixed day, serves backends without a
    // calendar; the desktop reads its local time and the headless backend lets a test set it.
    virtual LocalDate localDate() const { return {}; }
    // The local clock's hour and minute; the default, midnight, serves backends without one.
    virtual LocalTime localTime() const { return {}; }
};

} // namespace platform
