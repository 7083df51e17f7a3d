/*
 * Keeps a stack of open alerts and a list of text fields, paints them over the window, and turns
 * mouse, wheel and keyboard input into button answers, scrolling and text edits. The alert on top
 * of the stack is modal: while one is open, presses go to it and the fields get no typing.
 * Painting and hit testing work from the same layout, which is measured for one window size and
 * kept on the alert. The wheel and the keys bring no letterbox, so they use the one remembered
 * from the last draw or mouse press. Alert answers and field submits are posted to the runtime
 * instead of running inside the event handler, and a dirty flag says when to paint again.
 */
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

// Alpha 140 of 255 leaves about 45 percent of the picture below visible; this works only with the
// blend mode that drawAlert sets before filling.
constexpr SDL_Color kBackdrop{0, 0, 0, 140};
constexpr SDL_Color kPanel{255, 255, 255, 255};
constexpr SDL_Color kTitle{20, 20, 20, 255};
constexpr SDL_Color kMessage{60, 60, 60, 255};
constexpr SDL_Color kButton{232, 236, 242, 255};
constexpr SDL_Color kButtonPressed{200, 210, 225, 255};
constexpr SDL_Color kButtonText{25, 90, 190, 255};
constexpr SDL_Color kFieldBorder{120, 120, 120, 255};
constexpr SDL_Color kScrollBar{150, 160, 175, 255};
constexpr SDL_Color kFieldText{0, 0, 0, 255};
constexpr const char* kBoldFont = "Rotonda Bold";

// The size is rounded from the exact difference of the corners, not from the rounded corners.
// Corners at 10.4 and 20.6 give left 10 and width 10, although 20.6 alone would round to 21.
SDL_Rect toPixelRect(const Bounds& content, const render::Letterbox& letterbox) {
    const Point a = letterbox.toPixels({content.xMin, content.yMin});
    const Point b = letterbox.toPixels({content.xMax, content.yMax});
    return {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
            static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
}

// In UTF-8 the second and later bytes of a character have 10 as their top two bits. For "é", the
// bytes C3 A9, the first masks to C0 and the second to 80, so only the second is a continuation.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The caret moves and deletes by whole UTF-8 characters, never leaving half a letter.
std::size_t previousCharacter(const std::string& text, std::size_t at) {
    if (at == 0) return 0;
    // Steps back at least one byte, then on over continuation bytes. In "aé" (61 C3 A9) from
    // offset 3 it passes A9 at 2 and stops on C3 at 1.
    do --at;
    while (at > 0 && isContinuation(text[at]));
    return at;
}

// The mirror of previousCharacter. At the end of the text it returns the size, so Delete with the
// caret there erases zero bytes.
std::size_t nextCharacter(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    do ++at;
    while (at < text.size() && isContinuation(text[at]));
    return at;
}

// A line typed into a field: readable whatever the field's height (a tall one is a text area
// with its line at the top), and never taller than a thin field.
int fieldFontSize(int fieldHeight, int windowWidth, int windowHeight) {
    // With a unit of 1 the readable size is 24: a field 100 pixels high gets min(24, 60) = 24, one
    // 30 high gets 18, and one 10 high would get 6 and is raised to 8.
    const int readable = static_cast<int>(std::lround(24 * AlertLayout::unit(windowWidth, windowHeight)));
    return std::max(8, std::min(readable, fieldHeight * 6 / 10));
}

// Gives 0 for a missing font, an empty text or a failed measurement, which puts the caret at the
// start of the line.
int textWidth(TTF_Font* font, const std::string& utf8) {
    int w = 0, h = 0;
    if (!font || utf8.empty() || TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) return 0;
    return w;
}

} // namespace

