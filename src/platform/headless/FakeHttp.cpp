#include "platform/headless/FakeHttp.h"

#include <algorithm>
#include <fstream>

namespace platform::headless {

struct FakeHttp::Transfer : HttpTransfer {
    bool cancelled = false;
    bool done = false;
    void cancel() override { cancelled = true; }
    bool live() const { return !cancelled && !done; }
};

namespace {

HttpResponse responseFor(const FakeAnswer& answer, const HttpRequest& request, bool keepBody) {
    HttpResponse r;
    r.url = request.url;
    r.isNetworkError = answer.networkError;
    if (answer.networkError) {
        r.errorMessage = answer.errorMessage;
        return r;
    }
    r.status = answer.status;
    r.headers = answer.headers;
    if (keepBody) r.body = answer.body;
    return r;
}

} // namespace

std::vector<RecordedRequest> FakeHttp::requestsTo(const std::string& urlPrefix) const {
    std::vector<RecordedRequest> found;
    for (const auto& r : m_requests)
        if (r.request.url.compare(0, urlPrefix.size(), urlPrefix) == 0) found.push_back(r);
    return found;
}

FakeAnswer FakeHttp::answerFor(const HttpRequest& request) const {
    if (auto it = m_answers.find(request.url); it != m_answers.end()) return it->second;
    if (m_handler)
        if (auto a = m_handler(request)) return *a;
    return m_default;
}

std::shared_ptr<FakeHttp::Transfer> FakeHttp::begin(const HttpRequest& request) {
    auto transfer = std::make_shared<Transfer>();
    m_transfers.push_back(transfer);
    return transfer;
}

void FakeHttp::schedule(double dueMs, const std::shared_ptr<Transfer>& transfer, std::function<void()> run) {
    m_events.push_back(Event{dueMs, m_order++, transfer, std::move(run)});
}

HttpTransferPtr FakeHttp::request(const HttpRequest& request, std::function<void(const HttpResponse&)> onDone) {
    const double now = m_runtime.now();
    m_requests.push_back({request, false, {}, now});
    auto transfer = begin(request);
    const FakeAnswer answer = answerFor(request);
    HttpResponse response = responseFor(answer, request, true);
    schedule(now + answer.delayMs, transfer, [transfer, response, onDone] {
        transfer->done = true;
        if (onDone) onDone(response);
    });
    return transfer;
}

HttpTransferPtr FakeHttp::download(const HttpRequest& request, const std::string& fullPath, DownloadCallbacks callbacks) {
    const double now = m_runtime.now();
    m_requests.push_back({request, true, fullPath, now});
    auto transfer = begin(request);
    const FakeAnswer answer = answerFor(request);
    const auto total = static_cast<std::int64_t>(answer.body.size());

    if (!answer.networkError && callbacks.onProgress) {
        auto onProgress = callbacks.onProgress;
        schedule(now, transfer, [onProgress, total] {
            onProgress({DownloadProgress::Phase::Began, total, 0});
        });
        for (int i = 1; i <= answer.progressSteps; ++i) {
            const std::int64_t bytes = total * i / answer.progressSteps;
            schedule(now + answer.delayMs * i / answer.progressSteps, transfer, [onProgress, total, bytes] {
                onProgress({DownloadProgress::Phase::Progress, total, bytes});
            });
        }
    }
    HttpResponse response = responseFor(answer, request, false);
    const std::string body = answer.body;
    auto onDone = callbacks.onDone;
    schedule(now + answer.delayMs, transfer, [transfer, response, body, fullPath, onDone] {
        transfer->done = true;
        // A network error leaves an earlier file alone; any answer replaces it, as a real client does.
        if (!response.isNetworkError) {
            std::ofstream out(fullPath, std::ios::binary | std::ios::trunc);
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
        }
        if (onDone) onDone(response);
    });
    return transfer;
}

int FakeHttp::inFlight() const {
    // Pending events keep their transfer alive, so a dropped handle still counts until it ends.
    int count = 0;
    for (const auto& weak : m_transfers)
        if (auto t = weak.lock(); t && t->live()) ++count;
    return count;
}

void FakeHttp::deliverDue(double nowMs) {
    std::vector<Event> due;
    auto split = std::stable_partition(m_events.begin(), m_events.end(), [&](const Event& e) { return e.dueMs > nowMs; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(m_events.end()));
    m_events.erase(split, m_events.end());
    std::sort(due.begin(), due.end(), [](const Event& a, const Event& b) {
        return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
    });
    for (auto& e : due) {
        auto transfer = e.transfer;
        auto run = std::move(e.run);
        // Cancelling after the post but before the frame still silences the callback.
        m_runtime.post([transfer, run] {
            if (!transfer->cancelled) run();
        });
    }
    m_transfers.erase(std::remove_if(m_transfers.begin(), m_transfers.end(),
                                     [](const std::weak_ptr<Transfer>& w) { return w.expired(); }),
                      m_transfers.end());
}

} // namespace platform::headless
