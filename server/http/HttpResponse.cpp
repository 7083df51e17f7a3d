/*
 * Holds the ownership rules of file descriptors, the ready-made text and JSON error answers, and
 * the table of status phrases. An error answer is built as an escaped JSON body and then passed
 * through the plain text constructor, so both set status, body and content type in one place.
 */
#include "HttpResponse.h"

#include <cstdio>

#include <unistd.h>

namespace lumetta::server::http {

FileHandle::~FileHandle() { reset(); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this test, moving a handle onto itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void FileHandle::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Marks the handle empty, so a second reset or the destructor does not close a number the
    // system may have reused.
    m_fd = -1;
}

HttpResponse HttpResponse::text(int status, std::string body, std::string_view type)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers.emplace_back("Content-Type", std::string(type));
    return response;
}

HttpResponse HttpResponse::error(int status, std::string_view message)
{
    // A message may quote what the client sent (an event's text): escaped as JSON strings are.
    std::string body = "{\"error\":\"";
    for (char c : message) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the control
        // character test; as unsigned they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            body.push_back('\\');
            body.push_back(c);
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            body += escape;
        } else {
            body.push_back(c);
        }
    }
    body += "\"}";
    return text(status, std::move(body), "application/json");
}

std::string_view reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "";
    }
}

} // namespace lumetta::server::http
