// A Facebook client that speaks HTTP to a Graph service at a base address: what the desktop and
// the scripted driver use in place of the phone's Facebook SDK, against the networks' stand-in.
//
//   POST {base}/login       app_id, permissions       -> 200 {"access_token": session}
//   POST {base}/{path}      the parameters, with "Authorization: Bearer session"
//   POST {base}/logout      with the session
//
// The session is held here and nowhere else: it is never printed, and the listener's events
// carry no trace of it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Http.h"
#include "platform/Services.h"

namespace platform::net {

class GraphFacebook : public Facebook {
public:
    GraphFacebook(Http& http, std::string base) : m_http(http), m_base(std::move(base)) {}
    ~GraphFacebook() override;

    void login(const std::string& appId, const std::vector<std::string>& permissions,
               std::function<void(const FacebookEvent&)> listener) override;
    void request(const std::string& path, const std::string& method,
                 const std::map<std::string, std::string>& params) override;
    void logout() override;

private:
    void send(HttpRequest request, FacebookEvent::Type type, std::function<void(const HttpResponse&)> then = {});
    void emit(const FacebookEvent& event);

    Http& m_http;
    std::string m_base;
    std::string m_session;
    std::function<void(const FacebookEvent&)> m_listener;
    std::map<int, HttpTransferPtr> m_transfers; // in flight, by a number of their own
    int m_nextTransfer = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// "a=1&b=x%20y": the parameters form-encoded.
std::string formEncoded(const std::map<std::string, std::string>& params);

} // namespace platform::net