// One alert's texts, callback and view state. It is held by shared pointer, so the app can still
// ask isOpen() after the dialogs have dropped it from their stack.
class DesktopAlert : public Alert {
public:
    DesktopAlert(std::string title, std::string message, std::vector<std::string> buttons,
                 std::function<void(const AlertAnswer&)> onAnswer)
        : m_title(std::move(title)), m_message(std::move(message)), m_buttons(std::move(buttons)),
          m_onAnswer(std::move(onAnswer)) {
        // Labels after the third are dropped, so an alert made with five buttons shows and reports
        // only the first three.
        if (m_buttons.size() > 3) m_buttons.resize(3);
    }
    const std::string& title() const override { return m_title; }
    const std::string& message() const override { return m_message; }
    const std::vector<std::string>& buttons() const override { return m_buttons; }
    bool isOpen() const override { return m_open; }

    // How far its message is scrolled, in pixels (a message taller than the window scrolls).
    int scroll = 0;
    // Its layout as last measured, for the window size it was measured at: a click or a scroll
    // step must not wrap a long message again.
    struct Measured {
        int width = 0, height = 0;
        AlertLayout layout;
    };
    // Empty until the first measurement. The texts have no setters, so openAlertLayout compares
    // only the window size to tell whether this still holds.
    std::optional<Measured> measured;

