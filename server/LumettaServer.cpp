/*
 * Ties the HTTP server, the content directory and the storage together and answers each request by
 * its route. open() creates the storage first, then the HTTP server with two callbacks: screen
 * judges a request by its head, and handle produces the answer. GET routes lead to files, the
 * composed catalogue or short fixed texts; POST routes parse the body and pass it to the storage.
 * m_serving, guarded by m_stateMutex, links open, serve and stop, while m_logMutex guards the log
 * stream.
 */
#include "LumettaServer.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "ContentStore.h"
#include "FileAnswer.h"
#include "HttpDate.h"
#include "HttpServer.h"
#include "JsonBody.h"
#include "Router.h"
#include "SmallFileCache.h"
#include "storage/DatabaseUrl.h"
#include "storage/OpenStorage.h"

namespace lumetta::server {

using namespace http;

namespace {

constexpr const char* kJson = "application/json";

HttpResponse json(int status, const nlohmann::json& body) { return HttpResponse::text(status, body.dump(), kJson); }

HttpResponse withAllow(HttpResponse response, Endpoint endpoint)
{
    response.headers.emplace_back("Allow", allowedMethods(endpoint));
    return response;
}

HttpServerSettings httpSettings(const ServerSettings& s)
{
    HttpServerSettings http;
    http.bind = s.bind;
    http.port = s.port;
    http.threads = s.threads;
    http.maxConnections = s.maxConnections;
    http.perAddress = s.perAddress;
    http.idleTimeout = s.idleTimeout;
    http.requestDeadline = s.requestDeadline;
    // Filled by position, so the order must follow the members of head: target, header bytes,
    // header count.
    http.head = {s.maxTarget, s.maxHeaderBytes, s.maxHeaders};
    http.bodyBudget = kBodyBudget;
    return http;
}

} // namespace

// The shift turns megabytes into bytes, 8 into 8388608, and the cast comes first so that it is
// done in size_t. m_content and m_cache read m_settings, so that member has to be initialised
// before them.
LumettaServer::LumettaServer(ServerSettings settings, std::ostream& log)
    : m_settings(std::move(settings))
    , m_log(log)
    , m_content(std::make_unique<ContentStore>(m_settings.contentDir, m_settings.maxCatalogueBytes))
    , m_cache(std::make_unique<SmallFileCache>(static_cast<size_t>(m_settings.cacheMb) << 20))
{
}

// Stops the HTTP server while the members its callbacks use still exist; does nothing if open
// never succeeded or stop already ran.
LumettaServer::~LumettaServer() { stop(); }

void LumettaServer::logLine(const std::string& line)
{
    // The HTTP server's log callback takes the same mutex, so lines from different threads do not
    // mix.
    std::lock_guard lock(m_logMutex);
    m_log << line << std::endl;
}

BodyPlan LumettaServer::screen(const HttpRequest& head) const
{
    // Refusals that need no body come before any of it is read.
    const Route route = routePath(head.path);
    BodyPlan plan;
    // Requests other than an allowed method on the two posting endpoints keep the default plan,
    // and handle answers them, with 404 or 405 where due.
    if (!methodAllowed(route.endpoint, head.method) || (route.endpoint != Endpoint::Analytics && route.endpoint != Endpoint::Devices))
        return plan;
    // servePost does not repeat the key check or the content type check, so both depend on screen
    // running before handle. A missing header is compared as an empty string, which
    // constantTimeEquals always refuses.
    if (route.endpoint == Endpoint::Devices
        && !constantTimeEquals(head.header("X-ZUMO-APPLICATION").value_or(""), m_settings.appKey))
        plan.refusal = HttpResponse::error(401, "unauthorized");
    else if (route.endpoint == Endpoint::Analytics && !isJsonMediaType(head.header("Content-Type").value_or("")))
        plan.refusal = HttpResponse::error(415, "content type must be application/json");
    plan.limit = route.endpoint == Endpoint::Analytics ? kMaxAnalyticsBody : kMaxRequestBody;
    return plan;
}

HttpResponse LumettaServer::handle(const HttpRequest& request)
{
    const Route route = routePath(request.path);
    // "*" asks about the server as a whole and not about a path, so it is answered before the
    // route can turn it into a 404.
    if (request.method == "OPTIONS" && request.path == "*") {
        HttpResponse options;
        options.status = 204;
        options.headers.emplace_back("Allow", "GET, HEAD, POST, OPTIONS");
        return options;
    }
    // Tested before OPTIONS and the method, so an unknown path gets 404 whatever the method, and
    // the answers below can name the endpoint's methods in Allow.
    if (route.endpoint == Endpoint::NotFound)
        return HttpResponse::error(404, "not found");
    if (request.method == "OPTIONS") {
        HttpResponse options;
        options.status = 204;
        return withAllow(std::move(options), route.endpoint);
    }
    if (!methodAllowed(route.endpoint, request.method))
        return withAllow(HttpResponse::error(405, "method not allowed"), route.endpoint);
    if (request.method == "POST")
        return servePost(request, route);
    // Whatever methodAllowed lets through other than POST ends up here.
    return serveGet(request, route);
}

HttpResponse LumettaServer::serveFile(const HttpRequest& request, const std::optional<std::filesystem::path>& path,
                                      const char* type, uint64_t rate)
{
    // An empty path means the key was refused. Whether the file exists is left to fileAnswer.
    if (!path)
        return HttpResponse::error(404, "not found");
    return fileAnswer(request, path->string(), {.type = type, .rate = rate, .cache = m_cache.get()});
}

// catalogue.json as it stands, when it is the answer (the studio's catalogues are), so that its
// validators are the file's, as behind nginx; otherwise the composed answer under an entity tag
// of its content.
HttpResponse LumettaServer::serveCatalogue(const HttpRequest& request)
{
    auto served = m_content->catalogueServed();
    if (!served)
        return HttpResponse::error(404, "not found");
    if (served->asStored)
        return serveFile(request, m_content->listPath(ContentStore::kCatalogue), kJson, 0);
    char tag[48];
    // The tag joins the hash, padded to 16 hex digits, and the size in hex: hash 0x1f with 4096
    // bytes gives "c000000000000001f-1000", quotes included. With a 64-bit size it takes at most
    // 36 characters and the terminator, which fits the 48.
    std::snprintf(tag, sizeof tag, "\"c%016llx-%zx\"", static_cast<unsigned long long>(served->hash),
                  served->text->size());
    Validators validators{tag, formatHttpDate(served->modified), served->modified};
    return memoryAnswer(request, served->text, validators, kJson);
}

HttpResponse LumettaServer::serveGet(const HttpRequest& request, const Route& route)
{
    const ContentStore& content = *m_content;
    const std::string& key = route.key;
    // The path methods are used here, not episodeFile or moregamesPicture, so the file is not
    // examined twice. Video alone passes the configured rate; the other files pass 0.
    switch (route.endpoint) {
    case Endpoint::Catalogue:
        return serveCatalogue(request);
    case Endpoint::Thumbnail:
        return serveFile(request, content.episodePath(key, EpisodeFile::Thumbnail), "image/png", 0);
    case Endpoint::Screenshot:
        return serveFile(request, content.episodePath(key, EpisodeFile::Screenshot), "image/png", 0);
    case Endpoint::Video:
        return serveFile(request, content.episodePath(key, EpisodeFile::Video), "video/mp4", m_settings.rate);
    case Endpoint::AdmobUnit:
        return HttpResponse::text(200, m_settings.admobUnit, "text/plain");
    case Endpoint::Ads:
        return serveFile(request, content.listPath(ContentStore::kAds), kJson, 0);
    case Endpoint::Moregames:
        return serveFile(request, content.listPath(ContentStore::kMoregames), kJson, 0);
    case Endpoint::MoregamesPicture:
        return serveFile(request, content.moregamesPicturePath(key), "image/png", 0);
    case Endpoint::Probe:
        return HttpResponse::text(200, "ok", "text/plain");
    // Reached by endpoints that have nothing to fetch, such as the two that take posts.
    default:
        return HttpResponse::error(404, "not found");
    }
}

namespace {

// 500 when the database refused, 503 while it cannot be reached: never a 2xx for what was not
// committed.
template <class T>
HttpResponse storageFailure(const Answer<T>& stored, const char* refusal)
{
    // Outcomes other than Unavailable count as a refusal and get the caller's own text.
    if (stored.outcome == Outcome::Unavailable)
        return HttpResponse::error(503, "the database is not reachable; try again later");
    return HttpResponse::error(500, refusal);
}

} // namespace

HttpResponse LumettaServer::servePost(const HttpRequest& request, const Route& route)
{
    std::string problem;
    // This branch returns on every path, and everything after it is taken to be a device. A new
    // POST endpoint needs its own branch before that point.
    if (route.endpoint == Endpoint::Analytics) {
        auto post = parseAnalyticsPost(request.body, &problem);
        if (!post)
            return HttpResponse::error(400, problem);
        auto stored = m_storage->addAnalytics(*post);
        if (!stored.ok()) {
            logLine("analytics: could not store a post: " + stored.why);
            return storageFailure(stored, "could not store the counts");
        }
        // rows is the number of counts in the post itself, also when the storage reports a
        // duplicate; a duplicate still gets 200.
        nlohmann::json reply = {{"status", "ok"}, {"rows", post->counts.size()}};
        if (stored.value.duplicate)
            reply["duplicate"] = true;
        return json(200, reply);
    }
    auto record = parseDeviceRecord(request.body, &problem);
    if (!record)
        return HttpResponse::error(400, problem);
    auto stored = m_storage->upsertDevice(*record);
    if (!stored.ok()) {
        logLine("devices: could not store a device: " + stored.why);
        return storageFailure(stored, "could not store the device");
    }
    // Built from the stored row, not the request, so it carries the id. The status is 201 whether
    // the device is new or updated.
    return json(201, {{"id", stored.value.id},
                      {"identifier", stored.value.identifier},
                      {"language", stored.value.language},
                      {"device", stored.value.device},
                      {"version", stored.value.version}});
}

bool LumettaServer::open(std::string* error)
{
    // Comes before the HTTP server because requests can arrive as soon as that opens, and
    // servePost uses m_storage without testing it.
    m_storage = openStorage(m_settings, [this](const std::string& line) { logLine(line); }, error);
    if (!m_storage)
        return false;
    // The callbacks capture this, so the object must stay at its address and outlive the HTTP
    // server's work.
    HttpService service{
        .screen = [this](const HttpRequest& head) { return screen(head); },
        .handle = [this](const HttpRequest& request) { return handle(request); },
    };
    m_http = std::make_unique<HttpServer>(httpSettings(m_settings), std::move(service), [this](std::string_view lines) {
        std::lock_guard lock(m_logMutex);
        // No newline is added, unlike in logLine: the text has to bring its own.
        m_log << lines << std::flush;
    });
    if (!m_http->open(error)) {
        m_http.reset();
        return false;
    }
    m_port = m_http->port();
    {
        std::lock_guard lock(m_stateMutex);
        // Set only after m_http has opened, so stop() can use m_http without a null check whenever
        // m_serving is true.
        m_serving = true;
    }
    // Also computes the videos' digests once, before the first app asks.
    m_content->setLog([this](const std::string& line) { logLine(line); });
    // The log is set first so that problems found by this call are reported. A missing catalogue
    // is only a warning, and open still succeeds.
    if (!m_content->catalogue())
        logLine("warning: no catalogue.json in " + m_settings.contentDir);
    // Shows the port reported by the HTTP server, and passes the database path and app key through
    // describe functions instead of printing them raw.
    logLine("lumetta-server on http://" + m_settings.bind + ":" + std::to_string(m_port) + "/ content "
            + m_settings.contentDir + ", db " + describeDatabase(m_settings.dbPath) + ", app key " + describeSecret(m_settings.appKey)
            + (m_settings.rate ? ", video rate " + std::to_string(m_settings.rate) + " B/s" : ""));
    return true;
}

// Blocks the caller until stop() has finished with the HTTP server. Returns false at once if the
// server is not running, whether open failed or stop came first.
bool LumettaServer::serve()
{
    std::unique_lock lock(m_stateMutex);
    if (!m_serving)
        return false;
    // The wait releases the mutex, which lets stop() take it; the predicate ignores spurious
    // wakeups.
    m_stopped.wait(lock, [this] { return !m_serving; });
    return true;
}

void LumettaServer::stop()
{
    {
        std::lock_guard lock(m_stateMutex);
        if (!m_serving)
            return;
    }
    // Runs without the mutex, so other threads can still enter serve() or wait there meanwhile.
    // m_serving turns false only afterwards, so a waiting serve() does not return while the HTTP
    // server is still stopping.
    m_http->stop();
    {
        std::lock_guard lock(m_stateMutex);
        m_serving = false;
    }
    m_stopped.notify_all();
}

} // namespace lumetta::server
