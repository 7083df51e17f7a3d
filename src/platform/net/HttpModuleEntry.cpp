// What the HTTP client module exports: a CurlHttp made for the caller's runtime.
#include "platform/net/HttpModule.h"

extern "C" __attribute__((visibility("default"))) platform::Http* lumetta_open_curl_http(
    platform::Runtime* runtime, const platform::net::CurlHttpOptions* options, std::size_t optionsSize, int version) {
    if (!runtime || !options || optionsSize != sizeof(platform::net::CurlHttpOptions) ||
        version != platform::net::kHttpModuleVersion)
        return nullptr;
    return new platform::net::CurlHttp(*runtime, *options);
}
