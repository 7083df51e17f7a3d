// What the HTTP client, its worker thread, its transfers and their posted results share. It
// lives as long as the longest of them, so a transfer cancelled after the client is gone, or a
// result still queued on the runtime, finds it and does nothing harmful.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <curl/curl.h>

#include "platform/Runtime.h"

namespace platform::net {

class CurlTransfer;

struct CurlHub {
    explicit CurlHub(Runtime& runtime) : runtime(runtime) {}

    // Interrupts the worker's wait (new transfer, cancel, shutdown); safe from any thread.
    void wake() {
        std::lock_guard lock(mutex);
        if (multi) curl_multi_wakeup(multi);
    }

    // Queues a task for the event thread unless the client has been destroyed meanwhile.
    void post(std::function<void()> task) {
        runtime.post([alive = alive, task = std::move(task)] {
            if (alive->load()) task();
        });
    }

    Runtime& runtime;
    std::mutex mutex;                                  // guards multi, incoming, stopping
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<CurlTransfer>> incoming; // handed to the worker
    bool stopping = false;
    std::atomic<int> inFlight{0};
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace platform::net
