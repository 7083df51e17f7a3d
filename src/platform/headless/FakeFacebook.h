// A Facebook client that records logins, Graph requests and logouts; the test plays the
// service's side by sending events to the listener of the last login.
//
//   facebook.send({.type = FacebookEvent::Type::Login, .response = "token"});
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace platform::headless {

class FakeFacebook : public Facebook {
public:
    struct Login {
        std::string appId;
        std::vector<std::string> permissions;
    };
    struct Request {
        std::string path;
        std::string method;
        std::map<std::string, std::string> params;
    };

    void login(const std::string& appId, const std::vector<std::string>& permissions,
               std::function<void(const FacebookEvent&)> listener) override {
        m_logins.push_back({appId, permissions});
        m_listener = std::move(listener);
    }
    void request(const std::string& path, const std::string& method,
                 const std::map<std::string, std::string>& params) override {
        m_requests.push_back({path, method, params});
    }
    void logout() override { ++m_logouts; }

    // False when no login gave a listener yet.
    bool send(const FacebookEvent& event) {
        if (!m_listener) return false;
        m_listener(event);
        return true;
    }
    const std::vector<Login>& logins() const { return m_logins; }
    const std::vector<Request>& requests() const { return m_requests; }
    int logouts() const { return m_logouts; }

private:
    std::function<void(const FacebookEvent&)> m_listener;
    std::vector<Login> m_logins;
    std::vector<Request> m_requests;
    int m_logouts = 0;
};

} // namespace platform::headless
