#include "platform/net/CurlTransfer.h"

#include <algorithm>
#include <cctype>

#include <fcntl.h>
#include <unistd.h>

#include "platform/net/CurlHub.h"
#include "platform/net/HeaderValues.h"

namespace platform::net {

namespace {

std::string trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

bool isBodylessMethod(const std::string& method) {
    return method == "GET" || method == "HEAD" || method == "DELETE";
}

bool isSuccess(int status) { return status >= 200 && status < 300; }

constexpr long kFilmBufferBytes = 512L * 1024;

// The address as the console may show it: a query can carry keys and ids.
std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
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
    m_console = options.console;
    m_limit = m_request.maxBodyBytes > 0 ? m_request.maxBodyBytes
              : isDownload()             ? options.maxDownloadBytes
                                         : options.maxRequestBodyBytes;
    const bool opened = !isDownload() ? true : isResume() ? m_resumable.open(m_targetPath) : m_file.open(m_targetPath);
    if (!opened) {
        const std::string& why = isResume() ? m_resumable.error() : m_file.error();
        postDone({.isNetworkError = true, .errorMessage = why, .url = m_request.url});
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
    // Neither the address nor a redirect may lead to a local file or another protocol.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, m_request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    if (!isDownload()) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.requestTimeoutMs);
    // curl's default 16 KiB buffer turns a film into tens of thousands of reads, writes and
    // callbacks; a larger one lets each pass move what the socket holds. Only resumable
    // downloads (films) get it: pictures and lists come many at once and are small, and every
    // transfer holds its buffer while it runs.
    if (isResume()) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kFilmBufferBytes);
    if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    // Only the header is sent: curl's own resume check would refuse a 200 that starts over.
    // The rest is asked for only of the version the file holds (If-Range), or when the caller
    // checks the whole file itself; otherwise the whole file comes and starts it over.
    const std::string range = std::to_string(m_resumable.size()) + "-";
    if (isResume() && m_resumable.size() > 0) {
        m_sentVersion = ResumeValidator::read(resumeValidatorPath(m_targetPath));
        m_rangeSent = m_sentVersion || m_request.resumeWithoutValidator;
        if (m_rangeSent) curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
        if (m_sentVersion) m_headerList = curl_slist_append(m_headerList, ("If-Range: " + m_sentVersion->value).c_str());
    }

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
    m_resumable.close();
}

bool CurlTransfer::fail(std::string why, bool isBound) {
    if (m_localError.empty()) {
        m_localError = std::move(why);
        m_boundHit = isBound;
    }
    return false;
}

bool CurlTransfer::mismatch(std::string why) {
    m_rangeMismatch = true;
    return fail(std::move(why), false);
}

bool CurlTransfer::keepVersionOf(const HttpHeaders& headers) {
    // The old version goes before the file is started over and the new one is written before
    // its first byte: a file and a kept version never describe different bytes.
    const std::string path = resumeValidatorPath(m_targetPath);
    ResumeValidator::remove(path);
    if (!m_resumable.startAt(0)) return fail(m_resumable.error(), false);
    if (auto version = ResumeValidator::fromHeaders(headers)) version->write(path);
    return true;
}

bool CurlTransfer::hashKeptPrefix(std::int64_t bytes) {
    if (bytes <= 0) return true;
    const int fd = ::open(m_targetPath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = m_hash.updateFromFile(fd, bytes); // fails, and gives the hash up, without a file
    if (fd >= 0) ::close(fd);
    return read;
}

bool CurlTransfer::answerMarksItsEnd() const {
    if (m_announced >= 0) return true;
    for (const auto& value : findHeaders(m_responseHeaders, "Transfer-Encoding")) {
        std::string lower = value;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("chunked") != std::string::npos) return true;
    }
    long version = CURL_HTTP_VERSION_NONE;
    if (m_easy) curl_easy_getinfo(m_easy, CURLINFO_HTTP_VERSION, &version);
    return version >= CURL_HTTP_VERSION_2_0; // a stream ends by its own frame
}

void CurlTransfer::finish(CURLM* multi, CURLcode result) {
    long status = 0;
    if (m_easy) curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK && m_sink == Sink::Keep && m_announced >= 0 && m_received != m_announced &&
        m_request.method != "HEAD" && status != 204 && status != 304) {
        // curl lets some short bodies pass as complete; a truncated picture must not.
        fail("the answer ended after " + std::to_string(m_received) + " of " + std::to_string(m_announced) +
                 " bytes",
             false);
        result = CURLE_PARTIAL_FILE;
    }
    m_endKnown = answerMarksItsEnd();
    HttpResponse response;
    response.url = m_request.url;
    if (result == CURLE_OK) {
        response.status = static_cast<int>(status);
        response.headers = std::move(m_responseHeaders);
    } else {
        response.isNetworkError = true;
        // Connect timeout, the low-speed rule and the request's time limit all end here.
        if (result == CURLE_OPERATION_TIMEDOUT && m_localError.empty()) m_boundHit = true;
        response.errorMessage = !m_localError.empty() ? m_localError
                                : m_errorBuffer[0] ? std::string(m_errorBuffer)
                                                   : std::string(curl_easy_strerror(result));
    }
    releaseEasy(multi);

