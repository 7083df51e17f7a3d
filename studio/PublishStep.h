// What the steps of a publish share: a problem that ends it, and how they write sizes and times.
#pragma once

#include <cstdio>
#include <string>

#include "DeviceClasses.h"
#include "StudioOutput.h"

namespace lumetta::studio {

// Why a publish ends early, and with which exit status (kExitRefused: input the app could not take).
struct Problem {
    int status;
    std::string why;
};

inline Problem refused(std::string why) { return {kExitRefused, std::move(why)}; }
inline Problem failed(std::string why) { return {kExitFailed, std::move(why)}; }

inline std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

inline std::string sizeText(PixelSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

} // namespace lumetta::studio
