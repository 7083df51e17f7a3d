/*
 * Turns the bytes of a request head into an HttpRequest, line by line, and derives from it the
 * body framing and the connection's fate. feed() cuts the input at each LF and passes the first
 * non-empty line to requestLine(), the following ones to fieldLine(), and the empty line that ends
 * the head to finish(), which checks the fields against each other. Parser state lives across
 * calls, so the caller must pass the same request and the unconsumed bytes again until the head is
 * done, and call reset() before the next one.
 */
#include "RequestHead.h"

#include <cstring>
#include <optional>

#include "HttpText.h"

namespace lumetta::server::http {

namespace {

// Room for a method and " HTTP/1.1" around a target at its limit.
constexpr size_t kRequestLineSlack = 64;

// The message is kept as a bare pointer, so it has to outlive the result, as a string literal
// does.
HeadResult refuse(int status, const char* message) { return {HeadState::Refused, status, message}; }

// Visible ASCII: what a request target may hold (anything else must be percent-encoded).
bool isTargetChar(unsigned char c) { return c > 0x20 && c < 0x7f; }

// Field values: visible characters, blanks and bytes of other encodings; no control characters.
bool isFieldValueChar(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); }

// Calls each(element) for every non-empty element of a comma-separated list, trimmed.
template <typename Each> void forEachListElement(std::string_view list, Each each)
{
    // "gzip, ,chunked" yields "gzip" and "chunked"; a list of blanks and commas yields nothing,
    // which finish() relies on to detect empty values.
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view element = trimBlanks(list.substr(0, comma));
        if (!element.empty())
            each(element);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
}

// Method names are case-sensitive, so "get" is unknown.
bool isKnownMethod(std::string_view method)
{
    for (const char* known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "TRACE", "PATCH", "CONNECT"})
        if (method == known)
            return true;
    return false;
}

// host [ ":" port ], a reg-name or IPv4 address or a bracketed IPv6 literal (RFC 3986 3.2.2).
bool isValidHost(std::string_view host)
{
    if (host.empty())
        return true;   // allowed when the target has no authority
    std::string_view port;
    // The brackets keep the address's colons apart from the port's: "[::1]:8080" leaves ":8080" as
    // rest and "8080" as port.
    if (host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        for (char c : host.substr(1, close - 1))
            if (hexDigit(c) < 0 && c != ':' && c != '.')
                return false;
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return false;
        port = rest.empty() ? rest : rest.substr(1);
    } else {
        // The first colon ends the name, so an IPv6 address without brackets fails, either on an
        // empty name or on a colon among the port digits.
        size_t colon = host.find(':');
        std::string_view name = host.substr(0, colon);
        if (name.empty())
            return false;
        for (unsigned char c : name) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || std::strchr("-._~!$&'()*+,;=%", c) != nullptr;
            // strchr also matches the terminating NUL of its string, so a zero byte would pass as
            // ok without the second test.
            if (!ok || c == 0)
                return false;
        }
        port = colon == std::string_view::npos ? std::string_view() : host.substr(colon + 1);
        if (colon != std::string_view::npos && port.empty())
            return true;   // "host:" is allowed by the grammar
    }
    // Five digits are enough for 65535. An empty port, as after "[::1]:", passes both this and the
    // digit check.
    if (port.size() > 5)
        return false;
    for (char c : port)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Compares whole elements, so "close" is found in "Upgrade, Close" but not in "closed". An absent
