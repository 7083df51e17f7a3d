#include "LumettaServer.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <microhttpd.h>
#include <nlohmann/json.hpp>

#include "AnalyticsStore.h"
#include "ByteRange.h"
#include "ContentStore.h"
#include "Database.h"
#include "DeviceTable.h"
#include "JsonBody.h"
#include "ListenSocket.h"
#include "Pacer.h"
#include "RequestDeadlines.h"
#include "Router.h"

namespace lumetta::server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kJson = "application/json";
// A connection's header, request line and answer head live in this much memory.
constexpr size_t kConnectionMemory = 32 * 1024;
// How much of a refused body is read and dropped so that its client can still read the answer;
// past it the connection is closed.
constexpr uint64_t kDrainAllowance = 1024 * 1024;

// Paths go to the log as typed, but without control characters that could forge lines.
std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    return out;
}

std::string errorBody(const std::string& message) { return nlohmann::json{{"error", message}}.dump(); }

std::optional<uint64_t> contentLength(MHD_Connection* connection)
{
    const char* text = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (!text || !*text)
        return std::nullopt;
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || value > (UINT64_MAX - 9) / 10)
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    return value;
}

std::string header(MHD_Connection* connection, const char* name)
{
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

} // namespace

// One request from its header to its answer's end: what the log line needs and the body so far.
struct RequestState {
    Clock::time_point started = Clock::now();
    std::string method;
    std::string path;
    Route route;
    // A body on a GET is read within this and dropped with the request.
    size_t limit = kMaxRequestBody;
    std::string body;
    int status = 0;
    uint64_t bytes = 0;
    int refusal = 0;       // 413 or 503 once the body is refused
    uint64_t dropped = 0;  // bytes of a refused body read and dropped
};

namespace {

// A file answered at a rate: pieces of `chunk` bytes, piece k due k * chunk / rate seconds after
// the answer began; between pieces the connection is paused and the pacer wakes it.
struct ThrottledFile {
    int fd = -1;
    uint64_t first = 0;
    uint64_t length = 0;
    uint64_t rate = 1;
    uint64_t chunk = 1024;
    Clock::time_point started = Clock::now();
    MHD_Connection* connection = nullptr;
    Pacer* pacer = nullptr;
    const std::atomic<bool>* stopping = nullptr;

    ~ThrottledFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

constexpr uint64_t kFastChunk = 1024 * 1024;

ssize_t readThrottled(void* cls, uint64_t pos, char* buf, size_t max)
{
    auto* t = static_cast<ThrottledFile*>(cls);
    if (t->stopping->load() || pos >= t->length)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    const uint64_t piece = pos / t->chunk;
    const auto due = t->started
        + std::chrono::microseconds(static_cast<int64_t>(static_cast<double>(piece * t->chunk) * 1e6 / static_cast<double>(t->rate)));
    if (Clock::now() < due) {
        MHD_Connection* connection = t->connection;
        MHD_suspend_connection(connection);
        t->pacer->wakeAt(due, [connection] { MHD_resume_connection(connection); });
        return 0;
    }
    const uint64_t pieceEnd = std::min(t->length, (piece + 1) * t->chunk);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(max, pieceEnd - pos));
    ssize_t got = ::pread(t->fd, buf, want, static_cast<off_t>(t->first + pos));
    return got > 0 ? got : MHD_CONTENT_READER_END_WITH_ERROR;
}

void freeThrottled(void* cls) { delete static_cast<ThrottledFile*>(cls); }

} // namespace

struct LumettaServer::Glue {
    static MHD_Result answer(MHD_Connection* connection, RequestState& state, int status, MHD_Response* response,
                             uint64_t bytes)
    {
        if (!response)
            return MHD_NO;
        state.status = status;
        state.bytes = bytes;
        MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
        MHD_destroy_response(response);
        return queued;
    }

    static MHD_Result answerText(MHD_Connection* connection, RequestState& state, int status, const std::string& body,
                                 const char* type)
    {
        MHD_Response* response
            = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (response)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
        return answer(connection, state, status, response, body.size());
    }

    static MHD_Result answerJson(MHD_Connection* connection, RequestState& state, int status,
                                 const nlohmann::json& body)
    {
        return answerText(connection, state, status, body.dump(), kJson);
    }

    static MHD_Result answerError(MHD_Connection* connection, RequestState& state, int status,
                                  const std::string& message)
    {
        return answerText(connection, state, status, errorBody(message), kJson);
    }

