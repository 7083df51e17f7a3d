// Push notifications: the notification listener and the device registration. STAND-IN until that
// module is written: the context owns a slot for it, which stays empty.
#pragma once

namespace lumetta {

struct AppContext;

class PushNotifications {
public:
    explicit PushNotifications(AppContext& ctx) : m_ctx(ctx) {}

private:
    [[maybe_unused]] AppContext& m_ctx;
};

} // namespace lumetta
