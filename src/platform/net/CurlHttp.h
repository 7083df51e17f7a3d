// The desktop's HTTP client: libcurl's multi interface driven by one worker thread. Results and
// progress events are posted to the runtime, so they arrive on the event thread in step 1 of a
// frame, never while the app is in the middle of something.
//
//   net::CurlHttp http(runtime);
//   http.request({.url = base + "/lumetta/"}, [](const HttpResponse& r) { ... });
//
// A request without any answer (refused, unknown host, timed out, cut off) comes back with
// isNetworkError and curl's message; any answer, 404 included, comes back with its status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/Console.h"
#include "platform/Http.h"
#include "platform/Runtime.h"

namespace platform::net {

struct CurlHub;

// The client's bounds. Every transfer that runs into one ends as a network error, and the
// client says on the console which bound it was.
struct CurlHttpOptions {
    long connectTimeoutMs = 15000;
    // A transfer that stays slower than this many bytes a second for lowSpeedSeconds is given
    // up: a server that trickles or falls silent must not hold a download for hours.
    long lowSpeedBytesPerSecond = 2048;
    long lowSpeedSeconds = 30;
    // Whole-request limit for requests; downloads of films have none beyond the low-speed rule.
    long requestTimeoutMs = 120000;
    // Ceilings on the body when the request names none: a request's answer is held in memory,
    // a download's goes to the disk (a film is a few hundred megabytes).
    std::int64_t maxRequestBodyBytes = 4LL << 20;
    std::int64_t maxDownloadBytes = 4LL << 30;
    // A CA bundle (PEM) to trust instead of the system's store; empty: the system's store.
    // Certificates are always verified.
    std::string caFile;
    std::string userAgent = "Lumetta/1.0 (Linux)";
    // Where the client says why a transfer was cut off; none: it says nothing.
    Console* console = nullptr;
};

class CurlHttp : public Http {
public:
    using Options = CurlHttpOptions;

    explicit CurlHttp(Runtime& runtime, CurlHttpOptions options = {});
    ~CurlHttp() override; // stops the worker; queued results are then dropped
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    HttpTransferPtr request(const HttpRequest& request, std::function<void(const HttpResponse&)> onDone) override;
    HttpTransferPtr download(const HttpRequest& request, const std::string& fullPath,
                             DownloadCallbacks callbacks) override;
    // Transfers started and neither delivered nor cancelled yet.
    int inFlight() const override;

private:
    HttpTransferPtr submit(std::shared_ptr<class CurlTransfer> transfer);
    static void work(std::shared_ptr<CurlHub> hub, CurlHttpOptions options);

    std::shared_ptr<CurlHub> m_hub;
    CurlHttpOptions m_options;
    std::thread m_worker;
};

} // namespace platform::net
