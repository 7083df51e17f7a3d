// The desktop's HTTP client (CurlHttp on libcurl) lives in a module of its own,
// "liblumetta-http.so" beside the program, opened when the program first needs it: libcurl and
// the TLS, Kerberos, LDAP and SSH libraries behind it are much of what the program would
// otherwise load before its first frame. The window opens it once that frame is on the screen;
// a headless run opens it at once.
//
//   std::unique_ptr<Http> http = net::openCurlHttp(runtime, options);   // null: said on the console
#pragma once

#include <cstddef>
#include <memory>

#include "platform/Http.h"
#include "platform/Runtime.h"
#include "platform/net/CurlHttp.h"

namespace platform::net {

// Changed whenever what crosses into the module changes, so a module left from another build
// is refused rather than misread.
inline constexpr int kHttpModuleVersion = 1;

// Null when the module cannot be opened or is of another build; the reason goes to
// options.console (when set), once per process.
std::unique_ptr<Http> openCurlHttp(Runtime& runtime, const CurlHttpOptions& options);

} // namespace platform::net

// The module's one entry point. `optionsSize` and `version` are the caller's sizeof(CurlHttpOptions)
// and kHttpModuleVersion; on a mismatch it makes nothing and returns null.
extern "C" platform::Http* lumetta_open_curl_http(platform::Runtime* runtime,
                                                  const platform::net::CurlHttpOptions* options,
                                                  std::size_t optionsSize, int version);
