/*
 * Runs one epoll thread that accepts clients, drives their connections and keeps their timers. A
 * turn waits for events, handles them, then fires due wake-ups, sweeps for timeouts, resumes a
 * paused listener and flushes the log. An accepted socket first takes its place under the shared
 * caps, then goes to a loop in rotation, through that loop's locked inbox if it is another one.
 * Connections are created, driven and destroyed on their own loop's thread, so they need no lock;
 * loops share just the inboxes and the server-wide state. The stopping flag must be set before the
 * wake-up that is meant to end the thread.
 */
#include "EventLoop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Connection.h"
#include "HttpDate.h"
#include "ServerShared.h"

namespace lumetta::server::http {

namespace {

// epoll tags that are not connections.
char kListenTag;
// Just the addresses of these two matter: an event's data.ptr holds one of them or a Connection
// pointer, and run() tells them apart by comparing.
char kWakeTag;

constexpr size_t kEventsPerWait = 256;
constexpr int kAcceptsPerTurn = 64;
// A process out of descriptors stops accepting for a moment rather than spinning on the error.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// Refused connections are counted and told about once per interval, not once each.
constexpr auto kRefusalReportInterval = std::chrono::seconds(10);
// 503s being sent at once; past this an over-cap connection is closed without one.
constexpr unsigned kMaxRefusing = 256;

// The text is the key for the per-address cap, so one client must give the same text whichever
// socket family it came through. A mapped IPv6 address carries its IPv4 address in the last 4 of
// its 16 bytes, hence the offset 12.
std::string peerOf(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
        // An IPv4 client on a dual-stack socket counts as its IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            ::inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        else
            ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

} // namespace

EventLoop::EventLoop(HttpServer::Shared& shared, unsigned index, int listenFd)
    : m_shared(shared)
    , m_index(index)
    , m_listenFd(listenFd)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epoll >= 0 && m_wakeFd >= 0) {
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.ptr = &kWakeTag;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &wake);
        // Exclusive: a new connection wakes one waiting loop, not all of them.
        epoll_event listen{};
        listen.events = EPOLLIN | EPOLLEXCLUSIVE;
        listen.data.ptr = &kListenTag;
        m_listening = ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listenFd, &listen) == 0;
    }
}

// The thread leaves run() only once the shared stopping flag is set; without it the join here
// would wait forever. The descriptors are closed after the join because the thread uses them to
// its end, connections leaving the epoll set included.
EventLoop::~EventLoop()
{
    stop();
    join();
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void EventLoop::start()
{
    m_thread = std::thread([this] { run(); });
}

// Only wakes the loop, from any thread. The eventfd adds up writes, so several wake-ups before a
// read become one, and the reader must take everything that is waiting.
void EventLoop::stop()
{
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void EventLoop::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

// Called on another loop's thread. The socket arrives with its places under the caps already
// taken, and this loop now has to give them back. It is queued before the wake-up so that the loop
// finds it.
void EventLoop::adopt(int fd, std::string peer)
{
    {
        std::lock_guard lock(m_inboxMutex);
        m_inbox.emplace_back(fd, std::move(peer));
    }
    stop();   // the same wake-up: the loop looks at its inbox and at the stopping flag
}

// Formatted at most once per second and reused by every answer in between.
const std::string& EventLoop::date()
{
    const int64_t second = static_cast<int64_t>(::time(nullptr));
    if (second != m_dateSecond) {
        m_dateSecond = second;
        m_date = formatHttpDate(second);
    }
    return m_date;
}

// Replaces the whole event mask of a descriptor that add() has already registered. With a mask of
// 0 epoll still reports errors and hang-ups.
void EventLoop::watch(Connection& connection, uint32_t events)
{
    epoll_event event{};
    event.events = events;
    event.data.ptr = &connection;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.fd(), &event);
}

void EventLoop::unwatch(Connection& connection) { ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection.fd(), nullptr); }

// Keeps the id, not the pointer: the connection may be gone by the time it is due, and ids are not
// reused.
void EventLoop::wakeAt(Connection& connection, Clock::time_point due)
{
    m_wakes.emplace(due, connection.id());
}

void EventLoop::log(std::string line)
{
    m_logBatch += line;
    m_logBatch += '\n';
}

