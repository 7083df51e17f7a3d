// A stored table of any content: loading it never crashes, and what loads saves and loads back.
#include "FuzzApp.h"
#include "shell/LocalFs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = fuzzApp();
    app.store("fuzz.table", data, size);
    auto& localfs = *app.ctx().localfs;
    const auto table = localfs.loadTable("fuzz.table");
    if (table && localfs.saveTable(*table, "fuzz.copy")) {
        const auto again = localfs.loadTable("fuzz.copy");
        if (!again || *again != *table) __builtin_trap();
    }
    return 0;
}
