/*
 * Runs the server's life cycle: one listening socket shared by a set of event loops that are
 * built, started, stopped and joined together. The listening descriptor doubles as the running
 * mark, -1 meaning there is nothing to stop.
 */
#include "HttpServer.h"

#include <algorithm>

#include <unistd.h>

#include "EventLoop.h"
#include "ListenSocket.h"
#include "ServerShared.h"

namespace lumetta::server::http {

HttpServer::HttpServer(HttpServerSettings settings, HttpService service, HttpLog log)
    : m_shared(std::make_unique<Shared>(std::move(settings), std::move(service), std::move(log)))
{
}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::open(std::string* error)
{
    const auto& settings = m_shared->settings;
    m_listenFd = openListenSocket(settings.bind, settings.port, kListenBacklog, error);
    if (m_listenFd < 0)
        return false;
    // Asked of the socket, because a configured port of 0 lets the system choose.
    m_port = boundPort(m_listenFd);
    const unsigned threads = std::max(1u, settings.threads);
    for (unsigned i = 0; i < threads; ++i) {
        m_loops.push_back(std::make_unique<EventLoop>(*m_shared, i, m_listenFd));
        if (!m_loops.back()->ready()) {
            m_loops.clear();
            ::close(m_listenFd);
            m_listenFd = -1;
            if (error)
                *error = "cannot start the event loops on " + settings.bind + ":" + std::to_string(m_port);
            return false;
        }
        m_shared->loops.push_back(m_loops.back().get());
    }
    // Threads start only once the list of loops is complete, since a running loop hands
    // connections to the others.
    for (auto& loop : m_loops)
        loop->start();
    return true;
}

void HttpServer::stop()
{
    // Makes a repeated stop harmless, including the destructor's after an explicit one.
    if (m_listenFd < 0)
        return;
    m_shared->stopping.store(true);
    for (auto& loop : m_loops)
        loop->stop();
    for (auto& loop : m_loops)
        loop->join();
    // A loop that stopped first may have been handed a connection by one still accepting.
    for (auto& loop : m_loops)
        loop->discardInbox();
    m_loops.clear();
    ::close(m_listenFd);
    m_listenFd = -1;
}

} // namespace lumetta::server::http