    if (isDownload()) {
        response = downloadResult(std::move(response));
    } else if (!response.isNetworkError) {
        response.body = std::move(m_body);
    }
    postDone(std::move(response));
}

HttpResponse CurlTransfer::downloadResult(HttpResponse response) {
    const bool whole = !response.isNetworkError && isSuccess(response.status);
    if (isResume()) {
        // What arrived stays, whatever ended the transfer: the next attempt goes on from it.
        if (!m_resumable.close() && !response.isNetworkError) {
            response = {.isNetworkError = true, .errorMessage = m_resumable.error(), .url = m_request.url};
        }
        if (whole && m_began) postProgress(DownloadProgress::Phase::Progress); // the closing report
    } else if (whole) {
        if (m_began) postProgress(DownloadProgress::Phase::Progress);
        if (!m_file.commit()) {
            response = {.isNetworkError = true, .errorMessage = m_file.error(), .url = m_request.url};
        }
    } else {
        m_file.discard();
    }
    response.bytesExpected = m_expected;
    response.fileBytes = fileBytes();
    if (!isResume() && response.isNetworkError) response.fileBytes = 0;
    response.endKnown = m_endKnown;
    response.rangeMismatch = m_rangeMismatch;
    if (m_request.hashSha256 && !response.isNetworkError && isSuccess(response.status) && m_began)
        response.sha256 = m_hash.hexDigest(); // empty when a part of the file could not be read
    return response;
}

std::int64_t CurlTransfer::fileBytes() const {
    if (isResume()) return m_resumable.bytes();
    return m_sink == Sink::Keep ? m_received : 0;
}

void CurlTransfer::postDone(HttpResponse response) {
    const bool sayWhy = m_boundHit && response.isNetworkError;
    m_hub->post([self = shared_from_this(), response = std::move(response), sayWhy] {
        State expected = State::Active;
        if (!self->m_state.compare_exchange_strong(expected, State::Delivered)) return;
        // Counted out before onDone, so a callback that starts the next transfer sees the truth.
        --self->m_hub->inFlight;
        if (sayWhy && self->m_console)
            self->m_console->print("HTTP " + withoutQuery(response.url) + " cut off: " + response.errorMessage);
        if (self->m_onDone) self->m_onDone(response);
    });
}

void CurlTransfer::postProgress(DownloadProgress::Phase phase) {
    if (!m_onProgress) return;
    const std::int64_t transferred = m_base + m_received;
    m_reported = transferred;
    const DownloadProgress progress{.phase = phase, .bytesExpected = m_expected, .bytesTransferred = transferred};
    m_hub->post([self = shared_from_this(), progress] {
        if (self->m_state.load() == State::Active && self->m_onProgress) self->m_onProgress(progress);
    });
}

