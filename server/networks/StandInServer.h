// The HTTP side of lumetta-networks on libmicrohttpd, which takes request lines as the networks'
// own servers do (an unencoded address with its own "?" in a query value included).
//
//   StandInServer server(standIn);
//   if (auto port = server.start("127.0.0.1", 0)) ...;   // 0: a free port
#pragma once

#include <optional>
#include <string>

#include "NetworksStandIn.h"

struct MHD_Daemon;

namespace lumetta::networks {

class StandInServer {
public:
    explicit StandInServer(NetworksStandIn& standIn) : m_standIn(standIn) {}
    ~StandInServer() { stop(); }
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // The port it listens on, or none when it cannot listen there.
    std::optional<int> start(const std::string& bindAddress, int port);
    void stop();

    NetworksStandIn& standIn() { return m_standIn; }

private:
    NetworksStandIn& m_standIn;
    MHD_Daemon* m_daemon = nullptr;
};

} // namespace lumetta::networks
