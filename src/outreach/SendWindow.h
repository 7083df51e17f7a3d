// The window in which the user writes the message of a share: a dimmed backdrop, the network's
// posting form as a picture, a native text field on it, and two invisible areas cut by the
// picture's proportions (365 x 324), a close area top left and a send area at the bottom.
//
//   SendWindow::open(ctx, {.picture = "ru.vk.share.png", .fadeInMs = 1000,
//                          .onSend = [](const std::string& message) { ... }});
//
// The window lives in a top-level group of its own, above the screen.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Geometry.h"
#include "platform/Group.h"
#include "platform/Transitions.h"

namespace lumetta {

struct AppContext;

// Where the field and the areas lie on a picture of W x H whose top-left corner is (left, top).
struct SendWindowGeometry {
    platform::Bounds field, closeArea, sendArea;
};
SendWindowGeometry sendWindowGeometry(double left, double top, double width, double height);

class SendWindow : public std::enable_shared_from_this<SendWindow> {
public:
    struct Options {
        std::string picture;  // in the resources
        double fadeInMs = 700;
        // Called when a touch on the send area begins, with the field's text.
        std::function<void(const std::string& message)> onSend;
    };

    // Null when the picture cannot be loaded.
    static std::shared_ptr<SendWindow> open(AppContext& ctx, Options options);
    // A window whose owner goes while it is open goes with it at once: its areas would answer
    // no touch, and its backdrop would cover the screen for good.
    ~SendWindow();

    // Removes the field at once and fades the window out; a second call does nothing.
    void close();
    bool isOpen() const { return !m_closed; }

private:
    SendWindow(AppContext& ctx, Options options) : m_ctx(ctx), m_options(std::move(options)) {}
    bool build();

    AppContext& m_ctx;
    Options m_options;
    platform::GroupPtr m_group;
    platform::TextFieldPtr m_field;
    platform::TransitionHandle m_fadeIn;
    bool m_closed = false;
};

} // namespace lumetta
