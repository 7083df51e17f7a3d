#include "platform/sdl/DesktopDialogs.h"

#include "platform/net/PageLoader.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/AlertLayout.h"
#include "platform/sdl/Launcher.h"
#include "platform/sdl/OverlayPainter.h"
#include "platform/sdl/SecretMask.h"

namespace platform::sdl {

namespace {

constexpr SDL_Color kBackdrop{0, 0, 0, 140};
constexpr SDL_Color kPanel{255, 255, 255, 255};
constexpr SDL_Color kTitle{20, 20, 20, 255};
constexpr SDL_Color kMessage{60, 60, 60, 255};
constexpr SDL_Color kButton{232, 236, 242, 255};
constexpr SDL_Color kButtonPressed{200, 210, 225, 255};
constexpr SDL_Color kButtonText{25, 90, 190, 255};
constexpr SDL_Color kFieldBorder{120, 120, 120, 255};
constexpr SDL_Color kFieldText{0, 0, 0, 255};
constexpr const char* kBoldFont = "Rotonda Bold";

SDL_Rect toPixelRect(const Bounds& content, const render::Letterbox& letterbox) {
    const Point a = letterbox.toPixels({content.xMin, content.yMin});
    const Point b = letterbox.toPixels({content.xMax, content.yMax});
    return {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
            static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
}

// Removes the last UTF-8 character (not the last byte, which would leave half a letter).
void popCharacter(std::string& text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

} // namespace

class DesktopAlert : public Alert {
public:
    DesktopAlert(std::string title, std::string message, std::vector<std::string> buttons,
                 std::function<void(const AlertAnswer&)> onAnswer)
        : m_title(std::move(title)), m_message(std::move(message)), m_buttons(std::move(buttons)),
          m_onAnswer(std::move(onAnswer)) {
        if (m_buttons.size() > 3) m_buttons.resize(3);
    }
    const std::string& title() const override { return m_title; }
    const std::string& message() const override { return m_message; }
    const std::vector<std::string>& buttons() const override { return m_buttons; }
    bool isOpen() const override { return m_open; }

    // Closes it; the answer's callback is handed back to be posted. Empty when already closed.
    std::function<void(const AlertAnswer&)> close() {
        if (!m_open) return {};
        m_open = false;
        return std::move(m_onAnswer);
    }

private:
    std::string m_title, m_message;
    std::vector<std::string> m_buttons;
    std::function<void(const AlertAnswer&)> m_onAnswer;
    bool m_open = true;
};

class DesktopTextField : public TextField {
public:
    DesktopTextField(DesktopDialogs& owner, Bounds rect) : m_owner(&owner), m_rect(rect) {}
    ~DesktopTextField() override {
        if (m_owner) m_owner->fieldChanged(this, false);
    }

    std::string text() const override { return m_text; }
    void setText(const std::string& text) override {
        m_text = text;
        if (m_owner) m_owner->markDirty();
    }
    void setOnSubmit(std::function<void()> onSubmit) override { m_onSubmit = std::move(onSubmit); }
    void clearFocus() override {
        if (m_owner) m_owner->fieldChanged(this, false);
    }
    void remove() override {
        m_removed = true;
        if (m_owner) m_owner->fieldChanged(this, false);
    }

    Bounds rect() const { return m_rect; }
    bool isRemoved() const { return m_removed; }
    std::string& editableText() { return m_text; }
    const std::function<void()>& onSubmit() const { return m_onSubmit; }
    void detach() { m_owner = nullptr; }

private:
    DesktopDialogs* m_owner;
    Bounds m_rect;
    std::string m_text;
    std::function<void()> m_onSubmit;
    bool m_removed = false;
};

namespace {

class DesktopWebView : public WebView {
public:
    ~DesktopWebView() override { close(); }
    void close() override {
        m_open = false;
        if (m_loader) m_loader->cancel();
    }
    bool isOpen() const override { return m_open; }
    void setLoader(std::shared_ptr<net::PageLoader> loader) { m_loader = std::move(loader); }

private:
    bool m_open = true;
    std::shared_ptr<net::PageLoader> m_loader;
};

} // namespace

DesktopDialogs::DesktopDialogs(Runtime& runtime, Console& console, render::SdlGraphics& graphics)
    : m_runtime(runtime), m_console(console), m_graphics(graphics) {}

DesktopDialogs::~DesktopDialogs() {
    for (auto& field : m_fields) field->detach();
    if (m_textInputOn) SDL_StopTextInput();
}

AlertPtr DesktopDialogs::showAlert(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons,
                                   std::function<void(const AlertAnswer&)> onAnswer) {
    auto alert = std::make_shared<DesktopAlert>(title, message, buttons, std::move(onAnswer));
    m_alerts.push_back(alert);
    m_pressedButton.reset();
    m_dirty = true;
    return alert;
}

AlertPtr DesktopDialogs::openAlert() const {
    return m_alerts.empty() ? nullptr : m_alerts.back();
}

bool DesktopDialogs::dismissOpenAlert() {
    if (m_alerts.empty()) return false;
    answer(m_alerts.back(), {.dismissed = true});
    return true;
}

void DesktopDialogs::answer(const std::shared_ptr<DesktopAlert>& alert, const AlertAnswer& result) {
    auto onAnswer = alert->close();
    std::erase(m_alerts, alert);
    alertClosed();
    if (onAnswer) m_runtime.post([onAnswer = std::move(onAnswer), result] { onAnswer(result); });
}

void DesktopDialogs::alertClosed() {
    m_pressedButton.reset();
    m_dirty = true;
}

TextFieldPtr DesktopDialogs::newTextField(Bounds contentRect) {
    auto field = std::make_shared<DesktopTextField>(*this, contentRect);
    m_fields.push_back(field);
    fieldChanged(field.get(), true); // ready for typing, as a field the app puts up expects
    return field;
}

WebViewPtr DesktopDialogs::showWebView(Bounds, const std::string& address, WebViewCallbacks callbacks) {
    if (m_http) {
        auto view = std::make_shared<DesktopWebView>();
        std::weak_ptr<DesktopWebView> weak = view;
        m_console.print("[desktop] web view: " + maskSecretsInUrl(address));
        // Started from the event loop, so the caller holds the view before the first address comes.
        m_runtime.post([this, weak, address, callbacks] {
            auto v = weak.lock();
            if (!v || !v->isOpen()) return;
            v->setLoader(net::PageLoader::start(*m_http, address, callbacks, [weak] {
                auto open = weak.lock();
                return open && open->isOpen();
            }));
        });
        return view;
    }
    const bool started = openWithSystem(address);
    m_console.print("[desktop] no web view on the desktop; " +
                    std::string(started ? "opened " : "could not open ") + maskSecretsInUrl(address) +
                    " with xdg-open");
    if (callbacks.onAddress) m_runtime.post([onAddress = callbacks.onAddress, address] { onAddress(address); });
    return std::make_shared<DesktopWebView>();
}

void DesktopDialogs::fieldChanged(DesktopTextField* field, bool wantsFocus) {
    if (wantsFocus)
        m_focused = field;
    else if (m_focused == field)
        m_focused = nullptr;
    std::erase_if(m_fields, [](const std::shared_ptr<DesktopTextField>& f) { return f->isRemoved(); });
    m_dirty = true;
    updateTextInput();
}

bool DesktopDialogs::hasFocusedField() const {
    return m_focused != nullptr;
}

void DesktopDialogs::updateTextInput() {
    const bool wanted = m_focused != nullptr && !hasModal();
    if (wanted == m_textInputOn) return;
    m_textInputOn = wanted;
    if (wanted)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

std::optional<int> DesktopDialogs::buttonAt(int x, int y, const render::Letterbox& letterbox) const {
    if (m_alerts.empty()) return std::nullopt;
    const auto& alert = *m_alerts.back();
    // The same measures the painter uses, so a click lands where the button is drawn.
    const double u = AlertLayout::unit(letterbox.pixelWidth, letterbox.pixelHeight);
    TTF_Font* titleFont = m_graphics.font(kBoldFont, static_cast<int>(std::lround(30 * u)));
    TTF_Font* messageFont = m_graphics.font("", static_cast<int>(std::lround(24 * u)));
    int titleHeight = 0, messageHeight = 0;
    if (titleFont && !alert.title().empty()) titleHeight = TTF_FontHeight(titleFont);
    if (messageFont && !alert.message().empty()) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(messageFont, alert.message().c_str(), {0, 0, 0, 255},
                                                            AlertLayout::messageWidth(letterbox.pixelWidth, letterbox.pixelHeight))) {
            messageHeight = s->h;
            SDL_FreeSurface(s);
        }
    }
    const auto layout = AlertLayout::compute({letterbox.pixelWidth, letterbox.pixelHeight, titleHeight, messageHeight,
                                              static_cast<int>(alert.buttons().size())});
    return layout.buttonAt(x, y);
}

bool DesktopDialogs::mouseDown(int x, int y, const render::Letterbox& letterbox) {
    if (hasModal()) {
        m_pressedButton = buttonAt(x, y, letterbox);
        m_dirty = true;
        return true; // the alert is modal: nothing below it is touched
    }
    for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it) {
        const auto& field = *it;
        if (field->isRemoved()) continue;
        const SDL_Rect rect = toPixelRect(field->rect(), letterbox);
        const SDL_Point point{x, y};
        if (SDL_PointInRect(&point, &rect)) {
            fieldChanged(field.get(), true);
            return true;
        }
    }
    return false;
}

bool DesktopDialogs::mouseUp(int x, int y, const render::Letterbox& letterbox) {
    if (!hasModal()) return false;
    const auto released = buttonAt(x, y, letterbox);
    if (released && released == m_pressedButton) answer(m_alerts.back(), {.buttonIndex = *released});
    m_pressedButton.reset();
    m_dirty = true;
    return true;
}

bool DesktopDialogs::textInput(const char* utf8) {
    if (!m_focused || hasModal()) return false;
    m_focused->editableText() += utf8;
    m_dirty = true;
    return true;
}

bool DesktopDialogs::keyDown(SDL_Keycode key, Uint16 modifiers) {
    if (!m_focused || hasModal()) return false;
    switch (key) {
    case SDLK_BACKSPACE: popCharacter(m_focused->editableText()); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (auto onSubmit = m_focused->onSubmit()) m_runtime.post(onSubmit);
        break;
    case SDLK_ESCAPE: fieldChanged(m_focused, false); break;
    case SDLK_v:
        if (!(modifiers & KMOD_CTRL)) return true;
        if (char* pasted = SDL_GetClipboardText()) {
            std::string line = pasted;
            SDL_free(pasted);
            line = line.substr(0, line.find_first_of("\r\n")); // one line only
            m_focused->editableText() += line;
        }
        break;
    default: return true; // typed characters arrive as text input; other keys stay with the field
    }
    m_dirty = true;
    return true;
}

bool DesktopDialogs::hasOverlay() const {
    if (!m_alerts.empty()) return true;
    return std::any_of(m_fields.begin(), m_fields.end(), [](const auto& field) { return !field->isRemoved(); });
}

void DesktopDialogs::draw(SDL_Renderer* renderer, const render::Letterbox& letterbox) {
    for (const auto& field : m_fields)
        if (!field->isRemoved()) drawField(renderer, *field, letterbox);
    if (!m_alerts.empty()) drawAlert(renderer, *m_alerts.back(), letterbox);
    updateTextInput();
    m_dirty = false;
}

void DesktopDialogs::drawField(SDL_Renderer* renderer, const DesktopTextField& field, const render::Letterbox& letterbox) {
    const SDL_Rect rect = toPixelRect(field.rect(), letterbox);
    if (rect.w <= 2 || rect.h <= 2) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, kFieldBorder.r, kFieldBorder.g, kFieldBorder.b, 255);
    SDL_RenderFillRect(renderer, &rect);
    const SDL_Rect inner{rect.x + 1, rect.y + 1, rect.w - 2, rect.h - 2};
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderFillRect(renderer, &inner);

