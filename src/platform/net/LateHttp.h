// An HTTP client that takes requests before the real one is there: they wait, in order, until
// attach() hands over the client, and then go to it as if they had been made just then. A
// waiting request can be cancelled like any other. Attached to no client, every request (the
// waiting ones and all later ones) ends as a network error in the next frame.
//
//   LateHttp http(runtime);
//   http.request({.url = list}, onDone);                // waits
//   http.attach(net::openCurlHttp(runtime, options));   // after the first frame: it goes out
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Http.h"
#include "platform/Runtime.h"

namespace platform::net {

class LateHttp : public Http {
public:
    explicit LateHttp(Runtime& runtime) : m_runtime(runtime) {}
    ~LateHttp() override;
    LateHttp(const LateHttp&) = delete;
    LateHttp& operator=(const LateHttp&) = delete;

    // Once; later calls change nothing.
    void attach(std::unique_ptr<Http> client);
    bool isAttached() const { return m_attached; }

    HttpTransferPtr request(const HttpRequest& request, std::function<void(const HttpResponse&)> onDone) override;
    HttpTransferPtr download(const HttpRequest& request, const std::string& fullPath,
                             DownloadCallbacks callbacks) override;
    int inFlight() const override;

private:
    struct Waiting;
    HttpTransferPtr wait(std::shared_ptr<Waiting> waiting);
    void send(const std::shared_ptr<Waiting>& waiting);
    void refuse(const std::shared_ptr<Waiting>& waiting);

    Runtime& m_runtime;
    std::unique_ptr<Http> m_client;
    bool m_attached = false;
    std::vector<std::shared_ptr<Waiting>> m_waiting;
    std::shared_ptr<int> m_refusing = std::make_shared<int>(0);
};

} // namespace platform::net
