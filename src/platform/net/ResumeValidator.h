// The version of a partial download, kept beside it so that the next attempt can ask for the
// rest of that very version ("If-Range"): the answer's strong ETag, else its Last-Modified.
// A weak ETag (W/"...") names no exact bytes, so it is never used. The small file holds one
// line, "etag <value>" or "modified <value>"; a damaged one counts as none.
//
//   if (auto v = ResumeValidator::read(resumeValidatorPath(part))) ask("If-Range: " + v->value);
//   ResumeValidator::fromHeaders(answer.headers) ... ->write(path);
#pragma once

#include <optional>
#include <string>

#include "platform/Http.h"

namespace platform::net {

struct ResumeValidator {
    enum class Kind { ETag, LastModified };
    Kind kind = Kind::ETag;
    std::string value; // as the server sent it, quotes of an ETag included

    // The validator an answer carries; none when it has neither a strong ETag nor a
    // Last-Modified fit to be sent back (printable ASCII, at most 512 bytes).
    static std::optional<ResumeValidator> fromHeaders(const HttpHeaders& headers);
    static std::optional<ResumeValidator> read(const std::string& path);
    // Written to a temporary and renamed over `path`, so a cut write leaves no half a line.
    bool write(const std::string& path) const;
    static void remove(const std::string& path);
};

} // namespace platform::net
