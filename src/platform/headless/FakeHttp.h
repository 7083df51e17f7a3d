// A scripted HTTP client on the virtual clock: answers by URL with a status and body, a
// network error, or nothing for a while. Results (and download progress) are posted to the
// runtime when their virtual time comes, so a test sees them exactly when it advances that far.
//
//   http.answer(base + "/lumetta/", {.status = 200, .body = catalogue, .delayMs = 300});
//   http.answer(probe, {.networkError = true});
//   backend.advance(299);  // nothing yet
//   backend.advance(17);   // delivered in this frame
//
// Downloads keep the client's contract (platform/Http.h): Replace writes the target only for a
// whole 2xx answer; Resume asks for the rest of a partial file ("Range: bytes=N-", recorded
// in the request's headers), answers 206 with the rest of the scripted body, and keeps the
// bytes of a cut transfer in the file. The fake keeps no versions of partial files (every one
// is taken as the beginning of the scripted body) and computes no hashes: what the real client
// does with them is tested against loopback servers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Http.h"
#include "platform/Runtime.h"

namespace platform::headless {

struct FakeAnswer {
    int status = 200;
    std::string body;
    HttpHeaders headers;
    bool networkError = false;
    std::string errorMessage = "Could not connect to server";
    double delayMs = 0;
    // Downloads only: "progress" events spread evenly over the delay, after the "began" one.
    int progressSteps = 0;
    // Downloads only. The body is the whole resource; a Resume download of a partial file of
    // N bytes (0 < N < its size) gets a 206 with the rest, unless ranges are refused (then a
    // 200 with everything). A partial file as long as the body or longer gets a 416.
    bool acceptRanges = true;
    // The size the server announces; none: the body's size; -1: no size at all.
    std::optional<std::int64_t> announcedSize;
    // The connection breaks after this many bytes of the answer's body: a network error.
    std::optional<std::int64_t> cutAfterBytes;
    // Downloads: the answer marks where its body ends even without a size (chunked); false:
    // it ends where the connection closes, so the client cannot tell its end from a cut.
    bool endMarked = true;
};

struct RecordedRequest {
    HttpRequest request;
    bool isDownload = false;
    std::string filePath; // downloads only
    double atMs = 0;      // virtual time of the call
};

class FakeHttp : public Http {
public:
    explicit FakeHttp(Runtime& runtime) : m_runtime(runtime) {}

    // The same answer for every request to this exact URL, until replaced.
    void answer(const std::string& url, FakeAnswer answer) { m_answers[url] = std::move(answer); }
    // Answers for URLs without an exact script (for example with a query); nullopt falls to the default.
    void setHandler(std::function<std::optional<FakeAnswer>(const HttpRequest&)> handler) { m_handler = std::move(handler); }
    // What an unscripted URL gets: a network error unless changed.
    void setDefaultAnswer(FakeAnswer answer) { m_default = std::move(answer); }
    void forget(const std::string& url) { m_answers.erase(url); }

    const std::vector<RecordedRequest>& requests() const { return m_requests; }
    // Requests whose URL starts with the prefix, in the order made.
    std::vector<RecordedRequest> requestsTo(const std::string& urlPrefix) const;

    HttpTransferPtr request(const HttpRequest& request, std::function<void(const HttpResponse&)> onDone) override;
    HttpTransferPtr download(const HttpRequest& request, const std::string& fullPath, DownloadCallbacks callbacks) override;
    int inFlight() const override;

    // Posts every event due by this virtual time; the backend calls it before each frame.
    void deliverDue(double nowMs);

private:
    struct Transfer;
    struct Event {
        double dueMs = 0;
        std::uint64_t order = 0;
        std::shared_ptr<Transfer> transfer;
        std::function<void()> run;
    };
    FakeAnswer answerFor(const HttpRequest& request) const;
    std::shared_ptr<Transfer> begin(const HttpRequest& request);
    void schedule(double dueMs, const std::shared_ptr<Transfer>& transfer, std::function<void()> run);
    void scheduleProgress(double now, const FakeAnswer& answer, const std::shared_ptr<Transfer>& transfer,
                          const std::function<void(const DownloadProgress&)>& onProgress, std::int64_t total,
                          std::int64_t already, std::int64_t delivered);

    Runtime& m_runtime;
    std::map<std::string, FakeAnswer> m_answers;
    std::function<std::optional<FakeAnswer>(const HttpRequest&)> m_handler;
    FakeAnswer m_default = unscripted();
    static FakeAnswer unscripted() {
        FakeAnswer a;
        a.status = 0;
        a.networkError = true;
        return a;
    }
    std::vector<RecordedRequest> m_requests;
    std::vector<Event> m_events;
    std::vector<std::weak_ptr<Transfer>> m_transfers;
    std::uint64_t m_order = 0;
};

} // namespace platform::headless
