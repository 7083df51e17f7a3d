/*
 * Simulates HTTP on the runtime's clock. request() and download() record what was asked, choose an
 * answer, work out the outcome at once and queue it as events with due times. deliverDue() takes
 * out the events that have come due, sorts them and posts them to the runtime, where the callbacks
 * run. A shared Transfer links the caller's handle to its events, so cancelling silences those not
 * yet run. A download touches its file only in its completion event.
 */
#include "platform/headless/FakeHttp.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform::headless {

// Shared by the caller's handle and the queued events. Cancelling only sets a flag: the events
// stay queued and are still posted when due, but the posted wrapper then skips them.
struct FakeHttp::Transfer : HttpTransfer {
    bool cancelled = false;
    bool done = false;
    void cancel() override { cancelled = true; }
    bool live() const { return !cancelled && !done; }
};

namespace {

// A network error carries only the URL and message, leaving status and headers at their defaults.
// Downloads pass keepBody as false because their bytes go to the file.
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

// An exact URL match wins, then the handler, which may decline by returning nothing, then the
// default answer.
FakeAnswer FakeHttp::answerFor(const HttpRequest& request) const {
    if (auto it = m_answers.find(request.url); it != m_answers.end()) return it->second;
    if (m_handler)
        if (auto a = m_handler(request)) return *a;
    return m_default;
}

std::shared_ptr<FakeHttp::Transfer> FakeHttp::begin(const HttpRequest& request) {
    auto transfer = std::make_shared<Transfer>();
    // The list holds weak pointers, so it does not keep a finished transfer alive.
    m_transfers.push_back(transfer);
    return transfer;
}

void FakeHttp::schedule(double dueMs, const std::shared_ptr<Transfer>& transfer, std::function<void()> run) {
    // The running number breaks ties between events due at the same time, so they are delivered in
    // the order they were queued.
    m_events.push_back(Event{dueMs, m_order++, transfer, std::move(run)});
}

HttpTransferPtr FakeHttp::request(const HttpRequest& request, std::function<void(const HttpResponse&)> onDone) {
    const double now = m_runtime.now();
    m_requests.push_back({request, false, {}, now});
    auto transfer = begin(request);
    const FakeAnswer answer = answerFor(request);
    HttpResponse response = responseFor(answer, request, true);
    // A limit of 0 means no limit, and a body of exactly the limit passes. A larger one is
    // replaced by an error that drops the status, headers and body.
    if (!response.isNetworkError && request.maxBodyBytes > 0 &&
        static_cast<std::int64_t>(response.body.size()) > request.maxBodyBytes) {
        response = HttpResponse{.isNetworkError = true, .errorMessage = "body larger than allowed", .url = request.url};
    }
    schedule(now + answer.delayMs, transfer, [transfer, response, onDone] {
        // Set before the callback, so inFlight() no longer counts this transfer when called from
        // inside it.
        transfer->done = true;
        if (onDone) onDone(response);
    });
    return transfer;
}

namespace {

std::int64_t sizeOf(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing file counts as 0 bytes, so resuming one sends no Range header and takes the
    // full-body path.
    return ec ? 0 : static_cast<std::int64_t>(size);
}

// What one download does to its file and what it reports, worked out when it is made.
struct DownloadPlan {
    HttpResponse response;
    std::string payload;        // the bytes that arrive
    bool write = false;         // the file is touched at all
    bool append = false;        // Resume with a 206: after the bytes already there
    std::int64_t already = 0;   // bytes counted before the payload (progress of a resumed file)
};

DownloadPlan planDownload(const FakeAnswer& answer, const HttpRequest& request, std::int64_t already) {
    DownloadPlan plan;
    plan.response = responseFor(answer, request, false);
    const bool resume = request.downloadMode == DownloadMode::Resume;
    // Filled in before the early returns, so a failed resume still reports the bytes already on
    // disk.
    if (resume) plan.response.fileBytes = already;
    if (answer.networkError) return plan;
    if (answer.status < 200 || answer.status > 299) return plan;

    const auto size = static_cast<std::int64_t>(answer.body.size());
    // The announced size may differ from the real body; a negative one stands for an unknown
    // length and appears as "*" in Content-Range.
    const std::int64_t announced = answer.announcedSize.value_or(size);
    if (resume && already > 0 && answer.acceptRanges && answer.status == 200) {
        // With 10 bytes on disk and a 10-byte body nothing is left to send, so the answer becomes
        // 416 and the file stays untouched.
        if (already >= size) {
            plan.response.status = 416;
            return plan;
        }
        plan.response.status = 206;
        // With 4 bytes on disk and a 10-byte body announced as 10, this gives "bytes 4-9/10" and
        // the payload is the last 6 bytes.
        plan.response.headers.push_back(
            {"Content-Range", "bytes " + std::to_string(already) + "-" + std::to_string(size - 1) + "/" +
                                  (announced >= 0 ? std::to_string(announced) : std::string("*"))});
        plan.payload = answer.body.substr(static_cast<std::size_t>(already));
        plan.append = true;
        plan.already = already;
    } else {
        // Also taken by a resume whose answer does not accept ranges: append stays false, so the
        // whole body replaces the old file.
        plan.payload = answer.body;
    }
    plan.response.bytesExpected = announced;
    plan.response.endKnown = announced >= 0 || answer.endMarked;
    plan.write = true;

    std::string cutReason;
    // The cut counts payload bytes, not file bytes: resuming at 4 of 10 with a cut after 3
    // delivers 3 of the remaining 6. A negative cut delivers none.
    if (answer.cutAfterBytes && *answer.cutAfterBytes < static_cast<std::int64_t>(plan.payload.size())) {
        plan.payload.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, *answer.cutAfterBytes)));
        cutReason = answer.errorMessage;
    }
    // This limit also covers just the payload, leaving out bytes already on disk. It is checked
    // after the cut, so its message wins if the shortened payload is still too large.
    if (request.maxBodyBytes > 0 && static_cast<std::int64_t>(plan.payload.size()) > request.maxBodyBytes) {
        plan.payload.resize(static_cast<std::size_t>(request.maxBodyBytes));
        cutReason = "body larger than allowed";
    }
    if (!cutReason.empty()) {
        plan.response.isNetworkError = true;
        plan.response.status = 0;
        plan.response.errorMessage = cutReason;
        // A Replace download's temporary goes away with the error; Resume keeps what came.
        plan.write = resume;
    }
    return plan;
}

} // namespace

