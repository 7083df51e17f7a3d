#include "LumettaServer.h"

#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "AnalyticsStore.h"
#include "ByteRange.h"
#include "ContentStore.h"
#include "Database.h"
#include "DeviceTable.h"

namespace lumetta::server {

namespace {

using Clock = std::chrono::steady_clock;

// Set when routing starts, read by the logger: httplib runs both on the connection's thread.
thread_local Clock::time_point t_requestStart{};

constexpr const char* kJson = "application/json";
constexpr size_t kFastChunk = 1024 * 1024;

void answerJson(httplib::Response& res, int status, const nlohmann::json& body)
{
    res.status = status;
    res.set_content(body.dump(), kJson);
}

void answerError(httplib::Response& res, int status, const std::string& message)
{
    answerJson(res, status, {{"error", message}});
}

// Paths go to the log as typed, but without control characters that could forge lines.
std::string printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    return out;
}

struct OpenFile {
    int fd = -1;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

LumettaServer::LumettaServer(ServerSettings settings, std::ostream& log)
    : m_settings(std::move(settings))
    , m_log(log)
    , m_http(std::make_unique<httplib::Server>())
    , m_content(std::make_unique<ContentStore>(m_settings.contentDir))
    , m_db(std::make_unique<Database>())
    , m_stopping(std::make_shared<std::atomic<bool>>(false))
{
}

LumettaServer::~LumettaServer() = default;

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
    installRoutes();
    if (m_settings.port == 0) {
        m_port = m_http->bind_to_any_port(m_settings.bind);
        if (m_port <= 0) {
            if (error)
                *error = "cannot bind " + m_settings.bind;
            return false;
        }
    } else {
        if (!m_http->bind_to_port(m_settings.bind, m_settings.port)) {
            if (error)
                *error = "cannot bind " + m_settings.bind + ":" + std::to_string(m_settings.port);
            return false;
        }
        m_port = m_settings.port;
    }
    if (!m_content->catalogue())
        logLine("warning: no catalogue.json in " + m_settings.contentDir);
    logLine("lumetta-server on http://" + m_settings.bind + ":" + std::to_string(m_port) + "/ content "
            + m_settings.contentDir + ", db " + m_settings.dbPath + ", app key " + describeSecret(m_settings.appKey)
            + (m_settings.rate ? ", video rate " + std::to_string(m_settings.rate) + " B/s" : ""));
    return true;
}

bool LumettaServer::serve() { return m_http->listen_after_bind(); }

void LumettaServer::stop()
{
    m_stopping->store(true);
    m_http->stop();
}

void LumettaServer::serveFile(const httplib::Request& req, httplib::Response& res, const std::string& path,
                              const std::string& contentType, uint64_t rate)
{
    auto file = std::make_shared<OpenFile>();
    file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        answerError(res, 404, "not found");
        return;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    RangeAnswer range{RangeKind::Whole, 0, size};
    if (req.has_header("Range"))
        range = resolveRange(req.get_header_value("Range"), size);
    res.set_header("Accept-Ranges", "bytes");
    if (range.kind == RangeKind::Unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", contentRangeField(range, size));
        return;
    }
    res.status = range.kind == RangeKind::Partial ? 206 : 200;
    if (range.kind == RangeKind::Partial)
        res.set_header("Content-Range", contentRangeField(range, size));

    // Throttled answers go out in about ten pieces a second, each sent when the rate allows it.
    const size_t chunk = rate ? std::max<size_t>(1024, std::min<uint64_t>(kFastChunk, rate / 10)) : kFastChunk;
    auto buffer = std::make_shared<std::vector<char>>(chunk);
    auto started = std::make_shared<Clock::time_point>(Clock::now());
    auto stopping = m_stopping;
    const uint64_t first = range.first;
    res.set_content_provider(
        static_cast<size_t>(range.length), contentType,
        [file, buffer, started, stopping, first, rate](size_t offset, size_t length, httplib::DataSink& sink) {
            if (rate) {
                auto due = *started
                    + std::chrono::microseconds(static_cast<int64_t>(offset * 1'000'000.0 / static_cast<double>(rate)));
                while (Clock::now() < due) {
                    if (stopping->load())
                        return false;
                    std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(50)));
                }
            }
            size_t want = std::min(length, buffer->size());
            ssize_t got = ::pread(file->fd, buffer->data(), want, static_cast<off_t>(first + offset));
            if (got <= 0)
                return false;
            return sink.write(buffer->data(), static_cast<size_t>(got));
        });
}

