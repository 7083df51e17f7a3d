// The rating prompt and feedback menu. STAND-IN until that module is written: the calls the dispatcher
// and the library make exist and do nothing.
#pragma once

#include "platform/Dialogs.h"

namespace lumetta {

struct AppContext;

class Rating {
public:
    explicit Rating(AppContext& ctx) : m_ctx(ctx) {}

    // The answer of the three-button menu behind the button named rating.
    void onRate(const platform::AlertAnswer& answer) { (void)answer; }

private:
    [[maybe_unused]] AppContext& m_ctx;
};

} // namespace lumetta
