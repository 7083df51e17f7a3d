// Header values as any server may send them: the status line, Content-Length (one value a
// line) and Content-Range. Whatever they say, the results keep their promises.
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HeaderValues.h"

using namespace platform::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int status = parseStatusLine(text);
    if (status != 0 && (status < 100 || status > 999)) __builtin_trap();

    std::vector<std::string> values;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        values.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    const ContentLength length = parseContentLength(values);
    if (length.value < -1 || (length.malformed && length.value != -1)) __builtin_trap();

    if (const auto range = parseContentRange(text)) {
        if (range->first < 0 || range->last < range->first || (range->total != -1 && range->total <= range->last))
            __builtin_trap();
    }
    return 0;
}
