/*
 * Runs HTTP transfers on one worker thread, which does all the driving of curl's multi handle. The
 * calling side wraps a request in a CurlTransfer, puts it on the hub's incoming list under the
 * mutex and wakes the worker. The worker starts it, moves it along with the other active ones and
 * finishes or aborts it; results travel back through the hub.
 */
#include "platform/net/CurlHttp.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/net/CurlHub.h"
#include "platform/net/CurlTransfer.h"

namespace platform::net {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlHttp::CurlHttp(Runtime& runtime, CurlHttpOptions options)
    : m_hub(std::make_shared<CurlHub>(runtime)), m_options(std::move(options)) {
    initCurlOnce();
    // Set before the thread exists, so the worker can read the handle without the lock.
    m_hub->multi = curl_multi_init();
    m_worker = std::thread(&CurlHttp::work, m_hub, m_options);
}

CurlHttp::~CurlHttp() {
    {
        std::lock_guard lock(m_hub->mutex);
        m_hub->stopping = true;
        if (m_hub->multi) curl_multi_wakeup(m_hub->multi);
    }
    // The worker uses the multi handle without the lock, so it must have ended before the cleanup
    // below.
    if (m_worker.joinable()) m_worker.join();
    m_hub->alive->store(false);
    std::lock_guard lock(m_hub->mutex);
    m_hub->incoming.clear();
    if (m_hub->multi) curl_multi_cleanup(m_hub->multi);
    // A transfer cancelled later still calls wake(), which does nothing once this is null.
    m_hub->multi = nullptr;
}

HttpTransferPtr CurlHttp::request(const HttpRequest& request, std::function<void(const HttpResponse&)> onDone) {
    return submit(std::make_shared<CurlTransfer>(m_hub, request, std::move(onDone)));
}

HttpTransferPtr CurlHttp::download(const HttpRequest& request, const std::string& fullPath,
                                   DownloadCallbacks callbacks) {
    return submit(std::make_shared<CurlTransfer>(m_hub, request, fullPath, std::move(callbacks)));
}

HttpTransferPtr CurlHttp::submit(std::shared_ptr<CurlTransfer> transfer) {
    // Counted before the worker can see the transfer, since its posted result counts it down
    // again.
    ++m_hub->inFlight;
    {
        std::lock_guard lock(m_hub->mutex);
        m_hub->incoming.push_back(transfer);
        if (m_hub->multi) curl_multi_wakeup(m_hub->multi);
    }
    return transfer;
}

int CurlHttp::inFlight() const {
    return m_hub->inFlight.load();
}

void CurlHttp::work(std::shared_ptr<CurlHub> hub, CurlHttpOptions options) {
    CURLM* multi = hub->multi;
    if (!multi) return;
    std::vector<std::shared_ptr<CurlTransfer>> active;
    for (;;) {
        std::vector<std::shared_ptr<CurlTransfer>> incoming;
        {
            std::lock_guard lock(hub->mutex);
            if (hub->stopping) break;
            // Taking the whole list keeps the lock short: start() opens files and must not hold up
            // submit() or cancel().
            incoming.swap(hub->incoming);
        }
        for (auto& transfer : incoming) {
            if (transfer->isCancelled()) continue;
            // On false the transfer has already posted its own error, so it is simply let go.
            if (transfer->start(multi, options)) active.push_back(std::move(transfer));
        }
        std::erase_if(active, [multi](const std::shared_ptr<CurlTransfer>& transfer) {
            if (!transfer->isCancelled()) return false;
            transfer->abort(multi);
            return true;
        });

        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(active.begin(), active.end(),
                                   [&](const auto& transfer) { return transfer->easy() == message->easy_handle; });
            if (it == active.end()) continue;
            const CURLcode result = message->data.result;
            // Keeps the transfer alive when erase drops the list's reference.
            auto transfer = *it;
            active.erase(it); // before finish: the handle is released and `message` becomes invalid
            transfer->finish(multi, result);
        }
        // Woken at once by new work, cancels and shutdown; the timeout only bounds the wait.
        curl_multi_poll(multi, nullptr, 0, active.empty() ? 1000 : 100, nullptr);
    }
    // Takes the easy handles out of the multi handle before the destructor cleans it up; no result
    // is posted for these.
    for (auto& transfer : active) transfer->abort(multi);
}

} // namespace platform::net
