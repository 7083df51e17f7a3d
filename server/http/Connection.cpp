#include "Connection.h"

#include <algorithm>
#include <cerrno>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "EventLoop.h"
#include "ServerShared.h"

namespace lumetta::server::http {

namespace {

// How much of a refused body is read and dropped so that its client can still read the answer;
// past it the answer goes out and the connection is closed.
constexpr uint64_t kDrainAllowance = 1024 * 1024;
// Read from one connection per turn of the loop, so that one fast sender cannot hold it.
constexpr size_t kReadPerTurn = 256 * 1024;
// Written to one connection per turn of the loop.
constexpr uint64_t kWritePerTurn = 4 * 1024 * 1024;
// How long, and how much, a closing connection's late input is read and dropped.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr uint64_t kLingerBytes = 1024 * 1024;
// Said to a client over a cap: its other connections usually end within a second.
constexpr const char* kRetryAfterSeconds = "1";
// A body's memory is given back after the request rather than kept for the next one.
constexpr size_t kKeptBodyCapacity = 64 * 1024;

// Paths go to the log as sent, but without control characters that could forge lines.
std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    return out;
}

} // namespace

Connection::Connection(EventLoop& loop, uint64_t id, int fd, std::string peer, Kind kind)
    : m_loop(loop)
    , m_id(id)
    , m_fd(fd)
    , m_peer(std::move(peer))
    , m_kind(kind)
    , m_parser(loop.shared().settings.head)
    , m_chunked(loop.shared().settings.head.maxHeaderBytes)
{
    m_lastActivity = loop.now();
    m_requestDue = loop.now() + std::chrono::seconds(loop.shared().settings.requestDeadline);
}

Connection::~Connection()
{
    releaseBody();
    // Out of the epoll set first: a child process forked meanwhile (std::system) may hold a copy of
    // the descriptor, and the set drops an entry by itself only when every copy is closed, so a
    // closed connection could otherwise still report events.
    m_loop.unwatch(*this);
    // The place is given back before the socket is closed: a client that sees the close and
    // connects again at once must find it free.
    auto& shared = m_loop.shared();
    if (m_kind == Kind::Refused) {
        shared.refusing.fetch_sub(1);
    } else {
        shared.addresses.remove(m_peer);
        shared.open.fetch_sub(1);
    }
    ::close(m_fd);
}

void Connection::start()
{
    if (m_kind == Kind::Refused) {
        // Over a cap: the answer goes out at once, before any request is read, and the
        // connection ends; one console line per interval counts these (see EventLoop).
        HttpResponse busy = HttpResponse::error(503, "too many connections");
        busy.headers.emplace_back("Retry-After", kRetryAfterSeconds);
        m_keepAlive = false;
        m_lingerAfter = true;
        respond(std::move(busy));
        m_status = 0;   // no request line in the log
    }
    advance();
}

void Connection::onEvents(uint32_t events)
{
    // A hang-up is both directions gone (a reset, or the peer's close after our own shutdown
    // while lingering): nothing more can be read or sent.
    if (events & (EPOLLERR | EPOLLHUP)) {
        close();
        return;
    }
    m_lastActivity = m_loop.now();
    if (m_phase == Phase::Lingering) {
        drainInput();
        return;
    }
    if ((events & EPOLLIN) && (m_phase == Phase::Head || m_phase == Phase::Body))
        readInput();
    if (m_phase != Phase::Closed)
        advance();
}

void Connection::onWake()
{
    if (!m_paced || m_phase == Phase::Closed)
        return;
    m_paced = false;
    // The pause was the server's own: the idle clock starts again now.
    m_lastActivity = m_loop.now();
    advance();
}

void Connection::sweep(Clock::time_point now)
{
    if (m_phase == Phase::Closed)
        return;
    if (m_phase == Phase::Lingering) {
        if (now >= m_lingerUntil)
            close();
        return;
    }
    const auto& settings = m_loop.shared().settings;
    if (m_awaitingRequest && (m_requestBegun || !unread().empty()) && now >= m_requestDue) {
        m_loop.countDeadlineCut();
        close();
        return;
    }
    if (!m_paced && now - m_lastActivity >= std::chrono::seconds(settings.idleTimeout))
        close();
}

void Connection::readInput()
{
    char* scratch = m_loop.scratch();
    size_t got = 0;
    while (got < kReadPerTurn) {
        ssize_t n = ::recv(m_fd, scratch, EventLoop::kScratchBytes, 0);
        if (n > 0) {
            m_in.append(scratch, static_cast<size_t>(n));
            got += static_cast<size_t>(n);
            m_requestBegun = m_requestBegun || m_awaitingRequest;
            if (static_cast<size_t>(n) < EventLoop::kScratchBytes)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n == 0) {
            // The peer has sent all it will (a half close): what is whole is still answered.
            m_inputEnded = true;
            break;
        }
        close();
        return;
    }
}

