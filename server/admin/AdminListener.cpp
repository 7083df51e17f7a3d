#include "AdminListener.h"

#include <cctype>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <microhttpd.h>

#include "ListenSocket.h"

namespace lumetta::server::admin {

namespace {

constexpr unsigned kConnections = 32;
constexpr unsigned kPerAddress = 16;
constexpr unsigned kIdleSeconds = 30;
constexpr int kBacklog = 64;

struct Pending {
    AdminRequest request;
    bool tooLarge = false;
};

std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text.substr(0, 200))
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    return out;
}

MHD_Result collect(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* into = static_cast<std::map<std::string, std::string>*>(cls);
    if (key)
        into->emplace(lower(key), value ? value : "");
    return MHD_YES;
}

MHD_Result collectQuery(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* into = static_cast<std::map<std::string, std::string>*>(cls);
    if (key)
        into->emplace(key, value ? value : "");
    return MHD_YES;
}

std::string peerOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return "?";
    char text[INET6_ADDRSTRLEN] = "?";
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

} // namespace

struct AdminListener::Glue {
    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                                const char* upload, size_t* uploadSize, void** context)
    {
        auto& listener = *static_cast<AdminListener*>(cls);
        auto* pending = static_cast<Pending*>(*context);
        if (!pending) {
            pending = new Pending;
            *context = pending;
            AdminRequest& request = pending->request;
            request.method = method;
            request.path = url;
            request.peer = peerOf(connection);
            MHD_get_connection_values(connection, MHD_HEADER_KIND, collect, &request.headers);
            MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectQuery, &request.query);
            request.cookies = parseCookieHeader(request.header("cookie"));
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            if (pending->request.body.size() + *uploadSize > kMaxAdminBody)
                pending->tooLarge = true;
            else if (!pending->tooLarge)
                pending->request.body.append(upload, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        AdminResponse answer;
        if (pending->tooLarge)
            answer = {413, "application/json; charset=utf-8", R"({"error":"request body too large"})", {}};
        else
            answer = listener.m_console.handle(pending->request);
        listener.m_log("admin: " + printable(pending->request.method) + " " + printable(pending->request.path) + " "
                       + std::to_string(answer.status));
        MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), answer.body.data(), MHD_RESPMEM_MUST_COPY);
        if (!response)
            return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
        for (const auto& [name, value] : answer.headers)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
        MHD_destroy_response(response);
        return queued;
    }

    static void onCompleted(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode)
    {
        delete static_cast<Pending*>(*context);
        *context = nullptr;
    }
};

bool AdminListener::start(const std::string& bind, int port, std::string* error)
{
    int fd = openListenSocket(bind, port, kBacklog, error);
    if (fd < 0) {
        if (error)
            *error = "the studio console cannot listen on " + bind + ":" + std::to_string(port) + ": " + *error;
        return false;
    }
    m_port = boundPort(fd);
    m_daemon = MHD_start_daemon(MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr,
                                nullptr, &Glue::onRequest, this,
                                MHD_OPTION_LISTEN_SOCKET, fd,
                                MHD_OPTION_CONNECTION_LIMIT, kConnections,
                                MHD_OPTION_PER_IP_CONNECTION_LIMIT, kPerAddress,
                                MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
                                MHD_OPTION_NOTIFY_COMPLETED, &Glue::onCompleted, this,
                                MHD_OPTION_END);
    if (!m_daemon) {
        ::close(fd);
        if (error)
            *error = "the studio console cannot start its HTTP server on " + bind + ":" + std::to_string(m_port);
        return false;
    }
    return true;
}

void AdminListener::stop()
{
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
}

} // namespace lumetta::server::admin
