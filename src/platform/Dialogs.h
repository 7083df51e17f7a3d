// Native dialogs: alerts, a single-line text field, and a web view.
//
//   dialogs.showAlert("Выход", "Вы действительно хотите выйти из приложения?", {"OK", "Отмена"},
//                     [](const AlertAnswer& a) { if (a.buttonIndex == 1) ... });
//
// Answers arrive later, on the event thread. The back key dismisses an open alert
// (answer with dismissed = true).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

struct AlertAnswer {
    bool dismissed = false; // closed without a button (back key, or cancelled by code)
    int buttonIndex = 0;    // 1-based when a button was pressed
};

class Alert {
public:
    virtual ~Alert() = default;
    virtual const std::string& title() const = 0;
    virtual const std::string& message() const = 0;
    virtual const std::vector<std::string>& buttons() const = 0;
    virtual bool isOpen() const = 0;
};

using AlertPtr = std::shared_ptr<Alert>;

// A native single-line text field over the content (content coordinates of its top-left corner).
class TextField {
public:
    virtual ~TextField() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    // Called when the user submits from the keyboard.
    virtual void setOnSubmit(std::function<void()> onSubmit) = 0;
    virtual void clearFocus() = 0; // closes the keyboard
    virtual void remove() = 0;
};

using TextFieldPtr = std::shared_ptr<TextField>;

// A full-screen web view. onAddress is called with every address it is about to load;
// onError with an error code when loading fails.
class WebView {
public:
    virtual ~WebView() = default;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

using WebViewPtr = std::shared_ptr<WebView>;

struct WebViewCallbacks {
    std::function<void(const std::string& address)> onAddress;
    std::function<void(int errorCode, const std::string& message)> onError;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Up to three buttons.
    virtual AlertPtr showAlert(const std::string& title, const std::string& message,
                               const std::vector<std::string>& buttons,
                               std::function<void(const AlertAnswer&)> onAnswer) = 0;
    // The alert on top, or null.
    virtual AlertPtr openAlert() const = 0;
    // Dismisses the alert on top (the back key does this); false when none is open.
    virtual bool dismissOpenAlert() = 0;

    virtual TextFieldPtr newTextField(Bounds contentRect) = 0;
    virtual WebViewPtr showWebView(Bounds contentRect, const std::string& address, WebViewCallbacks callbacks) = 0;
};

} // namespace platform