void EventLoop::flushLog()
{
    if (m_logBatch.empty())
        return;
    if (m_shared.log)
        m_shared.log(m_logBatch);
    m_logBatch.clear();
}

void EventLoop::run()
{
    // sendfile cannot be told not to raise SIGPIPE on a closed peer; this thread never wants it.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    // Read once after each wait and shared by everything in the turn, so its timings agree.
    m_now = Clock::now();
    const auto& settings = m_shared.settings;
    // With limits of 60 s and 2 s the sweep runs every 500 ms; from 4 s upwards it stays at one
    // second.
    const auto shortest = std::chrono::seconds(std::min(settings.idleTimeout, settings.requestDeadline));
    // A quarter of the shortest limit between sweeps, so a connection is cut at most 25% late.
    const auto sweepPeriod = std::clamp<Clock::duration>(shortest / 4, std::chrono::milliseconds(20), std::chrono::seconds(1));
    m_nextSweep = m_now + sweepPeriod;
    m_nextReport = m_now + kRefusalReportInterval;
    std::vector<epoll_event> events(kEventsPerWait);
    while (!m_shared.stopping.load()) {
        int ready = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), timeoutMs());
        m_now = Clock::now();
        // A failed wait, such as one interrupted by a signal, gives -1 and skips this loop.
        // Handling an event can destroy that event's own connection but no other older one, so the
        // pointers later in the batch stay valid.
        for (int i = 0; i < ready; ++i) {
            void* tag = events[static_cast<size_t>(i)].data.ptr;
            if (tag == &kWakeTag) {
                uint64_t count = 0;
                // Reading sets the counter back to zero; otherwise the descriptor would stay
                // readable and the loop would spin.
                [[maybe_unused]] ssize_t n = ::read(m_wakeFd, &count, sizeof count);
                takeInbox();
            } else if (tag == &kListenTag) {
                acceptAll();
            } else {
                auto* connection = static_cast<Connection*>(tag);
                connection->onEvents(events[static_cast<size_t>(i)].events);
                closeFinished(connection);
            }
        }
        fireWakes();
        if (m_now >= m_nextSweep) {
            sweep();
            m_nextSweep = m_now + sweepPeriod;
        }
        if (!m_listening && m_now >= m_listenPausedUntil) {
            epoll_event listen{};
            listen.events = EPOLLIN | EPOLLEXCLUSIVE;
            listen.data.ptr = &kListenTag;
            m_listening = ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listenFd, &listen) == 0;
        }
        if (m_now >= m_nextReport) {
            // One loop tells of the refusals all of them made.
            if (m_index == 0)
                reportRefusals();
            m_nextReport = m_now + kRefusalReportInterval;
        }
        flushLog();
    }
    // Stopping: every connection ends here, paced and half-sent ones too.
    m_connections.clear();
    takeInbox();
    m_connections.clear();
    if (m_index == 0)
        reportRefusals();
    flushLog();
}

// Measures from the clock rather than m_now, because handling the turn took time. With 0.3 ms left
// it waits 1 ms; rounding down would give 0 and spin until the moment came.
int EventLoop::timeoutMs() const
{
    auto next = std::min(m_nextSweep, m_nextReport);
    if (!m_wakes.empty())
        next = std::min(next, m_wakes.top().first);
    if (!m_listening)
        next = std::min(next, m_listenPausedUntil);
    const auto wait = next - Clock::now();
    if (wait <= Clock::duration::zero())
        return 0;
    // Rounded up, so that a wake-up is never early.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

void EventLoop::acceptAll()
{
    // Clients left after 64 tries are not lost: the listener is level-triggered and reports them
    // again at the next wait.
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listenFd, nullptr);
                // The listener is out of the set now, and run() adds it back once the pause is
                // over. Removing and adding is needed because epoll does not allow an exclusive
                // entry to be modified.
                m_listening = false;
                m_listenPausedUntil = m_now + kAcceptPause;
            }
            return;
        }
        admit(fd, peerOf(address));
    }
}

