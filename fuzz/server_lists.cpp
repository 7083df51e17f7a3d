// Lists the server sends: the catalogue, whose items are episode records. The cross-promotion
// and games lists have targets of their own (cross_promotion_list, games_server_list); their
// seeds here still run through the same non-throwing parse.
#include <nlohmann/json.hpp>

#include "shell/EpisodeRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto list = nlohmann::json::parse(data, data + size, nullptr, false);
    if (list.is_discarded() || !list.is_array()) return 0;
    for (const auto& item : list) {
        const auto record = lumetta::EpisodeRecord::fromJson(item);
        if (record) (void)record->pkText();
    }
    return 0;
}
