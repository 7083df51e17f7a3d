// The HTTP client's bounds and trust as the build's settings give them.
//
//   platform::net::CurlHttp http(runtime, httpOptions(settings, &console));
#pragma once

#include "platform/net/CurlHttp.h"
#include "shell/Settings.h"

namespace lumetta::driver {

platform::net::CurlHttpOptions httpOptions(const Settings& settings, platform::Console* console);

} // namespace lumetta::driver