// field holds no token.
bool listHasToken(const std::optional<std::string>& list, std::string_view token)
{
    bool found = false;
    if (list)
        forEachListElement(*list, [&](std::string_view element) { found = found || equalsIgnoringCase(element, token); });
    return found;
}

} // namespace

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". A plus sign is left as it is.
std::optional<std::string> percentDecodePath(std::string_view encoded)
{
    std::string out;
    out.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // Both digits must lie inside the input: "%4" is refused, while "%41" just fits and gives
        // 4 * 16 + 1 = 65, "A".
        if (i + 2 >= encoded.size())
            return std::nullopt;
        int high = hexDigit(encoded[i + 1]);
        int low = hexDigit(encoded[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// Without this the next request line would be taken for a header field, as m_inFields stays set
// after a head. The limits are kept, and the HttpRequest, whose headers only grow here, is the
// caller's to renew.
void RequestHeadParser::reset()
{
    m_inFields = false;
    m_scanned = 0;
    m_fieldBytes = 0;
    m_headBytes = 0;
    m_framing = BodyFraming::None;
    m_contentLength = 0;
    m_keepAlive = true;
    m_expectContinue = false;
}

HeadResult RequestHeadParser::feed(std::string_view input, size_t* consumed, HttpRequest& request)
{
    size_t start = 0;
    for (;;) {
        std::string_view rest = input.substr(start);
        // The search resumes where the last call stopped, so a line arriving in small parts is not
        // rescanned from its start each time. This holds only if the input begins with the same
        // unconsumed bytes.
        const void* found = m_scanned < rest.size() ? std::memchr(rest.data() + m_scanned, '\n', rest.size() - m_scanned)
                                                    : nullptr;
        if (!found) {
            m_scanned = rest.size();
            *consumed = start;
            // A line still open is held to the same bounds as a whole one, so that a client cannot
            // make the server keep an endless line.
            if (!m_inFields && rest.size() > m_limits.maxTarget + kRequestLineSlack)
                return refuse(414, "request target too long");
            if (m_inFields && m_fieldBytes + rest.size() > m_limits.maxHeaderBytes)
                return refuse(431, "request header fields too large");
            return {};
        }
        size_t end = static_cast<size_t>(static_cast<const char*>(found) - rest.data());
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start += end + 1;
        m_scanned = 0;
        m_headBytes += end + 1;
        HeadResult result;
        if (!m_inFields) {
            // Empty lines before a request line are skipped (RFC 9112 2.2), within the bound.
            if (line.empty()) {
                // The line ends count too: with a bound of 8192, 4096 empty CRLF lines pass and
                // the next one is refused.
                if (m_headBytes > m_limits.maxTarget)
                    return refuse(400, "bad request line");
                continue;
            }
            result = requestLine(line, request);
            m_inFields = true;
        } else if (line.empty()) {
            *consumed = start;
            // Whatever follows the empty line, a body or another request, is left unconsumed.
            return finish(request);
        } else {
            result = fieldLine(line, request);
        }
        if (result.state == HeadState::Refused) {
            *consumed = start;
            return result;
        }
    }
}

HeadResult RequestHeadParser::requestLine(std::string_view line, HttpRequest& request)
{
    size_t firstSpace = line.find(' ');
    // The npos case is passed through because npos + 1 would wrap to 0 and search the line from
    // its start.
    size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos)
        return refuse(400, "bad request line");
    std::string_view method = line.substr(0, firstSpace);
    std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // Takes all that follows the second space, so a line with a further space fails the length
    // check on the version.
    std::string_view version = line.substr(secondSpace + 1);
    if (!isToken(method) || target.empty())
        return refuse(400, "bad request line");
    if (target.size() > m_limits.maxTarget)
        return refuse(414, "request target too long");
    for (unsigned char c : target)
        if (!isTargetChar(c))
            return refuse(400, "bad request target");
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' || version[5] < '0'
        || version[5] > '9' || version[7] < '0' || version[7] > '9')
        return refuse(400, "bad request line");
    // A well-formed version of another major number gets 505, a malformed one the 400 above.
    if (version[5] != '1')
        return refuse(505, "HTTP version not supported");
    request.method.assign(method);
    request.target.assign(target);
    // Minor versions above 1 are handled as 1.1.
    request.minorVersion = version[7] == '0' ? 0 : 1;

    // origin-form, absolute-form (as a proxy would send it; RFC 9112 3.2.2: the Host in it wins
    // for routing, and this server has only the one host), or asterisk-form for OPTIONS.
    std::string_view pathAndQuery = target;
    if (target.front() != '/') {
        if (target == "*") {
            if (method != "OPTIONS")
                return refuse(400, "bad request target");
            request.path.assign(1, '*');
            return {};
        }
        size_t schemeEnd = target.find("://");
        // Without "://" the scheme is empty and matches neither name, so schemeEnd is a real
        // position when it is used below.
        std::string_view scheme = schemeEnd == std::string_view::npos ? std::string_view() : target.substr(0, schemeEnd);
        if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https")) {
            if (method == "CONNECT")
                return {};   // authority-form: refused as not implemented once the head is whole
            return refuse(400, "bad request target");
        }
        // When "h:80/a?b" follows the scheme, the authority is "h:80" and pathAndQuery is "/a?b".
        std::string_view afterScheme = target.substr(schemeEnd + 3);
        size_t authorityEnd = afterScheme.find_first_of("/?#");
        std::string_view authority = afterScheme.substr(0, authorityEnd);
        // isValidHost() accepts an empty host, so emptiness is tested here on its own.
        if (authority.empty() || authority.find('@') != std::string_view::npos || !isValidHost(authority))
            return refuse(400, "bad request target");
        pathAndQuery = authorityEnd == std::string_view::npos ? std::string_view() : afterScheme.substr(authorityEnd);
    }
    if (pathAndQuery.find('#') != std::string_view::npos)
        return refuse(400, "bad request target");
    // Split before decoding, so an escaped question mark stays in the path: "/a%3Fb?c" gives path
    // "/a?b" and query "c". The query is stored still encoded.
    size_t question = pathAndQuery.find('?');
    std::string_view encodedPath = pathAndQuery.substr(0, question);
    request.query.assign(question == std::string_view::npos ? std::string_view() : pathAndQuery.substr(question + 1));
    auto decoded = percentDecodePath(encodedPath);
    if (!decoded)
        return refuse(400, "bad request target");
    // An absolute-form target may end after the authority or go straight to its query; both mean
    // the root path.
    request.path = decoded->empty() ? std::string("/") : std::move(*decoded);
    if (request.path.front() != '/')
        request.path.insert(request.path.begin(), '/');
    return {};
}

