// Dialogs on the desktop, drawn by us inside the window over everything else: an alert is a
// dimmed backdrop with a rounded white panel (title, message, up to three buttons) answered by
// a click with the button's number; a message taller than the window scrolls (wheel, arrow and
// page keys) between the title and the buttons, which stay in sight; a text field is a white
// box over its content rectangle that takes typing, one line at a readable size, with a caret
// that the arrow keys, Home and End move and that the line scrolls to keep in sight; the web
// view hands its address to the system browser.
//
// The backend feeds it window events first (in renderer pixels); what it takes never reaches
// the app. Answers are posted to the runtime, so they arrive in step 1 of a frame.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <SDL.h>

#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Runtime.h"
#include "platform/Http.h"
#include "platform/render/Letterbox.h"
#include "platform/render/SdlGraphics.h"
#include "platform/sdl/AlertLayout.h"
#include "platform/sdl/OverlayPainter.h"

namespace platform::sdl {

class DesktopAlert;
class DesktopTextField;

class DesktopDialogs : public Dialogs {
public:
    DesktopDialogs(Runtime& runtime, Console& console, render::SdlGraphics& graphics);
    ~DesktopDialogs() override;

    AlertPtr showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                       std::function<void(const AlertAnswer&)> onAnswer) override;
    AlertPtr openAlert() const override;
    bool dismissOpenAlert() override;
    TextFieldPtr newTextField(Bounds contentRect) override;
    WebViewPtr showWebView(Bounds contentRect, const std::string& address, WebViewCallbacks callbacks) override;
    // With a client, a web view loads its pages through it (reporting every address and redirect)
    // instead of handing the first address to the system's browser.
    void setHttp(Http* http) { m_http = http; }

    // Window input, in renderer pixels. True when the dialogs took the event.
    bool mouseDown(int x, int y, const render::Letterbox& letterbox);
    bool mouseUp(int x, int y, const render::Letterbox& letterbox);
    bool mouseMotion() const { return hasModal(); }
    // Wheel steps (up positive) over an open alert scroll its message.
    bool mouseWheel(int steps);
    bool textInput(const char* utf8);
    // Keys while a text field has the keyboard: editing, Enter submits, Escape lets go. Under
    // an open alert: the keys that scroll its message.
    bool keyDown(SDL_Keycode key, Uint16 modifiers);

    bool hasModal() const { return openAlert() != nullptr; }
    bool hasFocusedField() const;
    // Something the dialogs draw changed since the last draw.
    bool needsRedraw() const { return m_dirty; }
    // Whether draw() paints anything over the tree (an open alert or a text field).
    bool hasOverlay() const;
    void markDirty() { m_dirty = true; }
    void draw(SDL_Renderer* renderer, const render::Letterbox& letterbox);

    // Called by a field or an alert when it changes.
    void fieldChanged(DesktopTextField* field, bool wantsFocus);
    void alertClosed();

    // Where the open alert's parts stand in a window of this letterbox's size.
    std::optional<AlertLayout> openAlertLayout(const render::Letterbox& letterbox) const;

private:
    struct AlertFonts {
        TTF_Font* title = nullptr;
        TTF_Font* message = nullptr;
        TTF_Font* button = nullptr;
    };
    struct AlertTexts {
        TextImage title, message;
        std::vector<TextImage> labels;
    };
    AlertFonts alertFonts(int windowWidth, int windowHeight) const;
    // Measures (and with a renderer, renders into `texts`) the alert's parts and lays them out.
    AlertLayout layoutOf(SDL_Renderer* renderer, const DesktopAlert& alert, int width, int height, AlertTexts* texts) const;
    bool scrollAlert(int pixels);
    void drawAlert(SDL_Renderer* renderer, DesktopAlert& alert, const render::Letterbox& letterbox);
    void drawField(SDL_Renderer* renderer, DesktopTextField& field, const render::Letterbox& letterbox);
    void updateTextInput();
    void answer(const std::shared_ptr<DesktopAlert>& alert, const AlertAnswer& answer);
    std::optional<int> buttonAt(int x, int y, const render::Letterbox& letterbox) const;

    Runtime& m_runtime;
    Console& m_console;
    Http* m_http = nullptr;
    render::SdlGraphics& m_graphics;
    std::vector<std::shared_ptr<DesktopAlert>> m_alerts; // open ones, the top last
    // Like a native field, one stays on screen until removed, whoever still holds it.
    std::vector<std::shared_ptr<DesktopTextField>> m_fields;
    DesktopTextField* m_focused = nullptr;
    std::optional<int> m_pressedButton;
    render::Letterbox m_lastLetterbox; // the window as last drawn or clicked, for keys and the wheel
    bool m_dirty = true;
    bool m_textInputOn = false;
};

} // namespace platform::sdl
