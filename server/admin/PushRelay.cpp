/*
 * Posts the message to one token after another over a single curl handle, so options set before
 * the loop hold for every request and only the body changes. Each token ends up in exactly one of
 * sent, failed or skipped, so the three add up to the number of tokens. The address is used as it
 * was given, with "/send" appended; send does not call isRelayAddress itself.
 */
#include "PushRelay.h"

#include <algorithm>
#include <mutex>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace lumetta::server::admin {

namespace {

constexpr size_t kMaxToken = 256;
constexpr size_t kMaxAnswer = 16 * 1024;

size_t keepAnswer(char* data, size_t size, size_t count, void* user)
{
    auto* answer = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    // Keeps at most kMaxAnswer bytes: with 16,000 held and 1,000 arriving, 384 are appended. The
    // full count is returned all the same, because curl takes a smaller one as a write error and
    // aborts the transfer.
    answer->append(data, std::min(bytes, kMaxAnswer - std::min(kMaxAnswer, answer->size())));
    return bytes;
}

bool printable(const std::string& text)
{
    // Taken as unsigned char so that UTF-8 bytes from 0x80 up pass; as negative chars they would
    // compare below 0x20.
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

} // namespace

bool isRelayAddress(const std::string& address)
{
    const bool scheme = address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
    return scheme && address.size() < 2048 && printable(address) && address.find(' ') == std::string::npos;
}

PushOutcome PushRelay::send(const std::vector<std::string>& tokens, const std::string& message) const
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    PushOutcome outcome;
    CURL* curl = curl_easy_init();
    if (!curl) {
        outcome.failed = tokens.size();
        outcome.problem = "no HTTP client";
        return outcome;
    }
    const std::string url = m_address + "/send";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);

    bool unreachable = false;
    for (const auto& token : tokens) {
        if (token.empty() || token.size() > kMaxToken || !printable(token)) {
            ++outcome.skipped;
            continue;
        }
        // Tested after the token's form, so a malformed token counts as skipped even when the
        // relay is down.
        if (unreachable) {
            ++outcome.failed;
            continue;
        }
        // With the replace handler, invalid UTF-8 becomes U+FFFD where dump would otherwise throw.
        const std::string body = nlohmann::json{{"token", token}, {"message", message}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        // curl keeps only this pointer, so body must live until curl_easy_perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        answer.clear();
        const CURLcode rc = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (rc == CURLE_OK && status == 200) {
            ++outcome.sent;
            continue;
        }
        ++outcome.failed;
        if (rc != CURLE_OK) {
            // Only a transport error stops further requests; after an answer such as 500 the next
            // token is still tried.
            unreachable = true;
            if (outcome.problem.empty())
                outcome.problem = std::string("the push relay cannot be reached: ") + curl_easy_strerror(rc);
        } else if (outcome.problem.empty()) {
            outcome.problem = "the push relay answered " + std::to_string(status);
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return outcome;
}

} // namespace lumetta::server::admin
