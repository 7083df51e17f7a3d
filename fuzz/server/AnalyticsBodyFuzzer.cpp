// The analytics post body: never a crash, and what it accepts is what the store may take.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AnalyticsStore.h"
#include "DayKey.h"

using namespace lumetta::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string problem;
    auto post = parseAnalyticsPost(body, &problem);
    if (!post) {
        if (problem.empty())
            std::abort();   // every refusal says why
        return 0;
    }
    if (post->identifier.empty())
        std::abort();
    if (post->postId && post->postId->size() != 32)
        std::abort();
    for (const auto& row : post->counts) {
        // Stored days are in the app's form already: normalising them changes nothing.
        auto again = normaliseDayKey(row.day);
        if (!again || *again != row.day || row.event.empty() || row.count < 1)
            std::abort();
    }
    return 0;
}
