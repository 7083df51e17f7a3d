// HTTP requests and downloads into files. Results and progress arrive on the event thread
// (through Runtime::post). A network error (no answer) is told apart from an HTTP status.
//
//   http.request({.url = base + "/lumetta/"}, [](const HttpResponse& r) {
//       if (r.isNetworkError) ...; else if (r.status == 200) parse(r.body);
//   });
//   http.download({.url = link}, cachePath + "/ep.ru.mp4",
//                 {.onProgress = [](const DownloadProgress& p) { ... }, .onDone = ...});
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
};

struct HttpResponse {
    bool isNetworkError = false;
    int status = 0;            // 0 on a network error
    std::string body;          // empty for downloads (the body went to the file)
    HttpHeaders headers;
    std::string errorMessage;  // on a network error
    std::string url;           // the request's address
};

struct DownloadProgress {
    enum class Phase { Began, Progress };
    Phase phase = Phase::Progress;
    std::int64_t bytesExpected = -1; // -1 when the server gave no size
    std::int64_t bytesTransferred = 0;
};

struct DownloadCallbacks {
    std::function<void(const DownloadProgress&)> onProgress; // may be empty
    std::function<void(const HttpResponse&)> onDone;
};

class HttpTransfer {
public:
    virtual ~HttpTransfer() = default;
    virtual void cancel() = 0; // no callback runs after cancel
};

using HttpTransferPtr = std::shared_ptr<HttpTransfer>;

class Http {
public:
    virtual ~Http() = default;
    virtual HttpTransferPtr request(const HttpRequest& request, std::function<void(const HttpResponse&)> onDone) = 0;
    // Writes the body into the file (whatever the status, as the answer arrived); a network
    // error leaves an earlier file of that name untouched.
    virtual HttpTransferPtr download(const HttpRequest& request, const std::string& fullPath,
                                     DownloadCallbacks callbacks) = 0;
    virtual int inFlight() const = 0;
};

} // namespace platform
