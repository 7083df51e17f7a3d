// Social sharing. STAND-IN until that module is written: the calls the dispatcher
// and the library make exist and do nothing.
#pragma once

#include <string>

namespace lumetta {

struct AppContext;

class Social {
public:
    explicit Social(AppContext& ctx) : m_ctx(ctx) {}

    void make_share(const std::string& network) { (void)network; }

private:
    [[maybe_unused]] AppContext& m_ctx;
};

} // namespace lumetta
