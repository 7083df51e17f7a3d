// One episode of the library, as stored in "lumetta.settings" (one JSON object per record,
// with these keys; "size_bytes" and "sha256" only when the catalogue gave them, and a file
// written before they existed reads as records without them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumetta {

struct EpisodeRecord {
    static constexpr double kDefaultSize = 158;

    std::string id;
    nlohmann::json pk;         // number or text, as the server sends it
    std::string thumbnail;     // stem of the id + "." + language + ".thumbnail.png" (shell/EpisodeFileNames.h)
    std::string screenshot;    // stem of the id + "." + language + ".screenshot.png"
    std::string header;        // title
    std::string text;          // description
    bool is_downloaded = false;
    bool now_downloading = false;
    bool is_favourite = false;
    bool is_new = false;
    std::string videoFile;     // stored as "video": {"file": ...}
    double size = kDefaultSize;
    // What the catalogue says the video is, so a download can be checked against it.
    std::optional<std::int64_t> size_bytes; // its length in bytes, above 0
    std::optional<std::string> sha256;      // its SHA-256, 64 lowercase hexadecimal digits

    // The catalogue's "size_bytes" and "sha256" as a record keeps them: none for a value of
    // the wrong type or form (which the caller may report).
    static std::optional<std::int64_t> videoSizeFrom(const nlohmann::json& value);
    static std::optional<std::string> videoHashFrom(const nlohmann::json& value);

    // pk as it goes into a server path: whole numbers without a fraction, text verbatim.
    std::string pkText() const;
    // Whether the library can keep the record: its id passes the id rule (shell/EpisodeId.h) and
    // its three file names are the ones derived from that id, so nothing stored builds a path of
    // its own. (The pk only goes into server paths, percent-encoded as one segment.)
    bool isKeepable(std::string_view language) const;

    bool operator==(const EpisodeRecord&) const = default;

    nlohmann::json toJson() const;
    // None when the object lacks a key or a key has the wrong type, or the pk is a number
    // beyond a 64-bit integer; `why` then says which. A size no file could have (negative, not
    // finite, beyond 2^53) decodes as the default size.
    static std::optional<EpisodeRecord> fromJson(const nlohmann::json& j, std::string* why = nullptr);
};

} // namespace lumetta
