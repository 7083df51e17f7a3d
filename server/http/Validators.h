// The validators of a file's answer and the conditional requests they decide (RFC 9110 section
// 13): If-Match, If-Unmodified-Since, If-None-Match and If-Modified-Since in the order 13.2.2
// gives, and If-Range for a Range request.
//
//   Validators v = validatorsFor(info.st_mtime, info.st_size);  // ETag "5f3e2a1b-30d40"
//   switch (checkPreconditions(request, v)) { case Precondition::NotModified: return 304; ... }
//   bool useRange = ifRangeHolds(request, v);   // false: send the whole file with 200
//
// The ETag is built as nginx builds its own, from the modification time in seconds and the size
// in hex, so that an exported tree served by nginx (with modification times kept) answers with the
// very validators of this server, and a download begun on one can resume on the other.
#pragma once

#include <cstdint>
#include <string>

#include "HttpRequest.h"

namespace lumetta::server::http {

struct Validators {
    std::string etag;           // a strong entity tag, quotes included
    std::string lastModified;   // an IMF-fixdate
    int64_t modified = 0;       // the same, in seconds since the epoch
};

Validators validatorsFor(int64_t modifiedSeconds, uint64_t size);

enum class Precondition { Proceed, NotModified, Failed };

// For GET and HEAD: NotModified is a 304, Failed a 412.
Precondition checkPreconditions(const HttpRequest& request, const Validators& validators);

// Whether a Range header may be honoured: there is no If-Range, or it names these validators
// (an entity tag by strong comparison, a date by exact equality with Last-Modified).
bool ifRangeHolds(const HttpRequest& request, const Validators& validators);

} // namespace lumetta::server::http
