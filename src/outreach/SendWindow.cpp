#include "outreach/SendWindow.h"

#include "shell/AppContext.h"
#include "shell/Screen.h"

namespace lumetta {

namespace {

constexpr double kFadeOutMs = 700;
constexpr double kBackdropSide = 2048; // covers the screen in every profile
constexpr double kBackdropAlpha = 0.7;
constexpr double kAreaAlpha = 0.01;    // invisible, yet it takes touches

// The picture's frame, in which the areas were drawn.
constexpr double kFrameW = 365;
constexpr double kFrameH = 324;

platform::Bounds box(double x, double y, double w, double h) { return {x, y, x + w, y + h}; }

platform::RectPtr area(AppContext& ctx, const platform::Bounds& b, const char* name) {
    auto rect = ctx.platform.display.newRect(b.width(), b.height());
    rect->setName(name);
    rect->setAnchor(platform::Anchor::TopLeft);
    rect->setPosition(b.xMin, b.yMin);
    rect->setFill(platform::Color{255, 0, 0, 255});
    rect->setAlpha(kAreaAlpha);
    return rect;
}

} // namespace

SendWindowGeometry sendWindowGeometry(double left, double top, double w, double h) {
    const double centre = left + w / 2;
    const double fieldW = 332 / kFrameW * w;
    const double sendW = 190 / kFrameW * w;
    const double sendH = 43 / kFrameW * h;
    return {
        .field = box(centre - fieldW / 2, top + 68 / kFrameH * h, fieldW, 217 / kFrameW * h),
        .closeArea = box(left + 30 / kFrameW * w, top + 16 / kFrameH * h, 40 / kFrameW * w, 30 / kFrameW * h),
        .sendArea = box(centre - sendW / 2, top + h - 21 / kFrameH * h - sendH, sendW, sendH),
    };
}

std::shared_ptr<SendWindow> SendWindow::open(AppContext& ctx, Options options) {
    std::shared_ptr<SendWindow> window(new SendWindow(ctx, std::move(options)));
    if (!window->build()) return nullptr;
    return window;
}

SendWindow::~SendWindow() {
    if (m_closed) return;
    if (m_fadeIn) m_fadeIn->cancel();
    if (m_field) m_field->remove();
    if (m_group) m_ctx.screen->remove(m_group);
}

bool SendWindow::build() {
    auto& display = m_ctx.platform.display;
    auto picture = display.newImage(m_options.picture);
    if (!picture) {
        m_ctx.log("[Share] нет картинки окна " + m_options.picture);
        return false;
    }
    std::weak_ptr<SendWindow> weak = weak_from_this();
    const auto closeOnEnd = [weak](const platform::TouchEvent& e) {
        if (auto self = weak.lock(); self && e.phase == platform::TouchPhase::Ended) self->close();
        return true;
    };

    m_group = display.newGroup();
    m_group->setName("share_message_window");
    m_ctx.platform.runtime.stage().root().insert(m_group);

    auto backdrop = display.newRect(kBackdropSide, kBackdropSide);
    backdrop->setName("share_backdrop");
    backdrop->setAnchor(platform::Anchor::TopLeft);
    backdrop->setPosition(0, 0);
    backdrop->setFill(platform::Color{0, 0, 0, 255});
    backdrop->setAlpha(kBackdropAlpha);
    backdrop->setTouchListener(closeOnEnd);
    m_group->insert(backdrop);

    const double cw = m_ctx.profile.contentWidth, ch = m_ctx.profile.contentHeight;
    picture->setName("share_window");
    picture->setAnchor(platform::Anchor::Center);
    picture->setPosition(cw / 2, ch / 2);
    AppContext* ctx = &m_ctx; // the picture may outlive this object by its fade-out
    picture->setTouchListener([ctx](const platform::TouchEvent& e) { return ctx->dispatcher->onPressedButton(e); });
    m_group->insert(picture);

    const double w = picture->width(), h = picture->height();
    const auto g = sendWindowGeometry(cw / 2 - w / 2, ch / 2 - h / 2, w, h);

    auto closeArea = area(m_ctx, g.closeArea, "share_close");
    closeArea->setTouchListener(closeOnEnd);
    m_group->insert(closeArea);

    auto sendArea = area(m_ctx, g.sendArea, "share_send");
    sendArea->setTouchListener([weak](const platform::TouchEvent& e) {
        auto self = weak.lock();
        if (!self || self->m_closed || e.phase != platform::TouchPhase::Began) return true;
        const std::string message = self->m_field ? self->m_field->text() : std::string{};
        if (self->m_options.onSend) self->m_options.onSend(message);
        return true;
    });
    m_group->insert(sendArea);

    m_field = m_ctx.platform.dialogs.newTextField(g.field);
    m_field->setOnSubmit([weak] {
        if (auto self = weak.lock(); self && self->m_field) self->m_field->clearFocus();
    });

    m_group->setAlpha(0);
    // Out of the stash like the fade-out: the window outlives a screen change, and a screen
    // change or a screen's twenty-minute reset that cancelled its fade-in would leave it dimmed
    // for good.
    m_fadeIn = m_ctx.platform.runtime.transitions().to(m_group, {.alpha = 1.0, .time = m_options.fadeInMs});
    return true;
}

void SendWindow::close() {
    if (m_closed) return;
    m_closed = true;
    if (m_field) {
        m_field->remove(); // native fields cannot fade
        m_field = nullptr;
    }
    // The fade-out stays out of the stash: a screen change must not leave a dimmed window
    // behind that nothing removes.
    if (m_fadeIn) m_fadeIn->cancel(); // fades out from wherever the fade-in has got to
    // Leaving, it takes no more taps: its backdrop would swallow the first tap on the screen
    // below without a word for the 700 ms of the fade.
    if (m_group) m_group->setHitTestable(false);
    auto group = m_group;
    auto* screen = m_ctx.screen;
    m_ctx.platform.runtime.transitions().to(group, {.alpha = 0.0, .time = kFadeOutMs, .onComplete = [screen, group] {
        screen->remove(group);
    }});
}

} // namespace lumetta
