// The ad network banner. STAND-IN until that module is written: the calls the dispatcher
// and the library make exist and do nothing.
#pragma once


namespace lumetta {

struct AppContext;

class Admob {
public:
    explicit Admob(AppContext& ctx) : m_ctx(ctx) {}

    // Every opening of My cartoons: counts it and shows the full-screen ad at every sixth.
    void ShowFullScreen() {}

private:
    [[maybe_unused]] AppContext& m_ctx;
};

} // namespace lumetta
