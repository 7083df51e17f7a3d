// One HTTP request as the server's handlers see it: its head checked against the HTTP/1.1 message
// rules, its path decoded, its body whole. Handlers are plain functions of it.
//
//   HttpResponse answer(const HttpRequest& request) {
//       if (request.path == "/probe") return HttpResponse::text(200, "ok", "text/plain");
//       if (auto range = request.header("Range")) ...
//   }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetta::server::http {

// ASCII case-insensitive equality, as header names and tokens compare.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

struct HttpRequest {
    std::string method;
    std::string target;   // as sent: "/lumetta/?x=1" or "http://host/lumetta/?x=1"
    std::string path;     // percent-decoded, without the query: "/lumetta/"
    std::string query;    // after the '?', still encoded
    int minorVersion = 1; // HTTP/1.0 or HTTP/1.1
    // In the order received, names as sent; no field holds CR, LF or NUL.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peer;     // the client's address, "127.0.0.1"

    // The field's value; several lines of one field are joined with ", " as HTTP allows for lists.
    std::optional<std::string> header(std::string_view name) const
    {
        std::optional<std::string> value;
        for (const auto& [n, v] : headers) {
            if (!equalsIgnoringCase(n, name))
                continue;
            if (value)
                *value += ", " + v;
            else
                value = v;
        }
        return value;
    }

    size_t count(std::string_view name) const
    {
        size_t n = 0;
        for (const auto& field : headers)
            n += equalsIgnoringCase(field.first, name);
        return n;
    }

    void clear()
    {
        method.clear();
        target.clear();
        path.clear();
        query.clear();
        minorVersion = 1;
        headers.clear();
        body.clear();
    }
};

inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace lumetta::server::http