void EventLoop::admit(int fd, const std::string& peer)
{
    // The place is taken first and checked after, so two loops cannot both get the last one. With
    // a limit of 100, the caller that sees 99 gets in and the one that sees 100 gives its place
    // back.
    bool overLimit = m_shared.open.fetch_add(1) >= m_shared.settings.maxConnections;
    if (overLimit) {
        m_shared.open.fetch_sub(1);
        m_shared.refusedLimit.fetch_add(1);
    } else if (!m_shared.addresses.tryAdd(peer)) {
        m_shared.open.fetch_sub(1);
        m_shared.refusedPerAddress.fetch_add(1);
        overLimit = true;
    }
    if (overLimit) {
        if (m_shared.refusing.fetch_add(1) >= kMaxRefusing) {
            m_shared.refusing.fetch_sub(1);
            ::close(fd);
            return;
        }
        add(fd, peer, true);
        return;
    }
    const unsigned loops = static_cast<unsigned>(m_shared.loops.size());
    // With 4 loops the turns go 0, 1, 2, 3, 0, whichever loop accepted the client.
    EventLoop* target = m_shared.loops[m_shared.nextLoop.fetch_add(1) % loops];
    if (target == this)
        add(fd, peer, false);
    else
        target->adopt(fd, peer);
}

void EventLoop::add(int fd, std::string peer, bool refused)
{
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const uint64_t id = m_nextId++;
    auto connection = std::make_unique<Connection>(*this, id, fd, std::move(peer),
                                                   refused ? Connection::Kind::Refused : Connection::Kind::Admitted);
    Connection* raw = connection.get();
    epoll_event event{};
    // Registered with no events before start(), whose first watch() can only modify an existing
    // entry.
    event.events = 0;
    event.data.ptr = raw;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0)
        return;   // the connection closes as it goes
    // Stored before start() because an answer may finish at once, and closeFinished() finds the
    // connection through the map.
    m_connections.emplace(id, std::move(connection));
    raw->start();
    closeFinished(raw);
}

void EventLoop::takeInbox()
{
    std::vector<std::pair<int, std::string>> arrived;
    {
        std::lock_guard lock(m_inboxMutex);
        // The lock covers just the swap, so other loops are not held up while add() starts
        // connections and writes to sockets.
        arrived.swap(m_inbox);
    }
    for (auto& [fd, peer] : arrived) {
        if (m_shared.stopping.load()) {
            ::close(fd);
            m_shared.addresses.remove(peer);
            m_shared.open.fetch_sub(1);
            continue;
        }
        add(fd, std::move(peer), false);
    }
}

void EventLoop::fireWakes()
{
    while (!m_wakes.empty() && m_wakes.top().first <= m_now) {
        const uint64_t id = m_wakes.top().second;
        // Removed before onWake(), which may queue a new wake-up for the same connection.
        m_wakes.pop();
        if (auto it = m_connections.find(id); it != m_connections.end()) {
            Connection* connection = it->second.get();
            connection->onWake();
            closeFinished(connection);
        }
    }
}

void EventLoop::sweep()
{
    // Gathered first and erased afterwards, since erasing inside the loop would invalidate its
    // iterator.
    std::vector<uint64_t> finished;
    for (auto& [id, connection] : m_connections) {
        connection->sweep(m_now);
        if (connection->finished())
            finished.push_back(id);
    }
    for (uint64_t id : finished)
        m_connections.erase(id);
    if (m_deadlineCuts) {
        log("closed " + std::to_string(m_deadlineCuts) + " connection(s) whose request took over "
            + std::to_string(m_shared.settings.requestDeadline) + " s to arrive");
        m_deadlineCuts = 0;
    }
}

void EventLoop::reportRefusals()
{
    // Read and zeroed in one step, so a refusal counted meanwhile by another loop goes into the
    // next report.
    const unsigned perAddress = m_shared.refusedPerAddress.exchange(0);
    const unsigned limit = m_shared.refusedLimit.exchange(0);
    if (perAddress)
        log("refused " + std::to_string(perAddress) + " connection(s) over the per-address cap of "
            + std::to_string(m_shared.settings.perAddress) + " with 503");
    if (limit)
        log("refused " + std::to_string(limit) + " connection(s) over the connection limit of "
            + std::to_string(m_shared.settings.maxConnections) + " with 503");
}

// Destroys the connection if it has ended, so callers must not use the pointer afterwards.
void EventLoop::closeFinished(Connection* connection)
{
    if (connection->finished())
        m_connections.erase(connection->id());
}

} // namespace lumetta::server::http
