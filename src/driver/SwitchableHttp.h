// An HTTP client in front of another one that can be switched off the network: offline, every
// request and download is answered with a network error in the next frame, as when the device
// has no connection. The inner client can be set after construction, because a real client
// needs the runtime of the backend that in turn needs this one.
//
//   SwitchableHttp http(runtime);
//   http.setInner(&curl);
//   http.setOffline(true);     // "net offline" of a driver script
#pragma once

#include <memory>
#include <string>

#include "platform/Http.h"
#include "platform/Runtime.h"

namespace lumetta::driver {

class SwitchableHttp : public platform::Http {
public:
    SwitchableHttp() = default;
    void setRuntime(platform::Runtime* runtime) { m_runtime = runtime; }
    void setInner(platform::Http* inner) { m_inner = inner; }
    void setOffline(bool offline) { m_offline = offline; }
    bool isOffline() const { return m_offline; }

    platform::HttpTransferPtr request(const platform::HttpRequest& request,
                                      std::function<void(const platform::HttpResponse&)> onDone) override {
        if (m_offline || !m_inner) return refuse(request, std::move(onDone));
        return m_inner->request(request, std::move(onDone));
    }
    platform::HttpTransferPtr download(const platform::HttpRequest& request, const std::string& fullPath,
                                       platform::DownloadCallbacks callbacks) override {
        if (m_offline || !m_inner) return refuse(request, std::move(callbacks.onDone));
        return m_inner->download(request, fullPath, std::move(callbacks));
    }
    int inFlight() const override { return (m_inner ? m_inner->inFlight() : 0) + *m_refusing; }

private:
    struct Refusal : platform::HttpTransfer {
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
        void cancel() override { *cancelled = true; }
    };

    platform::HttpTransferPtr refuse(const platform::HttpRequest& request,
                                     std::function<void(const platform::HttpResponse&)> onDone) {
        auto transfer = std::make_shared<Refusal>();
        platform::HttpResponse response;
        response.isNetworkError = true;
        response.errorMessage = "The Internet connection appears to be offline.";
        response.url = request.url;
        if (!m_runtime) return transfer;
        ++*m_refusing;
        m_runtime->post([cancelled = transfer->cancelled, refusing = m_refusing, response, onDone = std::move(onDone)] {
            --*refusing;
            if (!*cancelled && onDone) onDone(response);
        });
        return transfer;
    }

    platform::Runtime* m_runtime = nullptr;
    platform::Http* m_inner = nullptr;
    bool m_offline = false;
    std::shared_ptr<int> m_refusing = std::make_shared<int>(0);
};

} // namespace lumetta::driver
