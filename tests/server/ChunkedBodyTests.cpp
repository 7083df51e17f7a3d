#include <gtest/gtest.h>

#include "ChunkedBody.h"

using namespace lumetta::server::http;

namespace {

struct Decoded {
    ChunkedBody::Status status = ChunkedBody::Status::NeedMore;
    std::string data;
    size_t consumed = 0;
};

Decoded decode(const std::string& text, size_t step)
{
    ChunkedBody chunked(64);
    Decoded out;
    std::string pending;
    for (size_t at = 0; at < text.size() && out.status == ChunkedBody::Status::NeedMore; at += step) {
        pending += text.substr(at, step);
        size_t used = 0;
        out.status = chunked.feed(pending, &used, [&](std::string_view d) { out.data += d; });
        out.consumed += used;
        pending.erase(0, used);
    }
    return out;
}

} // namespace

TEST(ChunkedBody, DecodesInPiecesOfAnySizeAndStopsAtItsEnd)
{
    const std::string body = "5\r\nhello\r\n1;ext=\"x\"\r\n \r\nA\r\n0123456789\r\n0\r\nTrailer: t\r\n\r\n";
    for (size_t step = 1; step <= body.size(); ++step) {
        SCOPED_TRACE("pieces of " + std::to_string(step));
        Decoded d = decode(body + "GET", step);
        EXPECT_EQ(d.status, ChunkedBody::Status::Done);
        EXPECT_EQ(d.data, "hello 0123456789");
        EXPECT_EQ(d.consumed, body.size());
    }
}

TEST(ChunkedBody, RefusesWhatItCannotFrameExactly)
{
    const char* bodies[] = {
        "x\r\n",                       // no size
        "5\nhello\r\n0\r\n\r\n",       // a bare LF
        "5\r\nhelloX\r\n0\r\n\r\n",    // data longer than its size
        "1000000000000000\r\n",        // 16 hex digits
        "5 x\r\nhello\r\n0\r\n\r\n",   // something other than an extension after the size
        "0\r\nnot a field\r\n\r\n",    // a trailer that is no field
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(decode(body, 3).status, ChunkedBody::Status::Bad);
    }
    // Trailers past their bound (64 bytes here), even without a line end.
    EXPECT_EQ(decode("0\r\nX: " + std::string(100, 'a'), 10).status, ChunkedBody::Status::Bad);
}
