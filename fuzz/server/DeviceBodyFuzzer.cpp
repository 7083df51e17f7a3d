// The push registration body: never a crash, and an accepted record has its token.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DeviceTable.h"

using namespace lumetta::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string problem;
    auto record = parseDeviceRecord(body, &problem);
    if (!record && problem.empty())
        std::abort();
    if (record && record->identifier.empty())
        std::abort();
    return 0;
}
