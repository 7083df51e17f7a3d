// Resolves an HTTP Range header against a file size, for the video downloads.
//
//   auto answer = resolveRange(req.get_header_value("Range"), fileSize);
//   if (answer.kind == RangeKind::Partial) { /* 206, bytes answer.first .. answer.first+answer.length-1 */ }
//
// Only single ranges are honoured; a header we do not understand (several ranges, other units,
// bad syntax) is ignored and the whole file goes out, as HTTP allows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumetta::server::http {

enum class RangeKind { Whole, Partial, Unsatisfiable };

struct RangeAnswer {
    RangeKind kind = RangeKind::Whole;
    uint64_t first = 0;
    uint64_t length = 0;
};

RangeAnswer resolveRange(std::string_view header, uint64_t size);

// "bytes 0-99/1000" for a partial answer, "bytes */1000" for an unsatisfiable one.
std::string contentRangeField(const RangeAnswer& answer, uint64_t size);

} // namespace lumetta::server::http
