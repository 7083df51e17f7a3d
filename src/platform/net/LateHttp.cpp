/*
 * Gives each early caller a Waiting handle that stands for its transfer until attach() decides
 * what becomes of it. With a client, send() passes the stored request on and links the real
 * transfer to the handle; without one, refuse() posts an error answer. Once a client is attached,
 * new requests go straight to it and no handle is made.
 */
#include "platform/net/LateHttp.h"

namespace platform::net {

struct LateHttp::Waiting : HttpTransfer {
    HttpRequest request;
    std::string fullPath; // empty: a request, not a download
    bool isDownload = false;
    std::function<void(const HttpResponse&)> onDone;
    std::function<void(const DownloadProgress&)> onProgress;
    bool cancelled = false;
    HttpTransferPtr sent; // once the client has it

    // The flag covers the time before the client has the request, and a posted refusal; after the
    // hand-over the cancel is passed on as well.
    void cancel() override {
        cancelled = true;
        if (sent) sent->cancel();
    }
};

LateHttp::~LateHttp() {
    // Waiting requests go with the front: none of them calls back.
    for (auto& waiting : m_waiting) waiting->cancelled = true;
}

void LateHttp::attach(std::unique_ptr<Http> client) {
    if (m_attached) return;
    // Set with the client before the loop, so a request made while the waiting ones go out takes
    // the direct way and does not join the list.
    m_attached = true;
    m_client = std::move(client);
    std::vector<std::shared_ptr<Waiting>> waiting;
    waiting.swap(m_waiting);
    for (auto& w : waiting) {
        if (w->cancelled) continue;
        if (m_client) send(w);
        else refuse(w);
    }
}

HttpTransferPtr LateHttp::request(const HttpRequest& request, std::function<void(const HttpResponse&)> onDone) {
    if (m_attached && m_client) return m_client->request(request, std::move(onDone));
    auto waiting = std::make_shared<Waiting>();
    waiting->request = request;
    waiting->onDone = std::move(onDone);
    return wait(std::move(waiting));
}

HttpTransferPtr LateHttp::download(const HttpRequest& request, const std::string& fullPath,
                                   DownloadCallbacks callbacks) {
    if (m_attached && m_client) return m_client->download(request, fullPath, std::move(callbacks));
    auto waiting = std::make_shared<Waiting>();
    waiting->request = request;
    waiting->fullPath = fullPath;
    waiting->isDownload = true;
    waiting->onDone = std::move(callbacks.onDone);
    waiting->onProgress = std::move(callbacks.onProgress);
    return wait(std::move(waiting));
}

HttpTransferPtr LateHttp::wait(std::shared_ptr<Waiting> waiting) {
    // Reached while attached only when the client is null, since request() and download()
    // otherwise return earlier.
    if (m_attached) refuse(waiting); // attached to no client
    else m_waiting.push_back(waiting);
    return waiting;
}

// Moves the callbacks out, so a Waiting can be sent only once.
void LateHttp::send(const std::shared_ptr<Waiting>& w) {
    if (w->isDownload)
        w->sent = m_client->download(w->request, w->fullPath, {.onProgress = std::move(w->onProgress), .onDone = std::move(w->onDone)});
    else
        w->sent = m_client->request(w->request, std::move(w->onDone));
}

void LateHttp::refuse(const std::shared_ptr<Waiting>& w) {
    HttpResponse response;
    response.isNetworkError = true;
    response.errorMessage = "no HTTP client";
    response.url = w->request.url;
    ++*m_refusing;
    // Posted, so the caller has its handle before onDone runs. The task shares the counter and
    // does not touch this object, which may be gone by then. Cancelling is checked when the task
    // runs, but the count drops either way.
    m_runtime.post([w, response, refusing = m_refusing] {
        --*refusing;
        if (!w->cancelled && w->onDone) w->onDone(response);
    });
}

// Cancelled entries stay in the list until attach(), so they are skipped here: three waiting with
// one cancelled count as two.
int LateHttp::inFlight() const {
    int waiting = 0;
    for (const auto& w : m_waiting) waiting += w->cancelled ? 0 : 1;
    return waiting + *m_refusing + (m_client ? m_client->inFlight() : 0);
}

} // namespace platform::net