void FakeHttp::scheduleProgress(double now, const FakeAnswer& answer, const std::shared_ptr<Transfer>& transfer,
                                const std::function<void(const DownloadProgress&)>& onProgress, std::int64_t total,
                                std::int64_t already, std::int64_t delivered) {
    schedule(now, transfer, [onProgress, total, already] {
        onProgress({DownloadProgress::Phase::Began, total, already});
    });
    for (int i = 1; i <= answer.progressSteps; ++i) {
        // Multiplying before dividing makes the last step land exactly on already + delivered.
        // With 100 bytes present, 400 delivered, 4 steps and a delay of 200, the steps report 200,
        // 300, 400 and 500 bytes at 50, 100, 150 and 200 ms. With no steps, only Began is sent.
        const std::int64_t bytes = already + delivered * i / answer.progressSteps;
        schedule(now + answer.delayMs * i / answer.progressSteps, transfer, [onProgress, total, bytes] {
            onProgress({DownloadProgress::Phase::Progress, total, bytes});
        });
    }
}

HttpTransferPtr FakeHttp::download(const HttpRequest& request, const std::string& fullPath, DownloadCallbacks callbacks) {
    const double now = m_runtime.now();
    const bool resume = request.downloadMode == DownloadMode::Resume;
    const std::int64_t already = resume ? sizeOf(fullPath) : 0;
    HttpRequest sent = request;
    // Added before recording and choosing the answer, so both the test's log and the handler see
    // the Range header.
    if (already > 0) sent.headers.push_back({"Range", "bytes=" + std::to_string(already) + "-"});
    m_requests.push_back({sent, true, fullPath, now});
    auto transfer = begin(sent);
    const FakeAnswer answer = answerFor(sent);
    DownloadPlan plan = planDownload(answer, sent, already);

    // Must come before the completion is queued: that lambda moves the plan away, and the queueing
    // order puts progress first when both are due together.
    if (plan.write && callbacks.onProgress)
        scheduleProgress(now, answer, transfer, callbacks.onProgress, plan.response.bytesExpected, plan.already,
                         static_cast<std::int64_t>(plan.payload.size()));

    auto onDone = callbacks.onDone;
    schedule(now + answer.delayMs, transfer, [transfer, plan = std::move(plan), fullPath, onDone]() mutable {
        transfer->done = true;
        if (plan.write) {
            std::ofstream out(fullPath, std::ios::binary | (plan.append ? std::ios::app : std::ios::trunc));
            out.write(plan.payload.data(), static_cast<std::streamsize>(plan.payload.size()));
        }
        // The stream was closed at the end of the block above, so its bytes are flushed and the
        // size read here includes them.
        if (plan.write) plan.response.fileBytes = sizeOf(fullPath);
        if (onDone) onDone(plan.response);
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
    // Events not yet due move to the front and the rest to the back. With dues of 50, 200 and 100
    // at time 100, the 200 stays queued and the other two are taken.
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
    // Drops entries whose handle and events are both gone, which keeps the list from growing with
    // every request.
    m_transfers.erase(std::remove_if(m_transfers.begin(), m_transfers.end(),
                                     [](const std::weak_ptr<Transfer>& w) { return w.expired(); }),
                      m_transfers.end());
}

} // namespace platform::headless
