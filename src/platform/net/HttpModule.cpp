#include "platform/net/HttpModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#ifndef LUMETTA_HTTP_MODULE_BUILT
#define LUMETTA_HTTP_MODULE_BUILT ""
#endif

namespace platform::net {

namespace {

constexpr const char* kModuleName = "liblumetta-http.so";

using Entry = decltype(&lumetta_open_curl_http);

// Beside the running program first, then where the build put it (tests and tools built
// elsewhere in the tree). Neither place comes from outside the program.
std::string modulePath() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = program.parent_path() / kModuleName;
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return LUMETTA_HTTP_MODULE_BUILT;
}

} // namespace

std::unique_ptr<Http> openCurlHttp(Runtime& runtime, const CurlHttpOptions& options) {
    static std::once_flag once;
    static Entry entry = nullptr;
    static std::string why;
    std::call_once(once, [] {
        const std::string path = modulePath();
        void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = path.empty() ? nullptr : dlerror();
            why = std::string("cannot be opened (") + (error ? error : "not found") + ")";
            return;
        }
        // Kept open for the life of the process: its worker thread and transfers live in it.
        entry = reinterpret_cast<Entry>(dlsym(handle, "lumetta_open_curl_http"));
        if (!entry) why = "has no entry point";
    });
    Http* made = entry ? entry(&runtime, &options, sizeof options, kHttpModuleVersion) : nullptr;
    if (entry && !made) why = "belongs to another build";
    if (!made) {
        static std::once_flag told;
        if (options.console)
            std::call_once(told, [&] {
                options.console->print(std::string("[desktop] the HTTP client ") + kModuleName + " " + why +
                                       "; every request ends as a network error");
            });
        return nullptr;
    }
    return std::unique_ptr<Http>(made);
}

} // namespace platform::net
