// The catalogue update from the server. STAND-IN until that module is written: the calls the dispatcher
// and the library make exist and do nothing.
#pragma once


namespace lumetta {

struct AppContext;

class CatalogueUpdate {
public:
    explicit CatalogueUpdate(AppContext& ctx) : m_ctx(ctx) {}

    void update() {}

private:
    [[maybe_unused]] AppContext& m_ctx;
};

} // namespace lumetta
