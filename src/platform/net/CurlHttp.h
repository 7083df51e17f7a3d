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

#include <memory>
#include <string>
#include <thread>

#include "platform/Http.h"
#include "platform/Runtime.h"

namespace platform::net {

struct CurlHub;

struct CurlHttpOptions {
    long connectTimeoutMs = 15000;
    // A transfer slower than this many bytes a second for lowSpeedSeconds is given up.
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 30;
    // Whole-request limit for requests; downloads of films have none beyond the low-speed rule.
    long requestTimeoutMs = 120000;
    std::string userAgent = "Lumetta/1.0 (Linux)";
};

class CurlHttp : public Http {
public:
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
