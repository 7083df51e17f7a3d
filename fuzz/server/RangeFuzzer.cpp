// The Range header against a file size: whatever the header, the answer stays inside the file.
// Input: eight bytes of file size (little end first), then the header's text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ByteRange.h"

using namespace lumetta::server::http;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t fileSize = 0;
    const size_t sizeBytes = size < 8 ? size : 8;
    std::memcpy(&fileSize, data, sizeBytes);
    // Sizes past what a file can be on disk say nothing new.
    fileSize &= (uint64_t(1) << 62) - 1;
    std::string_view header(reinterpret_cast<const char*>(data + sizeBytes), size - sizeBytes);
    RangeAnswer answer = resolveRange(header, fileSize);
    switch (answer.kind) {
    case RangeKind::Whole:
        if (answer.first != 0 || answer.length != fileSize)
            std::abort();
        break;
    case RangeKind::Partial:
        if (answer.length == 0 || answer.first >= fileSize || answer.length > fileSize - answer.first)
            std::abort();
        break;
    case RangeKind::Unsatisfiable:
        break;
    }
    if (answer.kind != RangeKind::Whole && contentRangeField(answer, fileSize).empty())
        std::abort();
    return 0;
}