    // Closes it; the answer's callback is handed back to be posted. Empty when already closed.
    std::function<void(const AlertAnswer&)> close() {
        // The callback can be taken out only once: a second close() gets an empty function, and
        // answer() then posts nothing.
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

// A field the app holds and the dialogs draw. It reports changes through a bare pointer to its
// owner, which detach() sets to null; after that it still keeps its text but tells nobody.
class DesktopTextField : public TextField {
public:
    DesktopTextField(DesktopDialogs& owner, Bounds rect) : m_owner(&owner), m_rect(rect) {}
    ~DesktopTextField() override {
        // The dialogs keep the focused field as a bare pointer, so it has to be cleared before
        // this object is gone.
        if (m_owner) m_owner->fieldChanged(this, false);
    }

    std::string text() const override { return m_text; }
    void setText(const std::string& text) override {
        m_text = text;
        // The old offset may lie past the end of the new text or inside one of its characters, so
        // the caret goes to the end.
        caret = m_text.size();
        if (m_owner) m_owner->markDirty();
    }
    void setOnSubmit(std::function<void()> onSubmit) override { m_onSubmit = std::move(onSubmit); }
    void clearFocus() override {
        if (m_owner) m_owner->fieldChanged(this, false);
    }
    void remove() override {
        // The flag must be set before fieldChanged, because that call sweeps the flagged fields
        // out of the owner's list.
        m_removed = true;
        if (m_owner) m_owner->fieldChanged(this, false);
    }

    Bounds rect() const { return m_rect; }
    bool isRemoved() const { return m_removed; }
    // Edits through this reference bypass setText, so the caller moves the caret and marks the
    // dialogs dirty itself, as textInput and keyDown do.
    std::string& editableText() { return m_text; }
    // Where typing goes (a byte offset at a character's start), and how far the line is scrolled
    // to keep it in sight, in pixels.
    std::size_t caret = 0;
    int scroll = 0;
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

// The app's handle on a page: an open flag and, once loading has begun, the loader. Dropping the
// last reference closes it and so cancels the load.
class DesktopWebView : public WebView {
public:
    ~DesktopWebView() override { close(); }
    void close() override {
        m_open = false;
        // There is no loader before the posted start has run, nor at all when the address went to
        // the system browser.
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
    // The app may hold a field longer than the dialogs live. Fields that die together with
    // m_fields would also call back from their destructors into an object already being destroyed.
    for (auto& field : m_fields) field->detach();
    if (m_textInputOn) SDL_StopTextInput();
}

AlertPtr DesktopDialogs::showAlert(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons,
                                   std::function<void(const AlertAnswer&)> onAnswer) {
    auto alert = std::make_shared<DesktopAlert>(title, message, buttons, std::move(onAnswer));
    m_alerts.push_back(alert);
    // A press begun on the alert that was on top belongs to that alert; if it were kept, its
    // release could answer the new one.
    m_pressedButton.reset();
    m_dirty = true;
    return alert;
}

AlertPtr DesktopDialogs::openAlert() const {
    return m_alerts.empty() ? nullptr : m_alerts.back();
}

// Dismisses only the top alert; one lying below it then becomes the open one.
bool DesktopDialogs::dismissOpenAlert() {
    if (m_alerts.empty()) return false;
    answer(m_alerts.back(), {.dismissed = true});
    return true;
}

void DesktopDialogs::answer(const std::shared_ptr<DesktopAlert>& alert, const AlertAnswer& result) {
    // Callers pass m_alerts.back() itself by reference, so the callback is taken out first and
    // alert must not be used once the erase has run.
    auto onAnswer = alert->close();
    std::erase(m_alerts, alert);
    alertClosed();
    if (onAnswer) m_runtime.post([onAnswer = std::move(onAnswer), result] { onAnswer(result); });
}

void DesktopDialogs::alertClosed() {
    m_pressedButton.reset();
    m_dirty = true;
}

// The new field goes to the end of the list, so it is painted over earlier ones and mouseDown
// tries it first. It also takes the focus from the field that had it.
TextFieldPtr DesktopDialogs::newTextField(Bounds contentRect) {
    auto field = std::make_shared<DesktopTextField>(*this, contentRect);
    m_fields.push_back(field);
    fieldChanged(field.get(), true); // ready for typing, as a field the app puts up expects
    return field;
}

WebViewPtr DesktopDialogs::showWebView(Bounds, const std::string& address, WebViewCallbacks callbacks) {
    if (m_http) {
        auto view = std::make_shared<DesktopWebView>();
        // The queued task and the loader's check hold the view weakly, so neither keeps it alive.
        // If the app drops or closes it before the task runs, no load starts; later the check
        // answers false.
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
    // This path hears nothing back from the browser, so the app is told the first address only,
    // and also when the browser could not be started. The returned handle has no loader.
    if (callbacks.onAddress) m_runtime.post([onAddress = callbacks.onAddress, address] { onAddress(address); });
    return std::make_shared<DesktopWebView>();
}

// Every change of focus or removal comes through here. Without wantsFocus only the field that has
// the focus loses it; another field's call leaves it alone. The focus is settled before the sweep,
// since erasing a removed field may destroy it.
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
    // A field keeps its focus under an alert, but text input is off until the alert is gone. SDL
    // is called only when the wanted state differs from m_textInputOn, so starts and stops stay
    // paired.
    const bool wanted = m_focused != nullptr && !hasModal();
    if (wanted == m_textInputOn) return;
    m_textInputOn = wanted;
    if (wanted)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

DesktopDialogs::AlertFonts DesktopDialogs::alertFonts(int windowWidth, int windowHeight) const {
    const double u = AlertLayout::unit(windowWidth, windowHeight);
    AlertFonts f;
    f.title = m_graphics.font(kBoldFont, static_cast<int>(std::lround(30 * u)));
    f.message = m_graphics.font("", static_cast<int>(std::lround(24 * u)));
    // One size for every button of an alert: a long label wraps inside its button instead of
    // being set smaller than its neighbours.
    f.button = m_graphics.font(kBoldFont, static_cast<int>(std::lround(24 * u)));
    // The alignment is a setting of the font, not of a single rendering, so it must be in place
    // before the texts are wrapped. A font that could not be had is skipped.
    for (TTF_Font* font : {f.title, f.message, f.button})
        if (font) TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
    return f;
}

// The texts are rendered or measured first, because their wrapped heights are what the layout is
// computed from. A caller that wants only the layout passes null for texts, and the images go into
// a local that is thrown away.
AlertLayout DesktopDialogs::layoutOf(SDL_Renderer* renderer, const DesktopAlert& alert, int width, int height,
                                     AlertTexts* texts) const {
    const AlertFonts fonts = alertFonts(width, height);
    const int count = static_cast<int>(alert.buttons().size());
    const int labelWidth = AlertLayout::labelWidth(width, height, count);
    AlertTexts local;
    AlertTexts& t = texts ? *texts : local;
    t.title = renderText(renderer, fonts.title, alert.title(), kTitle, AlertLayout::messageWidth(width, height));
    t.message = renderText(renderer, fonts.message, alert.message(), kMessage, AlertLayout::messageWidth(width, height));
    t.labels.clear();
    int labelHeight = 0;
    for (const auto& label : alert.buttons()) {
        t.labels.push_back(renderText(renderer, fonts.button, label, kButtonText, labelWidth));
        // The tallest label sets the height for the whole row: labels 28, 56 and 28 pixels high
        // pass on 56.
        labelHeight = std::max(labelHeight, t.labels.back().height);
    }
    return AlertLayout::compute({.windowWidth = width,
                                 .windowHeight = height,
                                 .titleHeight = t.title.height,
                                 .messageHeight = t.message.height,
                                 .buttonCount = count,
                                 .buttonLabelHeight = labelHeight});
}

// Reuses the alert's stored layout while the window size is the same and measures again otherwise.
// Although const, it writes that store, which lives on the alert and not in this object.
std::optional<AlertLayout> DesktopDialogs::openAlertLayout(const render::Letterbox& letterbox) const {
    if (m_alerts.empty()) return std::nullopt;
    auto& alert = *m_alerts.back();
    const int w = letterbox.pixelWidth, h = letterbox.pixelHeight;
    // Measured without a renderer: the same sizes the painter gets, so a click lands where the
    // button is drawn.
    if (!alert.measured || alert.measured->width != w || alert.measured->height != h)
        alert.measured = DesktopAlert::Measured{w, h, layoutOf(nullptr, alert, w, h, nullptr)};
    return alert.measured->layout;
}

std::optional<int> DesktopDialogs::buttonAt(int x, int y, const render::Letterbox& letterbox) const {
    const auto layout = openAlertLayout(letterbox);
    if (!layout) return std::nullopt;
    return layout->buttonAt(x, y);
}

// Returns true even at the end of the scroll, because the alert takes the event anyway; only a
// real move asks for a repaint. With a limit of 100, a step of 48 from 90 stops at 100 and the
// next one changes nothing.
bool DesktopDialogs::scrollAlert(int pixels) {
    if (m_alerts.empty()) return false;
    auto& alert = *m_alerts.back();
    const auto layout = openAlertLayout(m_lastLetterbox);
    const int limit = layout ? layout->messageScrollMax : 0;
    const int before = alert.scroll;
    alert.scroll = std::clamp(alert.scroll + pixels, 0, limit);
    if (alert.scroll != before) m_dirty = true;
    return true;
}

bool DesktopDialogs::mouseWheel(int steps) {
    if (!hasModal()) return false;
    const double u = AlertLayout::unit(m_lastLetterbox.pixelWidth, m_lastLetterbox.pixelHeight);
    // Wheel up is positive but has to lower the offset, hence the minus. With a unit of 1, two
    // steps up from offset 120 add -96 and leave 24.
    return scrollAlert(-steps * static_cast<int>(std::lround(48 * u)));
}

bool DesktopDialogs::mouseDown(int x, int y, const render::Letterbox& letterbox) {
    m_lastLetterbox = letterbox;
    if (hasModal()) {
        // Empty when the press lands beside the buttons; the event is taken all the same.
        m_pressedButton = buttonAt(x, y, letterbox);
        m_dirty = true;
        return true; // the alert is modal: nothing below it is touched
    }
    // Fields are drawn from first to last, so the search runs backwards to find the one on top
    // where they overlap. A press outside them returns false and leaves the focus as it was.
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
    // An answer needs press and release on the same button: pressing 2 and releasing on 1 does
    // nothing. The first test matters because two empty optionals compare equal, as when both
    // press and release miss the buttons.
    if (released && released == m_pressedButton) answer(m_alerts.back(), {.buttonIndex = *released});
    m_pressedButton.reset();
    m_dirty = true;
    return true;
}

bool DesktopDialogs::textInput(const char* utf8) {
    if (!m_focused || hasModal()) return false;
    std::string& text = m_focused->editableText();
    // The caret counts bytes: typing "é", two bytes, at offset 1 moves it to 3, again the start of
    // a character.
    const std::size_t at = std::min(m_focused->caret, text.size());
    const std::string typed = utf8;
    text.insert(at, typed);
    m_focused->caret = at + typed.size();
    m_dirty = true;
    return true;
}

bool DesktopDialogs::keyDown(SDL_Keycode key, Uint16 modifiers) {
    if (hasModal()) {
        // A message taller than the window scrolls by the arrow and page keys; the rest are the
        // phone's keys (back dismisses the alert).
        const int line = static_cast<int>(std::lround(32 * AlertLayout::unit(m_lastLetterbox.pixelWidth, m_lastLetterbox.pixelHeight)));
        const auto layout = openAlertLayout(m_lastLetterbox);
        // A page is the visible message height less one line, so one line stays in view for
        // reading on. With a line of 32, a height of 200 gives 168, while a height of 40 would
        // give 8 and is raised to 32.
        const int page = std::max(line, layout ? layout->message.h - line : line);
        switch (key) {
        case SDLK_UP: return scrollAlert(-line);
        case SDLK_DOWN: return scrollAlert(line);
        case SDLK_PAGEUP: return scrollAlert(-page);
        case SDLK_PAGEDOWN: return scrollAlert(page);
        default: return false;
        }
    }
    if (!m_focused) return false;
    std::string& text = m_focused->editableText();
    std::size_t& caret = m_focused->caret;
    // string::erase and string::insert throw for a position past the end, so the offset is bounded
    // before any key uses it.
    caret = std::min(caret, text.size());
    switch (key) {
    case SDLK_BACKSPACE: {
        // At offset 0 from equals the caret, and nothing is erased.
        const std::size_t from = previousCharacter(text, caret);
        text.erase(from, caret - from);
        caret = from;
        break;
    }
    case SDLK_DELETE: text.erase(caret, nextCharacter(text, caret) - caret); break;
    case SDLK_LEFT: caret = previousCharacter(text, caret); break;
    case SDLK_RIGHT: caret = nextCharacter(text, caret); break;
    case SDLK_HOME: caret = 0; break;
    case SDLK_END: caret = text.size(); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // The callback is copied and posted, so it does not need the field to exist any more when
        // the runtime runs it.
        if (auto onSubmit = m_focused->onSubmit()) m_runtime.post(onSubmit);
        break;
    // Gives up the keyboard only; the field and its text stay on screen.
    case SDLK_ESCAPE: fieldChanged(m_focused, false); break;
    case SDLK_v:
        if (!(modifiers & KMOD_CTRL)) return true;
        // SDL hands over memory that the caller must free, so the text is copied first. The cut
        // keeps "ab" of "ab\ncd", and the whole text when there is no line break.
        if (char* pasted = SDL_GetClipboardText()) {
            std::string line = pasted;
            SDL_free(pasted);
            line = line.substr(0, line.find_first_of("\r\n")); // one line only
            text.insert(caret, line);
            caret += line.size();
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
    m_lastLetterbox = letterbox;
    for (const auto& field : m_fields)
        if (!field->isRemoved()) drawField(renderer, *field, letterbox);
    // Painted after the fields so that the backdrop dims them too. Alerts below the top one are
    // not drawn until it is closed.
    if (!m_alerts.empty()) drawAlert(renderer, *m_alerts.back(), letterbox);
    // Opening or answering an alert changes whether typing is wanted without telling SDL; this
    // call catches up with it.
    updateTextInput();
    m_dirty = false;
}

void DesktopDialogs::drawField(SDL_Renderer* renderer, DesktopTextField& field, const render::Letterbox& letterbox) {
    const SDL_Rect rect = toPixelRect(field.rect(), letterbox);
    // The border takes one pixel on each side, so a box of 2 pixels or less has no inside left to
    // fill.
    if (rect.w <= 2 || rect.h <= 2) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, kFieldBorder.r, kFieldBorder.g, kFieldBorder.b, 255);
    SDL_RenderFillRect(renderer, &rect);
    const SDL_Rect inner{rect.x + 1, rect.y + 1, rect.w - 2, rect.h - 2};
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderFillRect(renderer, &inner);

    TTF_Font* font = m_graphics.font("", fieldFontSize(rect.h, letterbox.pixelWidth, letterbox.pixelHeight));
    const std::string& text = field.editableText();
    field.caret = std::min(field.caret, text.size());
    const auto image = renderText(renderer, font, text, kFieldText);
    const int lineHeight = font ? TTF_FontHeight(font) : 0;
    // Half a line of margin, but no more than centres the line in a thin box. With a line height
    // of 28, an inner height of 98 gives 14, one of 40 gives 6, and one of 28 gives 0, raised to
    // 2.
    const int margin = std::max(2, std::min(lineHeight / 2, (inner.h - lineHeight) / 2));
    // The line scrolls only as far as the caret needs: it stays in sight while one types or
    // moves it, and the line's end never leaves empty room behind it.
    const int room = std::max(1, inner.w - 2 * margin);
    const int caretX = textWidth(font, text.substr(0, field.caret));
    // With room 100, caret and text end at 250 and scroll 0, the first clamp gives 151, so the
    // caret stands on the last visible pixel. If the text then shrinks to 60, it gives 60 and the
    // second clamp brings it back to 0. As room is at least 1, the lower bound never passes the
    // upper one.
    field.scroll = std::clamp(field.scroll, caretX - room + 1, caretX);
    field.scroll = std::clamp(field.scroll, 0, std::max(0, image.width - room + 1));
    const int x = inner.x + margin - field.scroll;
    const int y = inner.y + margin;
    drawText(renderer, image, x, y, &inner);
    if (&field == m_focused) {
        const SDL_Rect caret{x + caretX, y, std::max(1, lineHeight / 14), lineHeight};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer, &caret);
    }
}

void DesktopDialogs::drawAlert(SDL_Renderer* renderer, DesktopAlert& alert, const render::Letterbox& letterbox) {
    const int width = letterbox.pixelWidth, height = letterbox.pixelHeight;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a);
    const SDL_Rect whole{0, 0, width, height};
    SDL_RenderFillRect(renderer, &whole);

    AlertTexts texts;
    const AlertLayout layout = layoutOf(renderer, alert, width, height, &texts);
    // Stored so that the next click is tested against the boxes just painted, without measuring
    // again.
    alert.measured = DesktopAlert::Measured{width, height, layout};
    alert.scroll = std::clamp(alert.scroll, 0, layout.messageScrollMax); // the window may have grown

    fillRoundedRect(renderer, layout.panel, layout.cornerRadius, kPanel);
    drawText(renderer, texts.title, layout.title.x + (layout.title.w - texts.title.width) / 2, layout.title.y, &layout.panel);
    drawText(renderer, texts.message, layout.message.x + (layout.message.w - texts.message.width) / 2,
             layout.message.y - alert.scroll, &layout.message);
    if (layout.messageScrollMax > 0) {
        // Where the part in sight lies in the whole message, along the message's right edge.
        const int track = layout.message.h;
        const int total = layout.message.h + layout.messageScrollMax;
        // With a visible height of 200 and a scroll limit of 200, the total is 400 and the thumb
        // 100, unless padding is larger. At scroll 100 its top is 100 * 100 / 200 = 50, the middle
        // of the track. The enclosing test also keeps the limit from being a zero divisor.
        const int thumb = std::max(layout.padding, track * layout.message.h / total);
        const int top = (track - thumb) * alert.scroll / layout.messageScrollMax;
        const SDL_Rect bar{layout.message.x + layout.message.w + layout.padding / 3, layout.message.y + top,
                           std::max(3, layout.padding / 4), thumb};
        fillRoundedRect(renderer, bar, bar.w / 2, kScrollBar);
    }
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        const SDL_Rect& box = layout.buttons[i];
        // Button numbers start at 1 and the boxes at 0, so a held first button, number 1, matches
        // i = 0.
        const bool pressed = m_pressedButton && *m_pressedButton == static_cast<int>(i) + 1;
        fillRoundedRect(renderer, box, layout.cornerRadius / 2, pressed ? kButtonPressed : kButton);
        const TextImage& label = texts.labels[i];
        drawText(renderer, label, box.x + (box.w - label.width) / 2, box.y + (box.h - label.height) / 2, &box);
    }
}

} // namespace platform::sdl
