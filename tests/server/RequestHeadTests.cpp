// The head parser as bytes trickle in: fed a byte at a time it reads every head exactly as when
// the head comes whole, and refuses as soon as a line passes its bound, before it ends.
#include <gtest/gtest.h>

#include "RequestHead.h"

using namespace lumetta::server::http;

namespace {

struct Parsed {
    HeadResult result;
    HttpRequest request;
    size_t consumed = 0;
};

// Feeds `text` in pieces of `step` bytes, keeping what the parser leaves, as a connection does.
Parsed feed(const std::string& text, size_t step, HeadLimits limits = {})
{
    RequestHeadParser parser(limits);
    Parsed parsed;
    std::string pending;
    for (size_t at = 0; at < text.size(); at += step) {
        pending += text.substr(at, step);
        size_t used = 0;
        parsed.result = parser.feed(pending, &used, parsed.request);
        parsed.consumed += used;
        pending.erase(0, used);
        if (parsed.result.state != HeadState::NeedMore)
            break;
    }
    return parsed;
}

} // namespace

TEST(RequestHead, AByteAtATimeReadsAsTheWholeHead)
{
    const std::string heads[] = {
        "GET /lumetta/7/video/?a=%20b HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nRange: bytes=10-\r\nX-Empty:\r\n\r\n",
        "\r\nPOST http://host/analytics/ HTTP/1.1\nHost: host\nContent-Length: 12\n\n",
        "GET /%6cumetta/ HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
    };
    for (const auto& head : heads) {
        SCOPED_TRACE(head);
        Parsed whole = feed(head + "next", head.size() + 4);
        Parsed trickled = feed(head + "next", 1);
        ASSERT_EQ(whole.result.state, HeadState::Done);
        ASSERT_EQ(trickled.result.state, HeadState::Done);
        EXPECT_EQ(trickled.consumed, head.size()) << "the head's end is where the next bytes begin";
        EXPECT_EQ(whole.consumed, head.size());
        EXPECT_EQ(trickled.request.method, whole.request.method);
        EXPECT_EQ(trickled.request.path, whole.request.path);
        EXPECT_EQ(trickled.request.query, whole.request.query);
        EXPECT_EQ(trickled.request.headers, whole.request.headers);
    }
    Parsed first = feed(heads[0], 1);
    EXPECT_EQ(first.request.path, "/lumetta/7/video/");
    EXPECT_EQ(first.request.query, "a=%20b");
    EXPECT_EQ(first.request.header("range"), "bytes=10-");
    EXPECT_EQ(first.request.header("X-Empty"), "");
    EXPECT_EQ(feed(heads[1], 1).request.path, "/analytics/");
    EXPECT_EQ(feed(heads[2], 1).request.path, "/lumetta/");
}

TEST(RequestHead, ALinePastItsBoundIsRefusedBeforeItEnds)
{
    HeadLimits limits{.maxTarget = 100, .maxHeaderBytes = 200, .maxHeaders = 3};
    struct Case {
        std::string text;   // never ends its line
        int status;
    };
    const Case cases[] = {
        {"GET /" + std::string(1000, 'a'), 414},
        {"GET / HTTP/1.1\r\nX-A: " + std::string(1000, 'a'), 431},
        {"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n", 431},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Parsed parsed = feed(c.text, 7, limits);
        EXPECT_EQ(parsed.result.state, HeadState::Refused);
        EXPECT_EQ(parsed.result.status, c.status);
    }
}
