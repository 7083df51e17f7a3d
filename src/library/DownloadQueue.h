// The download queue. STAND-IN until that module is written: the calls the dispatcher
// and the library make exist and do nothing.
#pragma once

#include <string>

namespace lumetta {

struct AppContext;

class DownloadQueue {
public:
    explicit DownloadQueue(AppContext& ctx) : m_ctx(ctx) {}

    void queueDownload(const std::string& id) { (void)id; }

private:
    [[maybe_unused]] AppContext& m_ctx;
};

} // namespace lumetta
