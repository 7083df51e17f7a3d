/*
 * Records alerts, text fields and web views in the order they were created and lets a test act as
 * the user. Lookups walk the lists from the newest entry back, so the latest alert still open, or
 * field not yet removed, is the one found. answer() and dismissOpenAlert() both end in
 * FakeAlert::close(), which runs the callback before it returns. Closed entries stay in the lists
 * for later inspection.
 */
#include "platform/headless/FakeDialogs.h"

namespace platform::headless {

bool FakeAlert::close(const AlertAnswer& answer) {
    if (!m_open) return false;
    // Set before the callback runs, so a nested close() on this alert returns false and
    // openFakeAlert() already looks past it.
    m_open = false;
    m_answer = answer;
    // Moved out first: an answer that opens another alert must not find this one still wired.
    auto onAnswer = std::move(m_onAnswer);
    if (onAnswer) onAnswer(answer);
    return true;
}

void FakeWebView::load(const std::string& address) {
    // Recorded even after the view was closed; only the report to the app depends on it being
    // open.
    m_loaded.push_back(address);
    if (m_open && m_callbacks.onAddress) m_callbacks.onAddress(address);
}

void FakeWebView::fail(int errorCode, const std::string& message) {
    if (m_open && m_callbacks.onError) m_callbacks.onError(errorCode, message);
}

AlertPtr FakeDialogs::showAlert(const std::string& title, const std::string& message,
                                const std::vector<std::string>& buttons,
                                std::function<void(const AlertAnswer&)> onAnswer) {
    auto alert = std::make_shared<FakeAlert>(title, message, buttons, std::move(onAnswer));
    m_alerts.push_back(alert);
    return alert;
}

std::shared_ptr<FakeAlert> FakeDialogs::openFakeAlert() const {
    for (auto it = m_alerts.rbegin(); it != m_alerts.rend(); ++it)
        if ((*it)->isOpen()) return *it;
    return nullptr;
}

AlertPtr FakeDialogs::openAlert() const {
    return openFakeAlert();
}

bool FakeDialogs::dismissOpenAlert() {
    auto alert = openFakeAlert();
    // Index 0 cannot be mistaken for a button, because answer() counts from 1.
    return alert && alert->close({.dismissed = true, .buttonIndex = 0});
}

bool FakeDialogs::answer(int buttonNumber) {
    auto alert = openFakeAlert();
    if (!alert || buttonNumber < 1 || buttonNumber > static_cast<int>(alert->buttons().size())) return false;
    return alert->close({.dismissed = false, .buttonIndex = buttonNumber});
}

TextFieldPtr FakeDialogs::newTextField(Bounds contentRect) {
    auto field = std::make_shared<FakeTextField>(contentRect);
    m_textFields.push_back(field);
    return field;
}

std::shared_ptr<FakeTextField> FakeDialogs::activeTextField() const {
    for (auto it = m_textFields.rbegin(); it != m_textFields.rend(); ++it)
        if (!(*it)->isRemoved()) return *it;
    return nullptr;
}

WebViewPtr FakeDialogs::showWebView(Bounds contentRect, const std::string& address, WebViewCallbacks callbacks) {
    auto view = std::make_shared<FakeWebView>(contentRect, address, std::move(callbacks));
    m_webViews.push_back(view);
    return view;
}

} // namespace platform::headless
