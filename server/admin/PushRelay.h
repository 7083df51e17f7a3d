// Sends one push message to every registered device through the push relay, a POST a device:
//   POST {relay}/send  {"token": <device token>, "message": <text>}
// (locally the networks' stand-in, which the desktop app polls as its push network).
//
//   PushRelay relay("http://127.0.0.1:8081/push");
//   auto outcome = relay.send(tokens, "Новая серия!");   // outcome.sent, outcome.failed
#pragma once

#include <string>
#include <vector>

namespace lumetta::server::admin {

struct PushOutcome {
    size_t sent = 0;
    size_t failed = 0;    // the relay refused it or could not be reached
    size_t skipped = 0;   // tokens no relay would take (empty, too long, control characters)
    std::string problem;  // the first failure, for the page
};

// An http:// or https:// address without spaces or control characters.
bool isRelayAddress(const std::string& address);

class PushRelay {
public:
    explicit PushRelay(std::string address)
        : m_address(std::move(address))
    {
    }

    // Once the relay cannot be reached at all, the devices left are counted as failed rather
    // than each waiting for its own time-out.
    PushOutcome send(const std::vector<std::string>& tokens, const std::string& message) const;

private:
    std::string m_address;
};

} // namespace lumetta::server::admin