    TTF_Font* font = m_graphics.font("", std::max(8, rect.h * 6 / 10));
    const auto text = renderText(renderer, font, field.text(), kFieldText);
    const int margin = std::max(2, rect.h / 6);
    const int textHeight = font ? TTF_FontHeight(font) : 0;
    // Long texts keep their end in view, as a field does while one types.
    const int room = inner.w - 2 * margin;
    const int x = inner.x + margin - std::max(0, text.width - room);
    const int y = inner.y + (inner.h - textHeight) / 2;
    drawText(renderer, text, x, y, &inner);
    if (&field == m_focused) {
        const SDL_Rect caret{std::min(x + text.width + 1, inner.x + inner.w - 2), y, std::max(1, rect.h / 30), textHeight};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer, &caret);
    }
}

void DesktopDialogs::drawAlert(SDL_Renderer* renderer, const DesktopAlert& alert, const render::Letterbox& letterbox) {
    const int width = letterbox.pixelWidth, height = letterbox.pixelHeight;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a);
    const SDL_Rect whole{0, 0, width, height};
    SDL_RenderFillRect(renderer, &whole);

    const double u = AlertLayout::unit(width, height);
    TTF_Font* titleFont = m_graphics.font(kBoldFont, static_cast<int>(std::lround(30 * u)));
    TTF_Font* messageFont = m_graphics.font("", static_cast<int>(std::lround(24 * u)));
    TTF_Font* buttonFont = m_graphics.font(kBoldFont, static_cast<int>(std::lround(24 * u)));
    if (messageFont) TTF_SetFontWrappedAlign(messageFont, TTF_WRAPPED_ALIGN_CENTER);

    const auto title = renderText(renderer, titleFont, alert.title(), kTitle);
    const auto message = renderText(renderer, messageFont, alert.message(), kMessage, AlertLayout::messageWidth(width, height));
    const int titleHeight = alert.title().empty() || !titleFont ? 0 : TTF_FontHeight(titleFont);
    const auto layout = AlertLayout::compute({width, height, titleHeight, message.height,
                                              static_cast<int>(alert.buttons().size())});

    fillRoundedRect(renderer, layout.panel, layout.cornerRadius, kPanel);
    drawText(renderer, title, layout.title.x + (layout.title.w - title.width) / 2, layout.title.y, &layout.panel);
    drawText(renderer, message, layout.message.x + (layout.message.w - message.width) / 2, layout.message.y, &layout.panel);
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        const SDL_Rect& box = layout.buttons[i];
        const bool pressed = m_pressedButton && *m_pressedButton == static_cast<int>(i) + 1;
        fillRoundedRect(renderer, box, layout.cornerRadius / 2, pressed ? kButtonPressed : kButton);
        auto label = renderText(renderer, buttonFont, alert.buttons()[i], kButtonText);
        // A label wider than its button (three long answers side by side) is set smaller until
        // it fits, rather than cut at the button's edges.
        const int room = box.w - layout.padding;
        if (label.width > room && room > 0) {
            const int size = std::max(static_cast<int>(std::lround(12 * u)),
                                      static_cast<int>(24 * u * room / label.width));
            if (TTF_Font* smaller = m_graphics.font(kBoldFont, size))
                label = renderText(renderer, smaller, alert.buttons()[i], kButtonText);
        }
        drawText(renderer, label, box.x + (box.w - label.width) / 2, box.y + (box.h - label.height) / 2, &box);
    }
}

} // namespace platform::sdl
