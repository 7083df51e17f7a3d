// The HTTP/1.1 message rules (RFC 9112) as a raw socket meets them: every framing error is
// answered and the connection closed, so that bytes after it are never served as a request of
// their own; Host is required and single; absolute-form targets work; unknown codings are 501;
// too long a target is 414, too large a head 431; wrong methods 405 with Allow; pipelined
// requests are answered in order.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RawSocket.h"
#include "ServerFixture.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;

namespace {

constexpr int kAnswerMs = 3000;

// A request that, if the one before it were wrongly framed, would be smuggled in behind it.
const std::string kSmuggled = "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

struct Answer {
    int status = 0;
    std::string head;
    std::string body;
};

// Reads answers one after another as a client would; bodyless says which of them (by order)
// answer HEAD and so carry no body whatever their Content-Length.
class AnswerReader {
public:
    explicit AnswerReader(RawSocket& socket)
        : m_socket(socket)
    {
    }

    std::optional<Answer> next(bool bodyless = false)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
        for (;;) {
            if (auto end = m_text.find("\r\n\r\n"); end != std::string::npos) {
                Answer a;
                a.head = m_text.substr(0, end + 2);
                a.status = std::atoi(a.head.c_str() + 9);
                size_t length = 0;
                if (auto at = a.head.find("Content-Length: "); at != std::string::npos)
                    length = std::stoul(a.head.substr(at + 16));
                if (bodyless || a.status == 304 || a.status == 204 || a.status < 200)
                    length = 0;
                if (m_text.size() >= end + 4 + length) {
                    a.body = m_text.substr(end + 4, length);
                    m_text.erase(0, end + 4 + length);
                    return a;
                }
            }
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            until - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0)
                return std::nullopt;
            auto got = m_socket.receive(left);
            if (!got || got->empty()) {
                m_closed = got.has_value();
                return std::nullopt;
            }
            m_text += *got;
        }
    }

    // True when the server closed the connection with nothing more sent.
    bool closedWithNothingMore()
    {
        if (m_closed)
            return m_text.empty();
        auto got = m_socket.receive(kAnswerMs);
        while (got && !got->empty()) {
            m_text += *got;
            got = m_socket.receive(kAnswerMs);
        }
        return got.has_value() && m_text.empty();
    }

private:
    RawSocket& m_socket;
    std::string m_text;
    bool m_closed = false;
};

class HttpFraming : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }
    ServerFixture server;
};

} // namespace

