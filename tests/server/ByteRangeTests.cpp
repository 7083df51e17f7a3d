/*
 * Runs a table of Range header values, each with a file size, through resolveRange and compares
 * the kind, first byte and length of the answer. Where a row expects a Content-Range text, the
 * same answer and size are passed on to contentRangeField.
 */
#include <gtest/gtest.h>

#include "ByteRange.h"

using namespace lumetta::server::http;

namespace {

// The expected numbers depend on the kind: Whole has first 0 and the full size as length, and
// Unsatisfiable has 0 for both.
struct Case {
    const char* header;
    uint64_t size;
    RangeKind kind;
    uint64_t first;
    uint64_t length;
    const char* contentRange;   // for Partial and Unsatisfiable
};

// Ends are inclusive, so 0-99 is 100 bytes. An end beyond the file is cut to its last byte:
// 500-5000 of 1000 gives 500 to 999, length 500. A suffix counts from the end: -10 starts at 1000
// - 10 = 990, and -5000 takes the whole file but stays Partial.
const Case kCases[] = {
    {"bytes=0-99", 1000, RangeKind::Partial, 0, 100, "bytes 0-99/1000"},
    {"bytes=900-", 1000, RangeKind::Partial, 900, 100, "bytes 900-999/1000"},
    {"bytes=999-", 1000, RangeKind::Partial, 999, 1, "bytes 999-999/1000"},
    {"bytes=-10", 1000, RangeKind::Partial, 990, 10, "bytes 990-999/1000"},
    {"bytes=-5000", 1000, RangeKind::Partial, 0, 1000, "bytes 0-999/1000"},
    {"bytes=500-5000", 1000, RangeKind::Partial, 500, 500, "bytes 500-999/1000"},
    {" bytes= 5 - 9 ", 1000, RangeKind::Partial, 5, 5, "bytes 5-9/1000"},
    // The last byte exactly, one past it, and a single byte.
    {"bytes=0-999", 1000, RangeKind::Partial, 0, 1000, "bytes 0-999/1000"},
    {"bytes=0-1000", 1000, RangeKind::Partial, 0, 1000, "bytes 0-999/1000"},
    {"bytes=999-999", 1000, RangeKind::Partial, 999, 1, "bytes 999-999/1000"},
    {"bytes=0-0", 1000, RangeKind::Partial, 0, 1, "bytes 0-0/1000"},
    {"bytes=-1", 1000, RangeKind::Partial, 999, 1, "bytes 999-999/1000"},
    {"bytes=-1000", 1000, RangeKind::Partial, 0, 1000, "bytes 0-999/1000"},
    {"bytes=1000-", 1000, RangeKind::Unsatisfiable, 0, 0, "bytes */1000"},
    {"bytes=1000-1000", 1000, RangeKind::Unsatisfiable, 0, 0, "bytes */1000"},
    {"bytes=123456789-123456790", 1000, RangeKind::Unsatisfiable, 0, 0, "bytes */1000"},
    {"bytes=-0", 1000, RangeKind::Unsatisfiable, 0, 0, "bytes */1000"},
    {"bytes=0-", 0, RangeKind::Unsatisfiable, 0, 0, "bytes */0"},
    // Not understood: the whole file goes out.
    {"bytes=9-5", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"bytes=0-1,5-9", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"items=0-9", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"bytes=abc-", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"bytes=-", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"bytes=99999999999999999999999-", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"bytes=0-18446744073709551616", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"bytes=+1-2", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"bytes=1-2-3", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"bytes=0x10-", 1000, RangeKind::Whole, 0, 1000, nullptr},
    {"bytes 0-9", 1000, RangeKind::Whole, 0, 1000, nullptr},
};

} // namespace

TEST(ByteRange, ResolvesEachHeaderAgainstTheFileSize)
{
    for (const auto& c : kCases) {
        // Names the row in a failure message, since all rows share the same expectations.
        SCOPED_TRACE(std::string("Range: ") + c.header + " size " + std::to_string(c.size));
        auto answer = resolveRange(c.header, c.size);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.first, c.first);
        EXPECT_EQ(answer.length, c.length);
        // Rows of kind Whole have null here, and the field is not asked for.
        if (c.contentRange) {
            EXPECT_EQ(contentRangeField(answer, c.size), c.contentRange);
        }
    }
}
