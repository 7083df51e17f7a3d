// A scripted HTTP client on the virtual clock: answers by URL with a status and body, a
// network error, or nothing for a while. Results (and download progress) are posted to the
// runtime when their virtual time comes, so a test sees them exactly when it advances that far.
//
//   http.answer(base + "/lumetta/", {.status = 200, .body = catalogue, .delayMs = 300});
//   http.answer(probe, {.networkError = true});
//   backend.advance(299);  // nothing yet
//   backend.advance(17);   // delivered in this frame
#pragma once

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
