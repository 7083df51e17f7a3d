// One request or download as the worker thread runs it: the curl easy handle, the answer as it
// arrives, and the posting of progress and the result to the event thread.
//
// Threads: start/abort/finish and the curl callbacks run on the worker; cancel() and the posted
// tasks run on the event thread. The state flag is what both sides agree on: once cancelled or
// delivered, nothing more reaches the app.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "platform/Http.h"
#include "platform/net/CurlHttp.h"
#include "platform/net/PartialFile.h"
#include "platform/net/ResumableFile.h"
#include "platform/net/ProgressThrottle.h"
#include "platform/net/ResumeValidator.h"
#include "platform/net/Sha256.h"

namespace platform::net {

struct CurlHub;

class CurlTransfer : public HttpTransfer, public std::enable_shared_from_this<CurlTransfer> {
public:
    // A request keeps the body in memory; a download writes it to targetPath.
    CurlTransfer(std::shared_ptr<CurlHub> hub, HttpRequest request,
                 std::function<void(const HttpResponse&)> onDone);
    CurlTransfer(std::shared_ptr<CurlHub> hub, HttpRequest request, std::string targetPath,
                 DownloadCallbacks callbacks);
    ~CurlTransfer() override;

    void cancel() override;
    bool isCancelled() const { return m_state.load() == State::Cancelled; }

    // Worker side. start() adds the transfer to the multi handle; false when it failed at once
    // (its result is then already posted).
    bool start(CURLM* multi, const CurlHttpOptions& options);
    void finish(CURLM* multi, CURLcode result);
    // Drops the transfer without a result (cancelled, or the client is shutting down).
    void abort(CURLM* multi);
    CURL* easy() const { return m_easy; }

private:
    enum class State { Active, Cancelled, Delivered };
    // What the body of the answer under way is for.
    enum class Sink { Undecided, Keep, Drop };

    bool isDownload() const { return !m_targetPath.empty(); }
    bool isResume() const { return isDownload() && m_request.downloadMode == DownloadMode::Resume; }
    void releaseEasy(CURLM* multi);
    void postDone(HttpResponse response);
    void postProgress(DownloadProgress::Phase phase);
    // The headers of the final answer are in: checks its length and range against the bounds
    // and decides where the body goes. False ends the transfer (m_localError says why).
    bool headersEnded();
    bool fail(std::string why, bool isBound);
    // The answer does not continue the partial file: the caller may start it over.
    bool mismatch(std::string why);
    // A Resume answer that starts the file: its version replaces the kept one.
    bool keepVersionOf(const HttpHeaders& headers);
    bool hashKeptPrefix(std::int64_t bytes);
    bool answerMarksItsEnd() const;
    bool keepBody(const char* data, std::size_t bytes);
    HttpResponse downloadResult(HttpResponse response);
    std::int64_t fileBytes() const;

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static int onTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::shared_ptr<CurlHub> m_hub;
    HttpRequest m_request;
    std::string m_targetPath;
    std::function<void(const HttpResponse&)> m_onDone;
    std::function<void(const DownloadProgress&)> m_onProgress;
    std::atomic<State> m_state{State::Active};

    // Worker only.
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::string m_body;
    HttpHeaders m_responseHeaders;
    int m_blockStatus = 0; // status line of the header block being read
    PartialFile m_file;      // Replace
    ResumableFile m_resumable; // Resume
    Console* m_console = nullptr;
    std::int64_t m_limit = 0;  // most bytes the body (for Resume: the whole file) may hold
    std::string m_localError;  // a failure on our side or a bad answer, not the network's
    bool m_boundHit = false;   // m_localError is a bound the console is told about
    Sink m_sink = Sink::Undecided;
    bool m_began = false;
    std::int64_t m_base = 0;       // bytes of the file before this answer's body (Resume, 206)
    std::int64_t m_announced = -1; // Content-Length of the final answer
    std::int64_t m_expected = -1;  // size of the whole file as announced
    std::int64_t m_received = 0;   // body bytes of the final answer
    std::int64_t m_reported = -1;
    ProgressThrottle m_throttle;
    bool m_rangeSent = false;                     // Resume: asked for the rest of the file
    std::optional<ResumeValidator> m_sentVersion; // Resume: sent as If-Range
    bool m_rangeMismatch = false;
    Sha256 m_hash;                                // when the request asks for the file's hash
    bool m_endKnown = false;
};

} // namespace platform::net
