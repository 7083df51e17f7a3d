#include "platform/net/CurlTransfer.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/net/CurlHub.h"

namespace platform::net {

namespace {

std::string trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

const std::string* findHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return &value;
    return nullptr;
}

// "HTTP/1.1 404 Not Found" -> 404; 0 when the line is no status line.
int parseStatusLine(std::string_view line) {
    if (line.substr(0, 5) != "HTTP/") return 0;
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    int status = 0;
    const char* begin = line.data() + space + 1;
    std::from_chars(begin, line.data() + line.size(), status);
    return status;
}

std::int64_t parseLength(const std::string* value) {
    if (!value) return -1;
    std::int64_t length = -1;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
    return error == std::errc() && length >= 0 ? length : -1;
}

bool isBodylessMethod(const std::string& method) {
    return method == "GET" || method == "HEAD" || method == "DELETE";
}

} // namespace

CurlTransfer::CurlTransfer(std::shared_ptr<CurlHub> hub, HttpRequest request,
                           std::function<void(const HttpResponse&)> onDone)
    : m_hub(std::move(hub)), m_request(std::move(request)), m_onDone(std::move(onDone)) {}

CurlTransfer::CurlTransfer(std::shared_ptr<CurlHub> hub, HttpRequest request, std::string targetPath,
                           DownloadCallbacks callbacks)
    : m_hub(std::move(hub)), m_request(std::move(request)), m_targetPath(std::move(targetPath)),
      m_onDone(std::move(callbacks.onDone)), m_onProgress(std::move(callbacks.onProgress)) {}

CurlTransfer::~CurlTransfer() {
    if (m_easy) curl_easy_cleanup(m_easy);
    if (m_headerList) curl_slist_free_all(m_headerList);
}

void CurlTransfer::cancel() {
    State expected = State::Active;
    if (!m_state.compare_exchange_strong(expected, State::Cancelled)) return;
    --m_hub->inFlight;
    m_hub->wake(); // the worker drops it at its next turn
}

bool CurlTransfer::start(CURLM* multi, const CurlHttpOptions& options) {
    if (isDownload() && !m_file.open(m_targetPath)) {
        postDone({.isNetworkError = true, .errorMessage = m_file.error(), .url = m_request.url});
        return false;
    }
    m_easy = curl_easy_init();
    if (!m_easy) {
        m_file.discard();
        postDone({.isNetworkError = true, .errorMessage = "curl_easy_init failed", .url = m_request.url});
        return false;
    }
    CURL* e = m_easy;
    curl_easy_setopt(e, CURLOPT_URL, m_request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, m_request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    if (!isDownload()) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.requestTimeoutMs);
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    const std::string& method = m_request.method;
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
    } else if (method != "GET" && !method.empty()) {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (!isBodylessMethod(method) || !m_request.body.empty()) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, m_request.body.c_str());
    }

    for (const auto& [name, value] : m_request.headers) {
        // curl drops "Name:" without a value; "Name;" sends it empty.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    }
    // Without this curl waits for "100 Continue" before sending larger bodies, which servers
    // that never send it turn into a second of delay.
    m_headerList = curl_slist_append(m_headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        releaseEasy(nullptr);
        m_file.discard();
        postDone({.isNetworkError = true, .errorMessage = "curl_multi_add_handle failed", .url = m_request.url});
        return false;
    }
    return true;
}

void CurlTransfer::releaseEasy(CURLM* multi) {
    if (!m_easy) return;
    if (multi) curl_multi_remove_handle(multi, m_easy);
    curl_easy_cleanup(m_easy);
    m_easy = nullptr;
    if (m_headerList) {
        curl_slist_free_all(m_headerList);
        m_headerList = nullptr;
    }
}

void CurlTransfer::abort(CURLM* multi) {
    releaseEasy(multi);
    m_file.discard();
}