bool CurlTransfer::headersEnded() {
    // Interim answers (100 Continue) and redirects that curl follows are not the answer yet.
    if (m_blockStatus >= 100 && m_blockStatus < 200) return true;
    if (m_request.followRedirects && m_blockStatus >= 300 && m_blockStatus < 400 &&
        !findHeaders(m_responseHeaders, "Location").empty())
        return true;
    if (m_sink != Sink::Undecided) return true; // trailers of a chunked body
    const ContentLength length = parseContentLength(findHeaders(m_responseHeaders, "Content-Length"));
    if (length.malformed) return fail("malformed Content-Length", false);
    m_announced = length.value;
    const auto overCeiling = [this](std::int64_t size) {
        return fail("the answer of " + std::to_string(size) + " bytes is over the ceiling of " +
                        std::to_string(m_limit) + " bytes",
                    true);
    };

    if (!isDownload() || !isSuccess(m_blockStatus)) {
        // A download's error page is not kept: the target stays as it was.
        m_sink = isDownload() ? Sink::Drop : Sink::Keep;
        if (m_announced > m_limit) return overCeiling(m_announced);
        return true;
    }
    if (isResume() && m_rangeSent && m_blockStatus == 206) {
        const auto ranges = findHeaders(m_responseHeaders, "Content-Range");
        const auto range = ranges.size() == 1 ? parseContentRange(ranges.front()) : std::nullopt;
        if (!range || range->first != m_resumable.size() ||
            (m_announced >= 0 && m_announced != range->last - range->first + 1))
            return mismatch("the Content-Range does not continue the file at byte " +
                            std::to_string(m_resumable.size()));
        // A server that ignored If-Range may still name the version it sent.
        if (m_sentVersion) {
            const auto now = ResumeValidator::fromHeaders(m_responseHeaders);
            if (now && now->kind == m_sentVersion->kind && now->value != m_sentVersion->value)
                return mismatch("the part is of another version (" + now->value + ") than the file's");
        }
        m_base = range->first;
        m_expected = range->total >= 0 ? range->total : m_announced >= 0 ? m_base + m_announced : -1;
    } else if (m_blockStatus == 206) {
        return isResume() ? mismatch("a part (206) answered a request for the whole file")
                          : fail("a part (206) answered a request for the whole file", false);
    } else {
        m_base = 0;
        m_expected = m_announced;
    }
    if (m_expected > m_limit) return overCeiling(m_expected);
    if (isResume()) {
        if (m_base == 0 ? !keepVersionOf(m_responseHeaders) : !m_resumable.startAt(m_base))
            return fail(m_resumable.error(), false);
    }
    if (m_request.hashSha256) {
        m_hash.reset();
        // The bytes kept from an earlier attempt are part of the file the hash is of; when they
        // cannot be read the hash is given up (the answer then carries none).
        hashKeptPrefix(m_base);
    }
    m_sink = Sink::Keep;
    m_began = true;
    curl_off_t elapsedUs = 0;
    if (m_easy) curl_easy_getinfo(m_easy, CURLINFO_TOTAL_TIME_T, &elapsedUs);
    m_throttle.restart(elapsedUs);
    postProgress(DownloadProgress::Phase::Began);
    return true;
}

std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* opaque) {
    auto* self = static_cast<CurlTransfer*>(opaque);
    const std::string_view line(data, size * count);
    if (self->isCancelled()) return 0;
    if (const int status = parseStatusLine(line)) {
        // Each answer along a redirect chain starts afresh: only the last one's headers count.
        self->m_blockStatus = status;
        self->m_responseHeaders.clear();
    } else if (trim(line).empty()) {
        if (!self->headersEnded()) return 0; // curl ends the transfer
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        self->m_responseHeaders.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return size * count;
}

bool CurlTransfer::keepBody(const char* data, std::size_t bytes) {
    if (m_sink == Sink::Undecided && !headersEnded()) return false;
    if (m_base + m_received + static_cast<std::int64_t>(bytes) > m_limit)
        return fail("the answer is longer than the ceiling of " + std::to_string(m_limit) + " bytes", true);
    if (m_sink == Sink::Keep) {
        if (!isDownload()) {
            m_body.append(data, bytes);
        } else if (isResume() ? !m_resumable.write(data, bytes) : !m_file.write(data, bytes)) {
            return fail(isResume() ? m_resumable.error() : m_file.error(), false);
        }
        if (isDownload() && m_request.hashSha256) m_hash.update(data, bytes);
    }
    m_received += static_cast<std::int64_t>(bytes);
    return true;
}

std::size_t CurlTransfer::onBody(char* data, std::size_t size, std::size_t count, void* opaque) {
    auto* self = static_cast<CurlTransfer*>(opaque);
    const std::size_t bytes = size * count;
    if (self->isCancelled()) return CURL_WRITEFUNC_ERROR;
    return self->keepBody(data, bytes) ? bytes : CURL_WRITEFUNC_ERROR;
}

int CurlTransfer::onTransferInfo(void* opaque, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<CurlTransfer*>(opaque);
    if (self->isCancelled()) return 1; // curl aborts the transfer
    if (self->isDownload() && self->m_began && self->m_base + self->m_received != self->m_reported) {
        curl_off_t elapsedUs = 0;
        curl_easy_getinfo(self->m_easy, CURLINFO_TOTAL_TIME_T, &elapsedUs);
        if (self->m_throttle.shouldReport(elapsedUs)) self->postProgress(DownloadProgress::Phase::Progress);
    }
    return 0;
}

} // namespace platform::net
