/*
 * Opens the listening TCP socket from a host and port, and reads back the port it was given. Name
 * lookup may yield several addresses, IPv4 or IPv6; the first that can be bound and listened on
 * wins, and if none can, the last failure is reported.
 */
#include "ListenSocket.h"

#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumetta::server::http {

int openListenSocket(const std::string& bind, int port, int backlog, std::string* error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const std::string where = bind + ":" + service;
    if (int rc = ::getaddrinfo(bind.c_str(), service.c_str(), &hints, &found); rc != 0) {
        if (error)
            *error = "cannot bind " + where + ": " + ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    std::string reason = "no address";
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Non-blocking, so that accepting when another loop has already taken the connection
        // returns instead of stalling the thread.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        // Lets a restarted server bind while old connections on the port linger in TIME_WAIT.
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, backlog) != 0) {
            // Read before close, which may overwrite errno.
            reason = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0 && error)
        *error = "cannot bind " + where + ": " + reason;
    return fd;
}

int boundPort(int fd)
{
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return 0;
    if (addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return 0;
}

} // namespace lumetta::server::http
