// A small load generator in the manner of wrk: many kept-alive connections, each sending its
// next GET the moment the previous answer is whole, spread over a few client threads with an
// epoll set each. Answers are checked (status 200, the expected body length); a server that
// closes a connection (nginx does after keepalive_requests) is reconnected to.
//
//   auto load = runRequestLoad(port, "/lumetta/", catalogue.size(), {.connections = 50});
//   std::printf("%.0f requests/s\n", load.perSecond);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumetta::server::bench {

struct LoadOptions {
    int connections = 50;
    int threads = 4;
    double warmupSeconds = 0.3;
    double seconds = 2.0;
};

struct LoadResult {
    double perSecond = 0;
    uint64_t answered = 0;   // within the measured window
    uint64_t failed = 0;     // wrong status or length, or a connection lost mid-answer
};

LoadResult runRequestLoad(int port, const std::string& path, size_t expectedBody, const LoadOptions& options);

} // namespace lumetta::server::bench
