// The seam between the console and whatever HTTP layer carries it: a request as parsed by the
// transport, and the answer to write back. The console itself is one function between them.
//
//   AdminResponse answer = console.handle({.method = "GET", .path = "/admin/", .peer = "127.0.0.1"});
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumetta::server::admin {

struct AdminRequest {
    std::string method;
    std::string path;                            // decoded, without the query
    std::map<std::string, std::string> query;    // decoded
    std::map<std::string, std::string> headers;  // names in lower case
    std::map<std::string, std::string> cookies;
    std::string body;
    std::string peer;                            // the client's address

    std::string header(const std::string& lowerCaseName) const
    {
        auto it = headers.find(lowerCaseName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct AdminResponse {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Bytes of a request body the transport reads at most; past it the answer is 413.
constexpr size_t kMaxAdminBody = 64 * 1024;

// "a=1; b=2" into its pairs; malformed pieces are skipped.
std::map<std::string, std::string> parseCookieHeader(const std::string& header);

} // namespace lumetta::server::admin
