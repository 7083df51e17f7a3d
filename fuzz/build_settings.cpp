// The build's settings file of any content: a damaged one gives defaults, never a crash, and
// a bound read from it is always positive.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "shell/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/lumetta-fuzz-settings-" + std::to_string(::getpid()) + ".json";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto settings = lumetta::Settings::load(path);
    if (settings && (settings->httpConnectTimeoutMs <= 0 || settings->httpLowSpeedSeconds <= 0 ||
                     settings->httpMaxRequestBytes <= 0 || settings->httpMaxDownloadBytes <= 0))
        __builtin_trap();
    return 0;
}
