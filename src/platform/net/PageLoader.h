// Loads a page as a web view does, one address at a time: each address it is about to load is
// reported first, a redirect's Location becomes the next address, and the first answer that is
// not a redirect ends the loading. The desktop's web view and the scripted driver load the
// social networks' pages this way, so a redirect back to the app is seen as on a phone.
//
//   PageLoader::start(http, address, {.onAddress = ..., .onError = ...}, [] { return view->isOpen(); });
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Http.h"

namespace platform::net {

class PageLoader : public std::enable_shared_from_this<PageLoader> {
public:
    static constexpr int kMaxHops = 10;

    // `stillOpen` is asked before every step: a closed view loads nothing more.
    static std::shared_ptr<PageLoader> start(Http& http, const std::string& address, WebViewCallbacks callbacks,
                                             std::function<bool()> stillOpen);
    void cancel();

private:
    PageLoader(Http& http, WebViewCallbacks callbacks, std::function<bool()> stillOpen)
        : m_http(http), m_callbacks(std::move(callbacks)), m_stillOpen(std::move(stillOpen)) {}
    void load(const std::string& address, int hop);

    Http& m_http;
    WebViewCallbacks m_callbacks;
    std::function<bool()> m_stillOpen;
    HttpTransferPtr m_transfer;
    bool m_cancelled = false;
};

// The address a Location value points to, seen from `base` (absolute, or a path on its host).
std::string resolveLocation(const std::string& base, const std::string& location);

} // namespace platform::net
