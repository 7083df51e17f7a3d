// One client connection on its event loop: reads requests (head, then body) as they arrive,
// hands each whole one to the service, sends the answer, and goes on with the next request on a
// kept-alive connection, pipelined ones included, in order.
//
//   Head -> Body -> Sending -> Head ...        a kept-alive exchange
//                           -> Lingering -> Closed   an answer after which the connection ends
//
// Lingering: after an answer that ends the connection while the client may still be sending
// (a refused head or body), the sending side is shut and what arrives is read and dropped for a
// moment, so that the client's kernel does not throw the answer away on a reset.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "ChunkedBody.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "OutputQueue.h"
#include "RequestHead.h"

namespace lumetta::server::http {

class EventLoop;

class Connection {
public:
    using Clock = std::chrono::steady_clock;
    enum class Kind { Admitted, Refused };

    Connection(EventLoop& loop, uint64_t id, int fd, std::string peer, Kind kind);
    ~Connection();   // closes the socket and gives back its place under the caps
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    uint64_t id() const { return m_id; }
    int fd() const { return m_fd; }
    uint32_t events() const { return m_events; }
    bool finished() const { return m_phase == Phase::Closed; }

    void start();
    void onEvents(uint32_t events);
    void onWake();
    // Deadlines, idle time and lingering, looked at a few times a second.
    void sweep(Clock::time_point now);

private:
    enum class Phase { Head, Body, Sending, Lingering, Closed };

    void advance();
    bool stepHead();
    bool stepBody();
    bool stepSend();
    void readInput();
    bool awaitInput();
    void drainInput();
    void beginRequest();
    void takeBody(std::string_view data);
    void dispatch();
    void respond(HttpResponse response);
    void refuse(int status, const char* message);
    void finishExchange();
    void close();
    void want(uint32_t events);
    std::string_view unread() const { return std::string_view(m_in).substr(m_inStart); }
    void compactInput();
    void releaseBody();

    EventLoop& m_loop;
    const uint64_t m_id;
    const int m_fd;
    const std::string m_peer;
    const Kind m_kind;
    Phase m_phase = Phase::Head;
    uint32_t m_events = 0;

    std::string m_in;
    size_t m_inStart = 0;
    bool m_inputEnded = false;    // the peer has shut its sending side
    RequestHeadParser m_parser;
    ChunkedBody m_chunked;
    HttpRequest m_request;
    bool m_keepAlive = true;

    BodyFraming m_framing = BodyFraming::None;
    uint64_t m_bodyLeft = 0;      // of a Content-Length body
    size_t m_limit = 0;
    size_t m_budgetHeld = 0;      // bytes of the body counted in the server's budget
    int m_refusal = 0;            // 413 or 503 once the body is refused
    uint64_t m_dropped = 0;

    OutputQueue m_out;
    bool m_closeAfter = false;
    bool m_lingerAfter = false;
    bool m_paced = false;
    uint64_t m_lingered = 0;

    bool m_awaitingRequest = true;
    // A byte of the awaited request has arrived: until then a silent connection is idle, and only
    // the idle timeout ends it.
    bool m_requestBegun = false;
    Clock::time_point m_requestDue{};
    Clock::time_point m_lastActivity{};
    Clock::time_point m_lingerUntil{};

    // The line the request log gets once the answer has gone.
    Clock::time_point m_started{};
    int m_status = 0;
    uint64_t m_bytes = 0;
    const char* m_note = nullptr;
};

} // namespace lumetta::server::http
