/*
 * Derives a file's entity tag and date from its modification time and size, then weighs a
 * request's conditional headers against them. checkPreconditions first settles the headers that
 * demand an unchanged file, then those that spare the client a copy it has; in both pairs the tag
 * header displaces the date header. ifRangeHolds separately decides whether a partial answer still
 * fits what the client holds.
 */
#include "Validators.h"

#include <cstdio>
#include <string_view>

#include "HttpDate.h"

namespace lumetta::server::http {

namespace {

enum class Comparison { Strong, Weak };

// Whether the list of entity tags in `field` (or "*") holds `etag`. A list that does not parse
// holds nothing.
bool listHolds(std::string_view field, std::string_view etag, Comparison comparison)
{
    auto skipBlanksAndCommas = [&] {
        while (!field.empty() && (field.front() == ' ' || field.front() == '\t' || field.front() == ','))
            field.remove_prefix(1);
    };
    skipBlanksAndCommas();
    if (field == "*")
        return true;
    while (!field.empty()) {
        bool weak = false;
        if (field.substr(0, 2) == "W/") {
            weak = true;
            field.remove_prefix(2);
        }
        if (field.empty() || field.front() != '"')
            return false;
        size_t close = field.find('"', 1);
        if (close == std::string_view::npos)
            return false;
        // The quotes stay in the tag because validators.etag carries them too.
        std::string_view tag = field.substr(0, close + 1);
        field.remove_prefix(close + 1);
        // The W/ was cut off above, so W/"a-1" equals "a-1" here and the comparison kind decides
        // whether it counts.
        if (tag == etag && (comparison == Comparison::Weak || !weak))
            return true;
        skipBlanksAndCommas();
    }
    return false;
}

bool isGetOrHead(const HttpRequest& request) { return request.method == "GET" || request.method == "HEAD"; }

} // namespace

Validators validatorsFor(int64_t modifiedSeconds, uint64_t size)
{
    // Two numbers of up to 16 hex digits, a dash, two quotes and the terminator need at most 36
    // characters.
    char etag[48];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", static_cast<unsigned long long>(modifiedSeconds),
                  static_cast<unsigned long long>(size));
    return {etag, formatHttpDate(modifiedSeconds), modifiedSeconds};
}

Precondition checkPreconditions(const HttpRequest& request, const Validators& validators)
{
    if (auto ifMatch = request.header("If-Match")) {
        if (!listHolds(*ifMatch, validators.etag, Comparison::Strong))
            return Precondition::Failed;
    } else if (auto ifUnmodifiedSince = request.header("If-Unmodified-Since")) {
        auto date = parseHttpDate(*ifUnmodifiedSince);
        if (date && validators.modified > *date)
            return Precondition::Failed;
    }
    if (auto ifNoneMatch = request.header("If-None-Match")) {
        // A match means the client's copy is current: a read gets 304, another method is refused.
        if (listHolds(*ifNoneMatch, validators.etag, Comparison::Weak))
            return isGetOrHead(request) ? Precondition::NotModified : Precondition::Failed;
    } else if (auto ifModifiedSince = request.header("If-Modified-Since"); ifModifiedSince && isGetOrHead(request)) {
        auto date = parseHttpDate(*ifModifiedSince);
        // Equality counts as unmodified: a file of second 1000 gives 304 for a date of 1000 or
        // later. A date that does not parse is ignored.
        if (date && validators.modified <= *date)
            return Precondition::NotModified;
    }
    return Precondition::Proceed;
}

bool ifRangeHolds(const HttpRequest& request, const Validators& validators)
{
    auto ifRange = request.header("If-Range");
    if (!ifRange)
        return true;
    std::string_view value = *ifRange;
    if (!value.empty() && (value.front() == '"' || value.substr(0, 2) == "W/"))
        return value == validators.etag;   // a weak tag never matches
    // An unreadable date gives false, so the whole file is sent.
    auto date = parseHttpDate(value);
    return date && *date == validators.modified;
}

} // namespace lumetta::server::http
