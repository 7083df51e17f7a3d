// Dialogs that a test answers: every alert is recorded in the order shown, and the one on
// top can be answered by button number or dismissed; text fields take typed text; web views
// report the addresses a test makes them load.
//
//   dialogs.openAlert()->title();      // "Выход"
//   dialogs.answer(1);                 // presses "OK"; onAnswer runs now
//   dialogs.lastWebView()->load("https://oauth.example/blank.html#access_token=t");
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace platform::headless {

class FakeAlert : public Alert {
public:
    FakeAlert(std::string title, std::string message, std::vector<std::string> buttons,
              std::function<void(const AlertAnswer&)> onAnswer)
        : m_title(std::move(title)), m_message(std::move(message)), m_buttons(std::move(buttons)),
          m_onAnswer(std::move(onAnswer)) {}

    const std::string& title() const override { return m_title; }
    const std::string& message() const override { return m_message; }
    const std::vector<std::string>& buttons() const override { return m_buttons; }
    bool isOpen() const override { return m_open; }
    // How it was closed; meaningful once closed.
    const AlertAnswer& answer() const { return m_answer; }

    // Closes the alert and runs its onAnswer once; false when it was already closed.
    bool close(const AlertAnswer& answer);

private:
    std::string m_title, m_message;
    std::vector<std::string> m_buttons;
    std::function<void(const AlertAnswer&)> m_onAnswer;
    bool m_open = true;
    AlertAnswer m_answer;
};

class FakeTextField : public TextField {
public:
    explicit FakeTextField(Bounds rect) : m_rect(rect) {}
    std::string text() const override { return m_text; }
    void setText(const std::string& text) override { m_text = text; }
    void setOnSubmit(std::function<void()> onSubmit) override { m_onSubmit = std::move(onSubmit); }
    void clearFocus() override { m_focused = false; }
    void remove() override { m_removed = true; }

    // What the user does: types into the field (replacing its text), then maybe submits.
    void typeText(const std::string& text) { m_text = text; }
    void submit() { if (m_onSubmit) m_onSubmit(); }
    Bounds rect() const { return m_rect; }
    bool isFocused() const { return m_focused; }
    bool isRemoved() const { return m_removed; }

private:
    Bounds m_rect;
    std::string m_text;
    std::function<void()> m_onSubmit;
    bool m_focused = true;
    bool m_removed = false;
};

class FakeWebView : public WebView {
public:
    FakeWebView(Bounds rect, std::string address, WebViewCallbacks callbacks)
        : m_rect(rect), m_firstAddress(std::move(address)), m_callbacks(std::move(callbacks)) {}
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }

    // The page is about to load this address: recorded and reported to the app.
    void load(const std::string& address);
    void fail(int errorCode, const std::string& message);
    const std::string& firstAddress() const { return m_firstAddress; }
    const std::vector<std::string>& loaded() const { return m_loaded; }
    Bounds rect() const { return m_rect; }

private:
    Bounds m_rect;
    std::string m_firstAddress;
    WebViewCallbacks m_callbacks;
    std::vector<std::string> m_loaded;
    bool m_open = true;
};

class FakeDialogs : public Dialogs {
public:
    AlertPtr showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                       std::function<void(const AlertAnswer&)> onAnswer) override;
    AlertPtr openAlert() const override;
    bool dismissOpenAlert() override;
    TextFieldPtr newTextField(Bounds contentRect) override;
    WebViewPtr showWebView(Bounds contentRect, const std::string& address, WebViewCallbacks callbacks) override;

    // Presses button number `buttonNumber` (1-based) of the open alert; false when none is open
    // or it has no such button.
    bool answer(int buttonNumber);
    std::shared_ptr<FakeAlert> openFakeAlert() const;

    const std::vector<std::shared_ptr<FakeAlert>>& alerts() const { return m_alerts; }
    const std::vector<std::shared_ptr<FakeTextField>>& textFields() const { return m_textFields; }
    const std::vector<std::shared_ptr<FakeWebView>>& webViews() const { return m_webViews; }
    // The newest field that was not removed, or null.
    std::shared_ptr<FakeTextField> activeTextField() const;
    std::shared_ptr<FakeWebView> lastWebView() const { return m_webViews.empty() ? nullptr : m_webViews.back(); }

private:
    std::vector<std::shared_ptr<FakeAlert>> m_alerts;
    std::vector<std::shared_ptr<FakeTextField>> m_textFields;
    std::vector<std::shared_ptr<FakeWebView>> m_webViews;
};

} // namespace platform::headless