    static MHD_Result serveFile(LumettaServer& server, MHD_Connection* connection, RequestState& state,
                                const std::string& path, const char* type, uint64_t rate)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            return answerError(connection, state, 404, "not found");
        }
        const uint64_t size = static_cast<uint64_t>(info.st_size);
        RangeAnswer range{RangeKind::Whole, 0, size};
        if (const char* field = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE))
            range = resolveRange(field, size);
        if (range.kind == RangeKind::Unsatisfiable) {
            ::close(fd);
            MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
            if (response) {
                MHD_add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
                MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, contentRangeField(range, size).c_str());
            }
            return answer(connection, state, 416, response, 0);
        }

        MHD_Response* response = nullptr;
        if (rate == 0) {
            // Sent by sendfile from the page cache; the library closes the descriptor.
            response = MHD_create_response_from_fd_at_offset64(range.length, fd, range.first);
            if (!response)
                ::close(fd);
        } else {
            auto* throttled = new ThrottledFile;
            throttled->fd = fd;
            throttled->first = range.first;
            throttled->length = range.length;
            throttled->rate = rate;
            // About ten pieces a second.
            throttled->chunk = std::max<uint64_t>(1024, std::min<uint64_t>(kFastChunk, rate / 10));
            throttled->connection = connection;
            throttled->pacer = server.m_pacer.get();
            throttled->stopping = &server.m_stopping;
            response = MHD_create_response_from_callback(range.length, static_cast<size_t>(std::min<uint64_t>(throttled->chunk, 64 * 1024)),
                                                         readThrottled, throttled, freeThrottled);
            if (!response)
                delete throttled;
        }
        if (!response)
            return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
        MHD_add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
        if (range.kind == RangeKind::Partial)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, contentRangeField(range, size).c_str());
        return answer(connection, state, range.kind == RangeKind::Partial ? 206 : 200, response, range.length);
    }

    static MHD_Result serveText(MHD_Connection* connection, RequestState& state, const std::optional<std::string>& text,
                                const char* type)
    {
        if (!text)
            return answerError(connection, state, 404, "not found");
        return answerText(connection, state, 200, *text, type);
    }

    static MHD_Result serveGet(LumettaServer& server, MHD_Connection* connection, RequestState& state)
    {
        const ContentStore& content = *server.m_content;
        const std::string& key = state.route.key;
        auto episodeFile = [&](EpisodeFile which, const char* type, uint64_t rate) {
            auto path = content.episodeFile(key, which);
            if (!path)
                return answerError(connection, state, 404, "not found");
            return serveFile(server, connection, state, path->string(), type, rate);
        };
        switch (state.route.endpoint) {
        case Endpoint::Catalogue:
            return serveText(connection, state, content.catalogue(), kJson);
        case Endpoint::Thumbnail:
            return episodeFile(EpisodeFile::Thumbnail, "image/png", 0);
        case Endpoint::Screenshot:
            return episodeFile(EpisodeFile::Screenshot, "image/png", 0);
        case Endpoint::Video:
            return episodeFile(EpisodeFile::Video, "video/mp4", server.m_settings.rate);
        case Endpoint::AdmobUnit:
            return answerText(connection, state, 200, server.m_settings.admobUnit, "text/plain");
        case Endpoint::Ads:
            return serveText(connection, state, content.ads(), kJson);
        case Endpoint::Moregames:
            return serveText(connection, state, content.moregames(), kJson);
        case Endpoint::MoregamesPicture: {
            auto path = content.moregamesPicture(key);
            if (!path)
                return answerError(connection, state, 404, "not found");
            return serveFile(server, connection, state, path->string(), "image/png", 0);
        }
        case Endpoint::Probe:
            return answerText(connection, state, 200, "ok", "text/plain");
        default:
            return answerError(connection, state, 404, "not found");
        }
    }

    static MHD_Result servePost(LumettaServer& server, MHD_Connection* connection, RequestState& state)
    {
        std::string problem;
        if (state.route.endpoint == Endpoint::Analytics) {
            auto post = parseAnalyticsPost(state.body, &problem);
            if (!post)
                return answerError(connection, state, 400, problem);
            std::string why;
            switch (server.m_analytics->add(*post, &why)) {
            case AnalyticsStore::Result::Failed:
                server.logLine("analytics: could not store a post: " + why);
                return answerError(connection, state, 500, "could not store the counts");
            case AnalyticsStore::Result::AlreadyStored:
                return answerJson(connection, state, 200,
                                  {{"status", "ok"}, {"rows", post->counts.size()}, {"duplicate", true}});
            case AnalyticsStore::Result::Stored:
                break;
            }
            return answerJson(connection, state, 200, {{"status", "ok"}, {"rows", post->counts.size()}});
        }
        auto record = parseDeviceRecord(state.body, &problem);
        if (!record)
            return answerError(connection, state, 400, problem);
        auto stored = server.m_devices->upsert(*record);
        if (!stored)
            return answerError(connection, state, 500, "could not store the device");
        return answerJson(connection, state, 201,
                          {{"id", stored->id},
                           {"identifier", stored->identifier},
                           {"language", stored->language},
                           {"device", stored->device},
                           {"version", stored->version}});
    }

    // The first look at a POST, before any of its body is read: refusals that need no body.
    static std::optional<MHD_Result> screenPost(LumettaServer& server, MHD_Connection* connection, RequestState& state)
    {
        if (state.route.endpoint == Endpoint::Devices
            && !constantTimeEquals(header(connection, "X-ZUMO-APPLICATION"), server.m_settings.appKey))
            return answerError(connection, state, 401, "unauthorized");
        if (state.route.endpoint == Endpoint::Analytics
            && !isJsonMediaType(header(connection, MHD_HTTP_HEADER_CONTENT_TYPE)))
            return answerError(connection, state, 415, "content type must be application/json");
        state.limit = state.route.endpoint == Endpoint::Analytics ? kMaxAnalyticsBody : kMaxRequestBody;
        // A body declared far too large is refused before it is read; one a little over its limit
        // is read and dropped (see onRequest) so that a client that reads only after sending
        // still gets its answer.
        if (auto length = contentLength(connection); length && *length > state.limit + kDrainAllowance)
            return answerError(connection, state, 413, "request body too large");
        return std::nullopt;
    }

    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                const char*, const char* uploadData, size_t* uploadSize, void** context)
    {
        auto& server = *static_cast<LumettaServer*>(cls);
        auto* state = static_cast<RequestState*>(*context);
        if (!state) {
            state = new RequestState;
            *context = state;
            state->method = method;
            state->path = url;
            state->route = routeRequest(state->method, state->path);
            if (state->route.endpoint == Endpoint::Analytics || state->route.endpoint == Endpoint::Devices) {
                if (auto refused = screenPost(server, connection, *state)) {
                    server.m_deadlines->answered(connection);
                    return *refused;
                }
            }
            // Answered on the next call, once the library holds the request as whole: an answer
            // queued now would count as early and close a connection that could be kept alive.
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            const size_t piece = *uploadSize;
            *uploadSize = 0;
            if (state->refusal) {
                // Over the limit: what follows is counted and dropped, never kept. A body that ends
                // soon after gets its answer; one that goes on loses its connection.
                state->dropped += piece;
                if (state->dropped > kDrainAllowance) {
                    server.logLine(state->method + " " + printable(state->path) + " " + std::to_string(state->refusal)
                                   + ": body went on past its limit, connection closed");
                    return MHD_NO;
                }
                return MHD_YES;
            }
            if (state->body.size() + piece > state->limit) {
                state->refusal = 413;
                state->dropped = piece;
            } else if (server.m_bufferedBodies.fetch_add(piece) + piece > kBodyBudget) {
                server.m_bufferedBodies.fetch_sub(piece);
                state->refusal = 503;
                state->dropped = piece;
            } else {
                state->body.append(uploadData, piece);
            }
            if (state->refusal) {
                server.m_bufferedBodies.fetch_sub(state->body.size());
                state->body.clear();
                state->body.shrink_to_fit();
            }
            return MHD_YES;
        }
        if (state->refusal) {
            server.m_deadlines->answered(connection);
            return answerError(connection, *state, state->refusal,
                               state->refusal == 413 ? "request body too large" : "busy");
        }
        server.m_deadlines->answered(connection);
        if (state->route.endpoint == Endpoint::Analytics || state->route.endpoint == Endpoint::Devices)
            return servePost(server, connection, *state);
        return serveGet(server, connection, *state);
    }

    static void onCompleted(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode)
    {
        auto& server = *static_cast<LumettaServer*>(cls);
        auto* state = static_cast<RequestState*>(*context);
        *context = nullptr;
        if (!state)
            return;
        server.m_bufferedBodies.fetch_sub(state->body.size());
        if (state->status != 0) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state->started).count();
            server.logLine(state->method + " " + printable(state->path) + " " + std::to_string(state->status) + " "
                           + std::to_string(state->bytes) + " " + std::to_string(ms) + "ms");
        }
        delete state;
        // A kept-alive connection now waits for its next request, under the same deadline.
        server.m_deadlines->await(connection, -1);
    }

    static void onConnection(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code)
    {
        auto& server = *static_cast<LumettaServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            server.m_deadlines->await(connection, info ? info->connect_fd : -1);
        } else {
            server.m_deadlines->forget(connection);
        }
    }
};