TEST_F(HttpFraming, AFramingErrorIsAnsweredAndTheConnectionClosedBeforeWhatFollows)
{
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string post = "POST /tables/devices_android HTTP/1.1\r\nHost: 127.0.0.1\r\nX-ZUMO-APPLICATION: "
        + std::string(ServerFixture::kAppKey) + "\r\nContent-Type: application/json\r\n";
    const Case cases[] = {
        {"Content-Length and Transfer-Encoding", post + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"Transfer-Encoding and Content-Length", post + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n0\r\n\r\n", 400},
        {"two different Content-Lengths", post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}x", 400},
        {"a Content-Length list that disagrees", post + "Content-Length: 2, 3\r\n\r\n{}x", 400},
        {"a Content-Length that is no number", post + "Content-Length: +2\r\n\r\n{}", 400},
        {"a Content-Length past 64 bits", post + "Content-Length: 99999999999999999999999\r\n\r\n{}", 400},
        {"chunked twice", post + "Transfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n", 400},
        {"chunked on HTTP/1.0", "POST /analytics/ HTTP/1.0\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"an unknown coding", post + "Transfer-Encoding: xchunked\r\n\r\n0\r\n\r\n", 501},
        {"a coding before chunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501},
        {"a chunk size that is not hex", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", 400},
        {"chunk data longer than its size", post + "Transfer-Encoding: chunked\r\n\r\n1\r\n{}\r\n0\r\n\r\n", 400},
        {"a chunk size line ending in a bare LF", post + "Transfer-Encoding: chunked\r\n\r\n2\n{}\r\n0\r\n\r\n", 400},
        {"a chunk size of 16 hex digits", post + "Transfer-Encoding: chunked\r\n\r\n0000000000000002\r\n{}\r\n0\r\n\r\n", 400},
        {"a folded header line", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: a\r\n b\r\n\r\n", 400},
        {"a blank before the colon", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A : a\r\n\r\n", 400},
        {"a header line without a colon", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A\r\n\r\n", 400},
        {"a bare CR in a value", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: a\rb\r\n\r\n", 400},
        {"a NUL in a value", std::string("GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: a") + '\0' + "b\r\n\r\n", 400},
        {"two blanks in the request line", "GET  /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"a request line with more after the version", "GET /probe HTTP/1.1 x\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"no version", "GET /probe\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"HTTP/2.0 on this connection", "GET /probe HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n", 505},
        {"a target with a bad escape", "GET /lumetta/%zz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"a target escaping a NUL", "GET /lumetta/%00/thumbnail HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"a target with a raw non-ASCII byte", "GET /lumetta/\xd0\xb0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"an expectation other than 100-continue", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: coffee\r\n\r\n", 417},
        {"HTTP/1.1 without Host", "GET /probe HTTP/1.1\r\n\r\n", 400},
        {"two Host lines", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"two Hosts on HTTP/1.0", "GET /probe HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        {"Host with a blank before the colon", "GET /probe HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\n", 400},
        {"Host that is no host", "GET /probe HTTP/1.1\r\nHost: a b\r\n\r\n", 400},
        {"Host with a bad port", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1:80x\r\n\r\n", 400},
        {"an absolute target with user info", "GET http://me@127.0.0.1/probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"an absolute target of another scheme", "GET ftp://127.0.0.1/probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"an unknown method", "BREW /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 501},
        {"CONNECT", "CONNECT 127.0.0.1:443 HTTP/1.1\r\nHost: 127.0.0.1:443\r\n\r\n", 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawSocket s("127.0.0.1", server.port());
        ASSERT_TRUE(s.send(c.request + kSmuggled));
        AnswerReader reader(s);
        auto answer = reader.next();
        ASSERT_TRUE(answer) << "no answer";
        EXPECT_EQ(answer->status, c.status) << answer->head;
        EXPECT_NE(answer->head.find("Connection: close\r\n"), std::string::npos) << answer->head;
        EXPECT_TRUE(reader.closedWithNothingMore()) << "what followed was served as a request of its own";
    }
}

TEST_F(HttpFraming, HeadsPastTheirBoundsAre414Or431)
{
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    std::string manyFields;
    for (int i = 0; i < 101; ++i)
        manyFields += "X-" + std::to_string(i) + ": a\r\n";
    const Case cases[] = {
        {"a 9,000-character target", "GET /lumetta/" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 414},
        {"a request line that never ends", "GET /lumetta/" + std::string(20000, 'a'), 414},
        {"a 20 KB header field", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"a header field that never ends", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(20000, 'a'), 431},
        {"101 header fields", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n" + manyFields + "\r\n", 431},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawSocket s("127.0.0.1", server.port());
        ASSERT_TRUE(s.send(c.request));
        AnswerReader reader(s);
        auto answer = reader.next();
        ASSERT_TRUE(answer) << "no answer";
        EXPECT_EQ(answer->status, c.status) << answer->head;
        EXPECT_TRUE(reader.closedWithNothingMore());
    }
    // Just within the bounds is served.
    RawSocket s("127.0.0.1", server.port());
    const std::string target = "/probe?" + std::string(8192 - 7, 'a');
    ASSERT_TRUE(s.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(16000, 'a') + "\r\n\r\n"));
    auto answer = AnswerReader(s).next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

TEST_F(HttpFraming, WellFormedRequestsOfEveryShapeAreServedAndTheConnectionKept)
{
    struct Case {
        const char* what;
        std::string request;
        int status;
        std::string body;   // expected exactly, when given
    };
    const std::string catalogue = readFile(server.content / "catalogue.json");
    const Case cases[] = {
        {"an absolute-form target", "GET http://127.0.0.1/lumetta/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, catalogue},
        {"an absolute-form target in capitals, with a port and a query",
         "GET HTTP://localhost:8080/lumetta/?a=1 HTTP/1.1\r\nHost: elsewhere\r\n\r\n", 200, catalogue},
        {"an absolute-form target without a path", "GET http://127.0.0.1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404, ""},
        {"a bracketed IPv6 Host", "GET /probe HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n", 200, "ok"},
        {"an empty Host", "GET /probe HTTP/1.1\r\nHost:\r\n\r\n", 200, "ok"},
        {"a HTTP/1.0 request without Host, asking to be kept", "GET /probe HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, "ok"},
        {"bare LF line ends", "GET /probe HTTP/1.1\nHost: 127.0.0.1\n\n", 200, "ok"},
        {"an empty line before the request", "\r\nGET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200, "ok"},
        {"a percent-encoded path", "GET /lumetta/%37/thumbnail HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200,
         readFile(server.content / "episodes/7/thumbnail.png")},
        {"a chunked body with an extension and a trailer",
         "POST /tables/devices_android HTTP/1.1\r\nHost: 127.0.0.1\r\nX-ZUMO-APPLICATION: " + std::string(ServerFixture::kAppKey)
             + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
               "10;name=value\r\n{\"identifier\":\"t\r\n"
               "2d\r\n\",\"language\":\"ru\",\"device\":\"m\",\"version\":\"1\"}\r\n"
               "0\r\nX-Trailer: dropped\r\n\r\n",
         201, ""},
        {"a body on a GET", "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello", 200, "ok"},
        {"a POST that expects 100-continue and sends its body at once",
         "POST /analytics/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
         "Content-Length: 36\r\n\r\n{\"identifier\":\"continued\",\"data\":{}}",
         200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawSocket s("127.0.0.1", server.port());
        ASSERT_TRUE(s.send(c.request + kSmuggled));
        AnswerReader reader(s);
        auto answer = reader.next();
        ASSERT_TRUE(answer) << "no answer";
        EXPECT_EQ(answer->status, c.status) << answer->head << answer->body;
        if (!c.body.empty()) {
            EXPECT_EQ(answer->body, c.body);
        }
        EXPECT_EQ(answer->head.find("Connection: close"), std::string::npos) << answer->head;
        auto next = reader.next();
        ASSERT_TRUE(next) << "the connection did not serve the next request";
        EXPECT_EQ(next->status, 200);
        EXPECT_EQ(next->body, "ok");
    }
}

TEST_F(HttpFraming, WrongMethodsOnKnownPathsAre405WithAllow)
{
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* allow;   // nullptr: no Allow field
    };
    const Case cases[] = {
        {"DELETE", "/lumetta/", 405, "GET, HEAD, OPTIONS"},
        {"PUT", "/lumetta/7/video/", 405, "GET, HEAD, OPTIONS"},
        {"POST", "/moregames", 405, "GET, HEAD, OPTIONS"},
        {"TRACE", "/probe", 405, "GET, HEAD, OPTIONS"},
        {"GET", "/analytics/", 405, "POST, OPTIONS"},
        {"PATCH", "/tables/devices_android", 405, "POST, OPTIONS"},
        {"OPTIONS", "/lumetta/7/thumbnail", 204, "GET, HEAD, OPTIONS"},
        {"OPTIONS", "/analytics/", 204, "POST, OPTIONS"},
        {"OPTIONS", "*", 204, "GET, HEAD, POST, OPTIONS"},
        {"DELETE", "/nothing-here", 404, nullptr},
        {"POST", "/nothing-here", 404, nullptr},
    };
    RawSocket s("127.0.0.1", server.port());
    AnswerReader reader(s);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        ASSERT_TRUE(s.send(std::string(c.method) + " " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        auto answer = reader.next();
        ASSERT_TRUE(answer) << "no answer on the kept connection";
        EXPECT_EQ(answer->status, c.status) << answer->head;
        auto at = answer->head.find("\r\nAllow: ");
        if (c.allow) {
            ASSERT_NE(at, std::string::npos) << answer->head;
            EXPECT_EQ(answer->head.substr(at + 9, answer->head.find("\r\n", at + 2) - at - 9), c.allow);
        } else {
            EXPECT_EQ(at, std::string::npos) << answer->head;
        }
    }
}

TEST_F(HttpFraming, PipelinedRequestsAreAnsweredInOrderAndHeadHasNoBody)
{
    const std::string video = readFile(server.content / "episodes/7/video.mp4");
    RawSocket s("127.0.0.1", server.port());
    // Sent at once, before any answer is read.
    ASSERT_TRUE(s.send(getRequest("/lumetta/7/thumbnail") + "HEAD /lumetta/7/video/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                       + "GET /lumetta/7/video/ HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=10-19\r\n\r\n"
                       + getRequest("/nothing-here") + getRequest("/probe")));
    AnswerReader reader(s);
    auto thumbnail = reader.next();
    auto head = reader.next(/*bodyless=*/true);
    auto range = reader.next();
    auto missing = reader.next();
    auto probe = reader.next();
    ASSERT_TRUE(thumbnail && head && range && missing && probe);
    EXPECT_EQ(thumbnail->body, readFile(server.content / "episodes/7/thumbnail.png"));
    EXPECT_EQ(head->status, 200);
    EXPECT_NE(head->head.find("Content-Length: " + std::to_string(video.size()) + "\r\n"), std::string::npos) << head->head;
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->body, video.substr(10, 10));
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(probe->body, "ok");
}

TEST_F(HttpFraming, ABodyThatWaitsFor100ContinueGetsItUnlessTheHeadIsRefused)
{
    const std::string body = R"({"identifier":"continued","data":{}})";
    const std::string head = "POST /analytics/ HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n";
    {
        RawSocket s("127.0.0.1", server.port());
        ASSERT_TRUE(s.send(head + "Content-Type: application/json\r\n\r\n"));
        AnswerReader reader(s);
        auto go = reader.next();
        ASSERT_TRUE(go) << "no 100 Continue while the body waits for it";
        EXPECT_EQ(go->head, "HTTP/1.1 100 Continue\r\n");
        ASSERT_TRUE(s.send(body));
        auto answer = reader.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200) << answer->body;
    }
    {
        // Refused on its head: the final answer at once, and the body is never asked for.
        RawSocket s("127.0.0.1", server.port());
        ASSERT_TRUE(s.send(head + "Content-Type: text/plain\r\n\r\n"));
        AnswerReader reader(s);
        auto answer = reader.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 415);
        EXPECT_NE(answer->head.find("Connection: close\r\n"), std::string::npos) << answer->head;
        EXPECT_TRUE(reader.closedWithNothingMore());
    }
}

TEST_F(HttpFraming, RequestsBeforeAHalfCloseAreStillAnswered)
{
    // A client that sends its requests and shuts its sending side, as some HTTP/1.0 tools do.
    RawSocket s("127.0.0.1", server.port());
    ASSERT_TRUE(s.send(getRequest("/probe") + getRequest("/lumetta/7/thumbnail") + "GET /probe HTTP/1.1\r\nHost: x"));
    ASSERT_EQ(::shutdown(s.fd(), SHUT_WR), 0);
    AnswerReader reader(s);
    auto probe = reader.next();
    auto thumbnail = reader.next();
    ASSERT_TRUE(probe && thumbnail);
    EXPECT_EQ(probe->body, "ok");
    EXPECT_EQ(thumbnail->status, 200);
    EXPECT_TRUE(reader.closedWithNothingMore()) << "the unfinished third request is never answered";
}