void Connection::drainInput()
{
    char* scratch = m_loop.scratch();
    for (;;) {
        ssize_t n = ::recv(m_fd, scratch, EventLoop::kScratchBytes, 0);
        if (n > 0) {
            m_lingered += static_cast<uint64_t>(n);
            if (m_lingered > kLingerBytes) {
                close();
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        close();
        return;
    }
}

void Connection::advance()
{
    for (;;) {
        bool more = false;
        switch (m_phase) {
        case Phase::Head:
            more = stepHead();
            break;
        case Phase::Body:
            more = stepBody();
            break;
        case Phase::Sending:
            more = stepSend();
            break;
        case Phase::Lingering:
            want(EPOLLIN);
            return;
        case Phase::Closed:
            return;
        }
        if (!more)
            return;
    }
}

bool Connection::stepHead()
{
    size_t used = 0;
    HeadResult result = m_parser.feed(unread(), &used, m_request);
    m_inStart += used;
    switch (result.state) {
    case HeadState::NeedMore:
        return awaitInput();
    case HeadState::Refused:
        refuse(result.status, result.message);
        return true;
    case HeadState::Done:
        beginRequest();
        return true;
    }
    return false;
}

bool Connection::awaitInput()
{
    // A request not yet whole from a peer that has stopped sending will never be.
    if (m_inputEnded) {
        close();
        return false;
    }
    compactInput();
    want(EPOLLIN);
    return false;
}

void Connection::beginRequest()
{
    auto& shared = m_loop.shared();
    m_started = m_loop.now();
    m_request.peer = m_peer;
    m_keepAlive = m_parser.keepAlive();
    m_framing = m_parser.framing();
    BodyPlan plan;
    if (shared.service.screen)
        plan = shared.service.screen(m_request);
    if (plan.refusal) {
        // The body, if any, is not read: the connection cannot go on after it.
        if (m_framing != BodyFraming::None) {
            m_keepAlive = false;
            m_lingerAfter = true;
        }
        m_awaitingRequest = false;
        respond(std::move(*plan.refusal));
        return;
    }
    m_limit = plan.limit;
    if (m_framing == BodyFraming::None) {
        dispatch();
        return;
    }
    // A body declared far too large is refused before it is read; one a little over its limit is
    // read and dropped (takeBody) so that a client that reads only after sending still gets its
    // answer.
    if (m_framing == BodyFraming::Length && m_parser.contentLength() > m_limit + kDrainAllowance) {
        m_keepAlive = false;
        m_lingerAfter = true;
        m_awaitingRequest = false;
        respond(HttpResponse::error(413, "request body too large"));
        return;
    }
    m_bodyLeft = m_parser.contentLength();
    m_chunked.reset();
    m_phase = Phase::Body;
    if (m_parser.expectsContinue() && unread().empty())
        m_out.text("HTTP/1.1 100 Continue\r\n\r\n");
}

bool Connection::stepBody()
{
    if (!m_out.empty()) {
        // The 100 Continue: a fresh socket takes it whole; if not, it goes before the answer.
        uint64_t sent = 0;
        if (m_out.write(m_fd, m_loop.now(), kWritePerTurn, &sent) == WriteResult::Failed) {
            close();
            return false;
        }
    }
    bool whole = false;
    if (m_framing == BodyFraming::Length) {
        size_t take = static_cast<size_t>(std::min<uint64_t>(m_bodyLeft, unread().size()));
        takeBody(unread().substr(0, take));
        m_inStart += take;
        m_bodyLeft -= take;
        whole = m_bodyLeft == 0;
    } else {
        size_t used = 0;
        auto status = m_chunked.feed(unread(), &used, [this](std::string_view data) { takeBody(data); });
        m_inStart += used;
        if (status == ChunkedBody::Status::Bad) {
            refuse(400, "bad chunked body");
            return true;
        }
        whole = status == ChunkedBody::Status::Done;
    }
    if (m_refusal && m_dropped > kDrainAllowance) {
        // Over its limit and still going: answered now, and the connection ends.
        m_loop.log(m_request.method + " " + printable(m_request.path) + " " + std::to_string(m_refusal)
                   + ": body went on past its limit, connection closed");
        m_keepAlive = false;
        m_lingerAfter = true;
        dispatch();
        return true;
    }
    if (!whole)
        return awaitInput();
    dispatch();
    return true;
}

void Connection::takeBody(std::string_view data)
{
    if (data.empty())
        return;
    if (m_refusal) {
        m_dropped += data.size();
        return;
    }
    auto& budget = m_loop.shared().bufferedBodies;
    if (m_request.body.size() + data.size() > m_limit) {
        m_refusal = 413;
    } else if (budget.fetch_add(data.size()) + data.size() > m_loop.shared().settings.bodyBudget) {
        budget.fetch_sub(data.size());
        m_refusal = 503;
    } else {
        m_budgetHeld += data.size();
        m_request.body.append(data);
        return;
    }
    // Refused: what came so far is let go, and what follows is only counted.
    m_dropped = data.size();
    releaseBody();
}

void Connection::releaseBody()
{
    if (m_budgetHeld)
        m_loop.shared().bufferedBodies.fetch_sub(m_budgetHeld);
    m_budgetHeld = 0;
    if (m_request.body.capacity() > kKeptBodyCapacity)
        std::string().swap(m_request.body);
    else
        m_request.body.clear();
}

void Connection::dispatch()
{
    m_awaitingRequest = false;
    if (m_refusal) {
        respond(HttpResponse::error(m_refusal, m_refusal == 413 ? "request body too large" : "busy"));
        return;
    }
    HttpResponse response = m_loop.shared().service.handle(m_request);
    releaseBody();
    respond(std::move(response));
}

void Connection::refuse(int status, const char* message)
{
    // Once the framing is in doubt, nothing more on this connection may be read as a request.
    m_keepAlive = false;
    m_lingerAfter = true;
    m_awaitingRequest = false;
    if (m_started == Clock::time_point{})
        m_started = m_loop.now();
    m_note = message;
    respond(HttpResponse::error(status, message));
}

void Connection::respond(HttpResponse response)
{
    const auto& shared = m_loop.shared();
    const bool stopping = shared.stopping.load(std::memory_order_relaxed);
    m_closeAfter = m_closeAfter || response.close || !m_keepAlive || stopping;
    const bool head = m_request.method == "HEAD";
    const bool hasBody = statusHasBody(response.status);
    m_status = response.status;
    m_bytes = hasBody ? response.contentLength() : 0;

    std::string out;
    out.reserve(256 + (response.file || response.bytes || head ? 0 : response.body.size()));
    out += "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += reasonPhrase(response.status);
    out += "\r\nDate: ";
    out += m_loop.date();
    out += "\r\n";
    for (const auto& [name, value] : response.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (hasBody) {
        out += "Content-Length: ";
        out += std::to_string(response.contentLength());
        out += "\r\n";
    }
    if (m_closeAfter)
        out += "Connection: close\r\n";
    else if (m_request.minorVersion == 0)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";

    if (hasBody && !head && !response.file && !response.bytes)
        out += response.body;
    m_out.text(std::move(out));
    if (hasBody && !head && response.file)
        m_out.file(std::move(response.file), response.offset, response.length, response.rate, m_loop.now());
    if (hasBody && !head && response.bytes)
        m_out.shared(std::move(response.bytes), static_cast<size_t>(response.offset), static_cast<size_t>(response.length));
    m_phase = Phase::Sending;
}

bool Connection::stepSend()
{
    uint64_t sent = 0;
    WriteResult result = m_out.write(m_fd, m_loop.now(), kWritePerTurn, &sent);
    if (sent)
        m_lastActivity = m_loop.now();
    switch (result) {
    case WriteResult::Done:
        finishExchange();
        return true;
    case WriteResult::Blocked:
        want(EPOLLOUT);
        return false;
    case WriteResult::Paced:
        want(0);
        m_paced = true;
        m_loop.wakeAt(*this, m_out.dueAt());
        return false;
    case WriteResult::Failed:
        close();
        return false;
    }
    return false;
}

void Connection::finishExchange()
{
    const auto& settings = m_loop.shared().settings;
    if (m_status != 0 && settings.logRequests) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(m_loop.now() - m_started).count();
        std::string line = (m_request.method.empty() ? "-" : m_request.method) + " "
            + (m_request.path.empty() ? "-" : printable(m_request.path)) + " " + std::to_string(m_status) + " "
            + std::to_string(m_bytes) + " " + std::to_string(ms) + "ms";
        if (m_note)
            line += std::string(" (") + m_note + ")";
        m_loop.log(std::move(line));
    }
    if (m_closeAfter) {
        if (m_lingerAfter || !unread().empty()) {
            ::shutdown(m_fd, SHUT_WR);
            m_phase = Phase::Lingering;
            m_lingerUntil = m_loop.now() + kLingerTime;
        } else {
            close();
        }
        return;
    }
    // Kept alive: the next request, perhaps already here, is awaited under the same deadline.
    m_parser.reset();
    m_request.clear();
    m_refusal = 0;
    m_dropped = 0;
    m_status = 0;
    m_note = nullptr;
    m_started = {};
    m_framing = BodyFraming::None;
    m_phase = Phase::Head;
    m_awaitingRequest = true;
    m_requestBegun = false;
    m_requestDue = m_loop.now() + std::chrono::seconds(settings.requestDeadline);
}

void Connection::close()
{
    m_phase = Phase::Closed;
    m_out.clear();
}

void Connection::want(uint32_t events)
{
    if (events != m_events && m_phase != Phase::Closed) {
        m_events = events;
        m_loop.watch(*this, events);
    }
}

void Connection::compactInput()
{
    if (m_inStart == m_in.size()) {
        m_in.clear();
        m_inStart = 0;
        if (m_in.capacity() > 2 * EventLoop::kScratchBytes)
            std::string().swap(m_in);
    } else if (m_inStart > EventLoop::kScratchBytes) {
        m_in.erase(0, m_inStart);
        m_inStart = 0;
    }
}

} // namespace lumetta::server::http
