// The server's listening socket, with a backlog that fits bursts of hundreds of connections and
// a port that can be read back when 0 asked for any free one.
//
//   int fd = openListenSocket("127.0.0.1", 0, kListenBacklog, &error);
//   int port = boundPort(fd);
#pragma once

#include <string>

namespace lumetta::server::http {

// The kernel caps it at net.core.somaxconn.
constexpr int kListenBacklog = 4096;

// A listening, non-blocking TCP socket, or -1 with the reason in *error.
int openListenSocket(const std::string& bind, int port, int backlog, std::string* error);

int boundPort(int fd);

} // namespace lumetta::server::http
