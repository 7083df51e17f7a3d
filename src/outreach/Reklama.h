// The cross-promotion banner. STAND-IN until that module is written: the calls the dispatcher
// and the library make exist and do nothing.
#pragma once


namespace lumetta {

struct AppContext;

class Reklama {
public:
    explicit Reklama(AppContext& ctx) : m_ctx(ctx) {}

    void adsLoad() {}
    void adsSave() {}
    void adsLoadFromNet() {}

private:
    [[maybe_unused]] AppContext& m_ctx;
};

} // namespace lumetta
