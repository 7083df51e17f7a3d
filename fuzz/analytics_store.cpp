// The analytics store "analytics.dat" of any content: loading keeps only well-formed counts,
// and counting one more event on top of whatever loaded never crashes.
#include "FuzzApp.h"
#include "outreach/Analytics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = fuzzApp();
    app.store("analytics.dat", data, size);
    lumetta::Analytics analytics(app.ctx(), [] { return platform::LocalDate{.year = 2014, .month = 2, .day = 24}; });
    if (!analytics.data().is_object()) __builtin_trap();
    analytics.add("Просмотр: 1");
    return 0;
}
