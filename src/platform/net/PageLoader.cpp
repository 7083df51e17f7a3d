/*
 * Follows a chain of redirects by hand, with the client's own following switched off so that each
 * address can be reported before it is requested. load() makes one request, and its answer either
 * calls load() again with the next hop or ends the chain. An answer that is no redirect ends it
 * without a callback; onError reports network errors and too many redirects.
 */
#include "platform/net/PageLoader.h"

#include <algorithm>
#include <cctype>

namespace platform::net {

namespace {

bool isHttpAddress(const std::string& address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

std::string headerValue(const HttpHeaders& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (key.size() != name.size()) continue;
        if (std::equal(key.begin(), key.end(), name.begin(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
            return value;
    }
    return {};
}

} // namespace

// For an https base "://" is found at 5, so the search for the path starts at 8, past the scheme's
// own slashes. A base without a path is the origin as it stands.
std::string resolveLocation(const std::string& base, const std::string& location) {
    if (isHttpAddress(location) || location.empty()) return location;
    const auto schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return location;
    const auto pathStart = base.find('/', schemeEnd + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    if (location.front() == '/') return origin + location;
    return location; // relative paths are not used by the pages this loads
}

// The caller has to keep the returned pointer, because the request's callback holds only a weak
// one. The loader is in a shared_ptr before load() runs, since weak_from_this() gives an empty
// pointer otherwise.
std::shared_ptr<PageLoader> PageLoader::start(Http& http, const std::string& address, WebViewCallbacks callbacks,
                                              std::function<bool()> stillOpen) {
    auto loader = std::shared_ptr<PageLoader>(new PageLoader(http, std::move(callbacks), std::move(stillOpen)));
    loader->load(address, 0);
    return loader;
}

void PageLoader::cancel() {
    m_cancelled = true;
    if (m_transfer) m_transfer->cancel();
}

void PageLoader::load(const std::string& address, int hop) {
    if (m_cancelled || (m_stillOpen && !m_stillOpen())) return;
    if (m_callbacks.onAddress) m_callbacks.onAddress(address);
    // The app may close the view on an address (a redirect back to it is not to be loaded).
    if (m_cancelled || (m_stillOpen && !m_stillOpen())) return;
    // Other schemes, such as an app's own, are reported above but not requested, and this is no
    // error.
    if (!isHttpAddress(address)) return;
    // Hops 0 to 9 are requested. The tenth redirect leads to hop 10, whose address is still
    // reported before the error.
    if (hop >= kMaxHops) {
        if (m_callbacks.onError) m_callbacks.onError(-1, "too many redirects");
        return;
    }
    std::weak_ptr<PageLoader> weak = weak_from_this();
    m_transfer = m_http.request({.url = address, .maxBodyBytes = 2 * 1024 * 1024, .followRedirects = false},
                                [weak, address, hop](const HttpResponse& r) {
                                    auto self = weak.lock();
                                    if (!self || self->m_cancelled) return;
                                    // Cleared before load(), which stores the next transfer here;
                                    // clearing afterwards would lose that one and cancel() could
                                    // not reach it.
                                    self->m_transfer = nullptr;
                                    if (r.isNetworkError) {
                                        if (self->m_callbacks.onError) self->m_callbacks.onError(-1, r.errorMessage);
                                        return;
                                    }
                                    const auto location = headerValue(r.headers, "Location");
                                    // A 3xx answer without a Location has nowhere to lead and ends
                                    // the loading like a page.
                                    if (r.status >= 300 && r.status < 400 && !location.empty())
                                        self->load(resolveLocation(address, location), hop + 1);
                                });
}

} // namespace platform::net
