// The analytics store "analytics.dat" of any content, through the decoder its load uses: what
// it keeps are days of counts of at least 1, and that store, once saved, loads back whole.
#include "StoredText.h"
#include "outreach/Analytics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table = storedTable(data, size);
    if (!table) return 0;
    int dropped = 0;
    const auto store = lumetta::Analytics::storeFrom(*table, dropped);
    if (!store.is_object()) __builtin_trap();
    for (const auto& [day, counts] : store.items()) {
        for (const auto& [event, count] : counts.items())
            if (event.empty() || !count.is_number_integer() || count.get<std::int64_t>() < 1) __builtin_trap();
    }
    const auto saved = lumetta::LocalFs::decodeText(store.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    int droppedAgain = 0;
    if (!saved.table || lumetta::Analytics::storeFrom(*saved.table, droppedAgain).size() != store.size() ||
        droppedAgain != 0)
        __builtin_trap();
    return 0;
}
