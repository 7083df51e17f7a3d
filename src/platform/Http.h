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

// How a download treats the file it is given.
enum class DownloadMode {
    // The body goes into a temporary beside the target, which replaces the target only when
    // the answer was a 2xx status with its whole body; anything else removes the temporary and
    // leaves the target as it was.
    Replace,
    // The target is itself a partial file that grows: when it holds N bytes, the rest is asked
    // for ("Range: bytes=N-"); a 206 whose Content-Range starts at N appends, a 200 starts the
    // file over. The bytes of a 2xx answer stay in the file however the transfer ends (a
    // network error included), so a later download can go on from there; a non-2xx answer
    // leaves the file as it was. The caller decides when the file is complete.
    //
    // The answer that starts the file names its version (a strong ETag, else Last-Modified),
    // which is kept beside the file (resumeValidatorPath) before its first byte is written; a
    // later attempt sends it as If-Range, so a server whose file has changed answers with the
    // whole new one. A partial file without a kept version is started over, unless the request
    // says the caller checks the whole file itself (resumeWithoutValidator).
    Resume,
};

// Where a Resume download keeps the version of the partial file at `partialPath`: whoever
// removes or renames the partial file removes this one too.
inline std::string resumeValidatorPath(const std::string& partialPath) { return partialPath + ".validator"; }

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    // Largest body accepted, in bytes; 0 takes the client's ceiling for requests or downloads.
    // A longer body ends the transfer as a network error.
    std::int64_t maxBodyBytes = 0;
    DownloadMode downloadMode = DownloadMode::Replace; // downloads only
    // Downloads: the SHA-256 of the whole file as it ended goes into HttpResponse::sha256.
    bool hashSha256 = false;
    // Resume: a partial file whose version was not kept is asked for the rest all the same,
    // without If-Range (for a caller that checks the whole file, by its hash, afterwards).
    bool resumeWithoutValidator = false;
    // False: a redirect is the answer (its status and Location header), as a web view that
    // reports every address before it loads it needs.
    bool followRedirects = true;
};

struct HttpResponse {
    bool isNetworkError = false;
    int status = 0;            // 0 on a network error
    std::string body;          // empty for downloads (the body went to the file)
    HttpHeaders headers;
    std::string errorMessage;  // on a network error
    std::string url;           // the request's address
    // Downloads: the size of the whole resource as the server announced it (Content-Length of a
    // 200, the total of a 206's Content-Range), -1 when it gave none; and the bytes in the file
    // when the transfer ended (for Resume, what was there before plus what arrived).
    std::int64_t bytesExpected = -1;
    std::int64_t fileBytes = 0;
    // Downloads: whether the answer marked where its body ends (a Content-Length, chunked
    // framing, or an HTTP/2 stream), so that a body cut short cannot pass for a whole one.
    bool endKnown = false;
    // Resume: the answer did not continue the partial file (a Content-Range that starts
    // elsewhere, a version other than the one kept, a part where the whole was asked for).
    // The file is as it was; the transfer ended as a network error.
    bool rangeMismatch = false;
    // Downloads that asked for it: the file's SHA-256 in lowercase hexadecimal, when the
    // answer was a whole 2xx and the file could be read; empty otherwise.
    std::string sha256;
};

struct DownloadProgress {
    enum class Phase { Began, Progress };
    Phase phase = Phase::Progress;
    // Of the whole file: for a resumed download both count the bytes that were already there.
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
    // Writes the body into the file as the request's downloadMode says.
    virtual HttpTransferPtr download(const HttpRequest& request, const std::string& fullPath,
                                     DownloadCallbacks callbacks) = 0;
    virtual int inFlight() const = 0;
};

} // namespace platform