LumettaServer::LumettaServer(ServerSettings settings, std::ostream& log)
    : m_settings(std::move(settings))
    , m_log(log)
    , m_content(std::make_unique<ContentStore>(m_settings.contentDir, m_settings.maxCatalogueBytes))
    , m_db(std::make_unique<Database>())
{
}

LumettaServer::~LumettaServer() { stop(); }

void LumettaServer::logLine(const std::string& line)
{
    std::lock_guard lock(m_logMutex);
    m_log << line << std::endl;
}

bool LumettaServer::open(std::string* error)
{
    if (!m_db->open(m_settings.dbPath, error))
        return false;
    m_analytics = std::make_unique<AnalyticsStore>(*m_db);
    m_devices = std::make_unique<DeviceTable>(*m_db);
    m_listenFd = openListenSocket(m_settings.bind, m_settings.port, kListenBacklog, error);
    if (m_listenFd < 0)
        return false;
    m_port = boundPort(m_listenFd);
    m_pacer = std::make_unique<Pacer>();
    const unsigned deadline = m_settings.requestDeadline;
    m_deadlines = std::make_unique<RequestDeadlines>(std::chrono::seconds(deadline), [this, deadline](size_t cut) {
        logLine("closed " + std::to_string(cut) + " connection(s) whose request took over " + std::to_string(deadline)
                + " s to arrive");
    });

    m_daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_TURBO, 0, nullptr, nullptr, &Glue::onRequest, this,
        MHD_OPTION_LISTEN_SOCKET, m_listenFd,
        MHD_OPTION_THREAD_POOL_SIZE, std::max(1u, m_settings.threads),
        MHD_OPTION_CONNECTION_LIMIT, m_settings.maxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, m_settings.perAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, m_settings.idleTimeout,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
        MHD_OPTION_NOTIFY_COMPLETED, &Glue::onCompleted, this,
        MHD_OPTION_NOTIFY_CONNECTION, &Glue::onConnection, this,
        MHD_OPTION_END);
    if (!m_daemon) {
        ::close(m_listenFd);
        m_listenFd = -1;
        if (error)
            *error = "cannot start the HTTP server on " + m_settings.bind + ":" + std::to_string(m_port);
        return false;
    }
    {
        std::lock_guard lock(m_stateMutex);
        m_serving = true;
    }
    // Also computes the videos' digests once, before the first app asks.
    m_content->setLog([this](const std::string& line) { logLine(line); });
    if (!m_content->catalogue())
        logLine("warning: no catalogue.json in " + m_settings.contentDir);
    logLine("lumetta-server on http://" + m_settings.bind + ":" + std::to_string(m_port) + "/ content "
            + m_settings.contentDir + ", db " + m_settings.dbPath + ", app key " + describeSecret(m_settings.appKey)
            + (m_settings.rate ? ", video rate " + std::to_string(m_settings.rate) + " B/s" : ""));
    return true;
}

bool LumettaServer::serve()
{
    std::unique_lock lock(m_stateMutex);
    if (!m_serving)
        return false;
    m_stopped.wait(lock, [this] { return !m_serving; });
    return true;
}

void LumettaServer::stop()
{
    {
        std::lock_guard lock(m_stateMutex);
        if (!m_daemon)
            return;
    }
    // In this order: no answer pauses again once stopping is set, the pacer wakes every paused
    // one, and only then may the library stop (it must not stop with paused connections).
    m_stopping.store(true);
    m_pacer->stop();
    // No MHD_quiesce_daemon first: with a thread pool in epoll mode it takes the listening socket
    // out of each worker's epoll set from this thread, and a worker that has just done the same
    // itself (at its connection limit) makes that fail, which the library answers by aborting.
    // Stopping outright closes the listening socket too.
    MHD_stop_daemon(m_daemon);
    m_listenFd = -1;
    m_deadlines.reset();
    {
        std::lock_guard lock(m_stateMutex);
        m_daemon = nullptr;
        m_serving = false;
    }
    m_stopped.notify_all();
}

} // namespace lumetta::server