HeadResult RequestHeadParser::fieldLine(std::string_view line, HttpRequest& request)
{
    // Each line counts two bytes for its end, even when that was a single LF. The total includes
    // this line before it is compared, and feed() holds an unfinished line to the same total.
    m_fieldBytes += line.size() + 2;
    if (m_fieldBytes > m_limits.maxHeaderBytes)
        return refuse(431, "request header fields too large");
    if (request.headers.size() >= m_limits.maxHeaders)
        return refuse(431, "too many request header fields");
    // A line folded onto the one before (obs-fold) is refused, as RFC 9112 5.2 allows.
    if (line.front() == ' ' || line.front() == '\t')
        return refuse(400, "folded header field");
    // Only the first colon separates, so "Host: h:80" keeps "h:80" as its value.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return refuse(400, "bad header field");
    // No blank between the name and the colon (RFC 9112 5.1): "Host : x" is refused, never
    // taken as some other field.
    std::string_view name = line.substr(0, colon);
    if (!isToken(name))
        return refuse(400, "bad header field name");
    std::string_view value = trimBlanks(line.substr(colon + 1));
    for (unsigned char c : value)
        if (!isFieldValueChar(c))
            return refuse(400, "bad header field value");
    // Repeated names become entries of their own, which lets finish() refuse a second Host.
    request.headers.emplace_back(std::string(name), std::string(value));
    return {};
}

// Runs once all fields are in, since these rules span several of them. Host and framing are
// checked before the method, so a malformed head with an unknown method gets 400, not 501.
HeadResult RequestHeadParser::finish(HttpRequest& request)
{
    HeadResult done{HeadState::Done, 0, ""};
    // Host (RFC 9112 3.2): exactly one on HTTP/1.1, at most one on 1.0, and a valid one.
    const size_t hosts = request.count("Host");
    if ((request.minorVersion == 1 && hosts != 1) || hosts > 1)
        return refuse(400, hosts ? "more than one Host header field" : "no Host header field");
    if (hosts == 1 && !isValidHost(*request.header("Host")))
        return refuse(400, "bad Host header field");

    const std::optional<std::string> transferEncoding = request.header("Transfer-Encoding");
    const size_t lengths = request.count("Content-Length");
    if (transferEncoding) {
        // RFC 9112 6.1 and 6.3: on HTTP/1.0, or beside a Content-Length, the framing is not to be
        // trusted; anything but a single final "chunked" is a coding this server does not know.
        if (request.minorVersion == 0)
            return refuse(400, "Transfer-Encoding on HTTP/1.0");
        if (lengths)
            return refuse(400, "both Transfer-Encoding and Content-Length");
        // "gzip, chunked" has one unknown coding and gets 501; "chunked, chunked" gets 400.
        size_t codings = 0, chunked = 0, unknown = 0;
        forEachListElement(*transferEncoding, [&](std::string_view coding) {
            ++codings;
            if (equalsIgnoringCase(coding, "chunked"))
                ++chunked;
            else
                ++unknown;
        });
        if (codings == 0)
            return refuse(400, "empty Transfer-Encoding");
        if (unknown)
            return refuse(501, "transfer coding not implemented");
        if (chunked > 1)
            return refuse(400, "chunked applied more than once");
        m_framing = BodyFraming::Chunked;
    } else if (lengths) {
        // Equal repeats are accepted as one, so "5, 5" is 5, while "5, 6" is bad.
        std::optional<uint64_t> length;
        bool bad = false;
        forEachListElement(*request.header("Content-Length"), [&](std::string_view text) {
            uint64_t value = 0;
            // Eighteen digits stay below 10^18 and fit in 64 bits. Longer or non-digit text may
            // wrap the value, but bad is then set and the value is dropped.
            if (text.size() > 18)
                bad = true;
            for (char c : text) {
                if (c < '0' || c > '9')
                    bad = true;
                value = value * 10 + static_cast<uint64_t>(c - '0');
            }
            if (length && *length != value)
                bad = true;
            length = value;
        });
        if (bad || !length)
            return refuse(400, "bad Content-Length");
        m_contentLength = *length;
        // A length of zero counts as no body, so Length framing implies at least one byte to read.
        m_framing = m_contentLength ? BodyFraming::Length : BodyFraming::None;
    }

    if (!isKnownMethod(request.method) || request.method == "CONNECT")
        return refuse(501, "method not implemented");
    if (request.path.empty())
        return refuse(400, "bad request target");

    const std::optional<std::string> connection = request.header("Connection");
    // HTTP/1.1 connections persist unless "close" is listed; HTTP/1.0 ones close unless
    // "keep-alive" is.
    m_keepAlive = request.minorVersion == 1 ? !listHasToken(connection, "close") : listHasToken(connection, "keep-alive");
    if (const auto expect = request.header("Expect")) {
        if (!equalsIgnoringCase(*expect, "100-continue"))
            return refuse(417, "expectation not supported");
        // HTTP/1.0 has no interim 100 response, so the expectation is accepted there but not acted
        // on.
        m_expectContinue = request.minorVersion == 1;
    }
    return done;
}

} // namespace lumetta::server::http
