#include "StandInServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include <microhttpd.h>

namespace lumetta::networks {

namespace {

constexpr std::size_t kMaxBody = 64 * 1024;

struct Pending {
    std::string body;
    bool tooLong = false;
};

// Returning MHD_YES keeps the iteration going. A repeated key keeps the last value reported.
MHD_Result collect(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* map = static_cast<std::map<std::string, std::string>*>(cls);
    if (key) (*map)[key] = value ? value : "";
    return MHD_YES;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* map = static_cast<std::map<std::string, std::string>*>(cls);
    if (!key) return MHD_YES;
    std::string name = key;
    // Header names ignore case in HTTP, but Request::header looks up an exact lower-case key.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    (*map)[name] = value ? value : "";
    return MHD_YES;
}

MHD_Result reply(MHD_Connection* connection, const Answer& answer) {
    // The library sends after this function has returned, when the answer may be gone, so it must
    // copy the body.
    MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                                              MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", answer.contentType.c_str());
    for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    // Gives up this function's own reference; a queued response is kept by the library until it is
    // sent.
    MHD_destroy_response(response);
    return result;
}

MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char* upload, size_t* uploadSize, void** state) {
    // The first call brings the headers alone. The Pending stored here marks the later calls as
    // belonging to the same request.
    if (!*state) {
        *state = new Pending;
        return MHD_YES;
    }
    auto* pending = static_cast<Pending*>(*state);
    if (*uploadSize) {
        // A body of exactly 65536 bytes passes. Once set, tooLong stays, so a smaller piece that
        // still fits cannot turn a body with a gap into a valid one.
        if (pending->body.size() + *uploadSize > kMaxBody) pending->tooLong = true;
        else pending->body.append(upload, *uploadSize);
        *uploadSize = 0;
        // The size was set to 0 to tell the library that the piece is consumed.
        return MHD_YES;
    }
    if (pending->tooLong) return reply(connection, {.status = 413, .body = "{\"error\":\"body too long\"}"});

    Request request;
    request.method = method ? method : "";
    request.path = url ? url : "";
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collect, &request.query);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader, &request.headers);
    request.body = pending->body;
    // A prefix test, so that a "; charset=utf-8" after the type is accepted. Other bodies, such as
    // the push JSON, are passed on in request.body alone.
    if (request.header("content-type").rfind("application/x-www-form-urlencoded", 0) == 0)
        request.form = parseForm(pending->body);
    return reply(connection, static_cast<NetworksStandIn*>(cls)->handle(request));
}

// Also runs for requests that broke off early; deleting a null state does nothing.
void onCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    delete static_cast<Pending*>(*state);
    *state = nullptr;
}

} // namespace

// Stops a running daemon first, so a second start replaces it rather than leaking it.
std::optional<int> StandInServer::start(const std::string& bindAddress, int port) {
    stop();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Takes a numeric IPv4 address; a name such as "localhost" gives no port.
    if (inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1) return std::nullopt;
    m_daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG, static_cast<uint16_t>(port), nullptr,
                                nullptr, &onRequest, &m_standIn, MHD_OPTION_SOCK_ADDR, &address,
                                MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, nullptr, MHD_OPTION_END);
    if (!m_daemon) return std::nullopt;
    // For port 0 the system chose the number, so the daemon has to be asked for it.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? std::optional<int>(info->port) : std::optional<int>(port);
}

void StandInServer::stop() {
    if (m_daemon) MHD_stop_daemon(m_daemon);
    // Clearing the pointer lets the destructor call stop again after an explicit stop.
    m_daemon = nullptr;
}

} // namespace lumetta::networks