void LumettaServer::installRoutes()
{
    auto& http = *m_http;
    http.set_payload_max_length(kMaxRequestBody);
    http.set_tcp_nodelay(true);

    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        t_requestStart = Clock::now();
        // Ranges are answered by serveFile alone; httplib's own slicing would trust
        // out-of-bounds ranges, so it gets none. The Range header itself stays readable.
        const_cast<httplib::Request&>(req).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });

    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty() || res.content_provider_ || res.status == 416)
            return httplib::Server::HandlerResponse::Unhandled;
        std::string message = res.status == 404 ? "not found"
            : res.status == 413                 ? "request body too large"
            : res.status == 405                 ? "method not allowed"
                                                : "error";
        answerError(res, res.status, message);
        return httplib::Server::HandlerResponse::Handled;
    }));

    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        long long ms = 0;
        if (t_requestStart != Clock::time_point{})
            ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t_requestStart).count();
        t_requestStart = {};
        size_t bytes = res.content_provider_ ? res.content_length_ : res.body.size();
        logLine(req.method + " " + printable(req.path) + " " + std::to_string(res.status) + " " + std::to_string(bytes)
                + " " + std::to_string(ms) + "ms");
    });

    auto serveText = [](httplib::Response& res, const std::optional<std::string>& text, const char* type) {
        if (!text) {
            answerError(res, 404, "not found");
            return;
        }
        res.status = 200;
        res.set_content(*text, type);
    };

    http.Get("/lumetta/", [this, serveText](const httplib::Request&, httplib::Response& res) {
        serveText(res, m_content->catalogue(), kJson);
    });

    http.Get(R"(/lumetta/([^/]+)/(thumbnail|screenshot))", [this](const httplib::Request& req, httplib::Response& res) {
        auto which = req.matches[2] == "thumbnail" ? EpisodeFile::Thumbnail : EpisodeFile::Screenshot;
        auto path = m_content->episodeFile(req.matches[1], which);
        if (!path)
            return answerError(res, 404, "not found");
        serveFile(req, res, path->string(), "image/png", 0);
    });

    http.Get(R"(/lumetta/([^/]+)/video/)", [this](const httplib::Request& req, httplib::Response& res) {
        auto path = m_content->episodeFile(req.matches[1], EpisodeFile::Video);
        if (!path)
            return answerError(res, 404, "not found");
        serveFile(req, res, path->string(), "video/mp4", m_settings.rate);
    });

    http.Get("/admob/lumettaandroid", [this](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content(m_settings.admobUnit, "text/plain");
    });

    http.Get("/ads/android/lumetta/", [this, serveText](const httplib::Request&, httplib::Response& res) {
        serveText(res, m_content->ads(), kJson);
    });

    http.Get("/moregames", [this, serveText](const httplib::Request&, httplib::Response& res) {
        serveText(res, m_content->moregames(), kJson);
    });

    http.Get(R"(/moregames/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        auto path = m_content->moregamesPicture(req.matches[1]);
        if (!path)
            return answerError(res, 404, "not found");
        serveFile(req, res, path->string(), "image/png", 0);
    });

    http.Get(R"(/probe(/.*)?)", [](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content("ok", "text/plain");
    });

    http.Post("/analytics/", [this](const httplib::Request& req, httplib::Response& res) {
        std::string problem;
        auto post = parseAnalyticsPost(req.body, &problem);
        if (!post)
            return answerError(res, 400, problem);
        if (!m_analytics->add(*post))
            return answerError(res, 500, "could not store the counts");
        answerJson(res, 200, {{"status", "ok"}, {"rows", post->counts.size()}});
    });

    http.Post("/tables/devices_android", [this](const httplib::Request& req, httplib::Response& res) {
        if (!constantTimeEquals(req.get_header_value("X-ZUMO-APPLICATION"), m_settings.appKey))
            return answerError(res, 401, "unauthorized");
        std::string problem;
        auto record = parseDeviceRecord(req.body, &problem);
        if (!record)
            return answerError(res, 400, problem);
        auto stored = m_devices->upsert(*record);
        if (!stored)
            return answerError(res, 500, "could not store the device");
        answerJson(res, 201,
                   {{"id", stored->id},
                    {"identifier", stored->identifier},
                    {"language", stored->language},
                    {"device", stored->device},
                    {"version", stored->version}});
    });
}

} // namespace lumetta::server