void CurlTransfer::finish(CURLM* multi, CURLcode result) {
    long status = 0;
    if (m_easy) curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    HttpResponse response;
    response.url = m_request.url;
    if (result == CURLE_OK) {
        response.status = static_cast<int>(status);
        response.headers = std::move(m_responseHeaders);
    } else {
        response.isNetworkError = true;
        response.errorMessage = !m_localError.empty() ? m_localError
                                : m_errorBuffer[0] ? std::string(m_errorBuffer)
                                                   : std::string(curl_easy_strerror(result));
    }
    releaseEasy(multi);

    if (isDownload()) {
        if (response.isNetworkError) {
            m_file.discard();
        } else {
            if (!m_began) headersEnded();
            if (m_began) postProgress(DownloadProgress::Phase::Progress); // the closing report
            if (!m_file.commit()) {
                response = {.isNetworkError = true, .errorMessage = m_file.error(), .url = m_request.url};
            }
        }
    } else {
        response.body = std::move(m_body);
    }
    postDone(std::move(response));
}

void CurlTransfer::postDone(HttpResponse response) {
    m_hub->post([self = shared_from_this(), response = std::move(response)] {
        State expected = State::Active;
        if (!self->m_state.compare_exchange_strong(expected, State::Delivered)) return;
        // Counted out before onDone, so a callback that starts the next transfer sees the truth.
        --self->m_hub->inFlight;
        if (self->m_onDone) self->m_onDone(response);
    });
}

void CurlTransfer::postProgress(DownloadProgress::Phase phase) {
    if (!m_onProgress) return;
    m_reported = m_received;
    const DownloadProgress progress{.phase = phase, .bytesExpected = m_expected, .bytesTransferred = m_received};
    m_hub->post([self = shared_from_this(), progress] {
        if (self->m_state.load() == State::Active && self->m_onProgress) self->m_onProgress(progress);
    });
}

void CurlTransfer::headersEnded() {
    // Interim answers (100 Continue) and redirects that curl follows are not the answer yet.
    if (m_blockStatus >= 100 && m_blockStatus < 200) return;
    if (m_blockStatus >= 300 && m_blockStatus < 400 && findHeader(m_responseHeaders, "Location")) return;
    if (!isDownload() || m_began) return;
    m_began = true;
    m_expected = parseLength(findHeader(m_responseHeaders, "Content-Length"));
    curl_off_t elapsedUs = 0;
    if (m_easy) curl_easy_getinfo(m_easy, CURLINFO_TOTAL_TIME_T, &elapsedUs);
    m_throttle.restart(elapsedUs);
    postProgress(DownloadProgress::Phase::Began);
}

std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* opaque) {
    auto* self = static_cast<CurlTransfer*>(opaque);
    const std::string_view line(data, size * count);
    if (const int status = parseStatusLine(line)) {
        // Each answer along a redirect chain starts afresh: only the last one's headers count.
        self->m_blockStatus = status;
        self->m_responseHeaders.clear();
    } else if (trim(line).empty()) {
        self->headersEnded();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        self->m_responseHeaders.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return size * count;
}

std::size_t CurlTransfer::onBody(char* data, std::size_t size, std::size_t count, void* opaque) {
    auto* self = static_cast<CurlTransfer*>(opaque);
    const std::size_t bytes = size * count;
    if (self->isCancelled()) return CURL_WRITEFUNC_ERROR;
    if (self->isDownload()) {
        if (!self->m_file.write(data, bytes)) {
            self->m_localError = self->m_file.error();
            return CURL_WRITEFUNC_ERROR;
        }
    } else {
        self->m_body.append(data, bytes);
    }
    self->m_received += static_cast<std::int64_t>(bytes);
    return bytes;
}

int CurlTransfer::onTransferInfo(void* opaque, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<CurlTransfer*>(opaque);
    if (self->isCancelled()) return 1; // curl aborts the transfer
    if (self->isDownload() && self->m_began && self->m_received != self->m_reported) {
        curl_off_t elapsedUs = 0;
        curl_easy_getinfo(self->m_easy, CURLINFO_TOTAL_TIME_T, &elapsedUs);
        if (self->m_throttle.shouldReport(elapsedUs)) self->postProgress(DownloadProgress::Phase::Progress);
    }
    return 0;
}

} // namespace platform::net
