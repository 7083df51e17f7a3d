// What the event loops of one HttpServer share: its settings and service, the connection counts
// and caps, the body budget, and the refusals waiting for their console line.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "AddressCounts.h"
#include "HttpServer.h"

namespace lumetta::server::http {

struct HttpServer::Shared {
    Shared(HttpServerSettings s, HttpService v, HttpLog l)
        : settings(std::move(s))
        , service(std::move(v))
        , log(std::move(l))
        , addresses(settings.perAddress)
    {
    }

    const HttpServerSettings settings;
    const HttpService service;
    const HttpLog log;
    AddressCounts addresses;
    std::vector<EventLoop*> loops;
    std::atomic<unsigned> nextLoop{0};
    std::atomic<unsigned> open{0};              // connections admitted and not yet closed
    std::atomic<unsigned> refusing{0};          // 503s being sent to connections over a cap
    std::atomic<unsigned> refusedPerAddress{0}; // since the last console line about them
    std::atomic<unsigned> refusedLimit{0};
    std::atomic<size_t> bufferedBodies{0};
    std::atomic<bool> stopping{false};
};

} // namespace lumetta::server::http
