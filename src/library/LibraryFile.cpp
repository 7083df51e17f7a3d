#include "library/LibraryFile.h"

#include <cmath>
#include <string_view>

#include "shell/Utf8.h"

namespace lumetta {

namespace {

void appendEscape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
}

// Copies runs of plain bytes whole; only quotes, backslashes and control characters are escaped.
void appendString(std::string& out, std::string_view value) {
    const std::size_t rollback = out.size();
    out += '"';
    std::size_t runStart = 0, i = 0;
    while (i < value.size()) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && i + 1 < value.size() &&
                   (static_cast<unsigned char>(value[i + 1]) & 0xC0) == 0x80) {
            // A two-byte letter (all of Cyrillic): always a valid sequence, so no deeper look.
            i += 2;
        } else if (c >= 0x80) {
            const std::size_t n = utf8Sequence(value.substr(i));
            if (!n) {
                // Rare: let the JSON library's own replacement rule decide, byte for byte.
                out.resize(rollback);
                out += nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                return;
            }
            i += n;
        } else {
            out.append(value.data() + runStart, i - runStart);
            appendEscape(out, c);
            runStart = ++i;
        }
    }
    out.append(value.data() + runStart, i - runStart);
    out += '"';
}

void appendKey(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

void appendBool(std::string& out, bool value) { out += value ? "true" : "false"; }

} // namespace

std::string libraryFileText(const std::vector<EpisodeRecord>& records, const std::vector<std::string>& keptAside) {
    // Room for all of it at once: a large library would otherwise be copied as the text grows.
    std::size_t room = 2;
    for (const EpisodeRecord& r : records)
        room += 256 + r.header.size() + r.text.size() + r.id.size() + r.thumbnail.size() + r.screenshot.size() +
                r.videoFile.size() + (r.pk.is_string() ? r.pk.get_ref<const std::string&>().size() : 0);
    for (const std::string& item : keptAside)
        room += item.size() + 1;
    std::string out;
    out.reserve(room);
    out += '[';
    bool first = true;
    for (const EpisodeRecord& r : records) {
        if (!first) out += ',';
        first = false;
        // The members in the order the JSON document keeps them: by name.
        out += '{';
        appendKey(out, "header");
        appendString(out, r.header);
        out += ',';
        appendKey(out, "id");
        appendString(out, r.id);
        out += ',';
        appendKey(out, "is_downloaded");
        appendBool(out, r.is_downloaded);
        out += ',';
        appendKey(out, "is_favourite");
        appendBool(out, r.is_favourite);
        out += ',';
        appendKey(out, "is_new");
        appendBool(out, r.is_new);
        out += ',';
        appendKey(out, "now_downloading");
        appendBool(out, r.now_downloading);
        out += ',';
        appendKey(out, "pk");
        out += r.pk.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += ',';
        appendKey(out, "screenshot");
        appendString(out, r.screenshot);
        out += ',';
        if (r.sha256) {
            appendKey(out, "sha256");
            appendString(out, *r.sha256);
            out += ',';
        }
        appendKey(out, "size");
        if (r.size == std::floor(r.size) && std::fabs(r.size) < 9.2e18)
            out += std::to_string(static_cast<long long>(r.size));
        else
            out += nlohmann::json(r.size).dump();
        out += ',';
        if (r.size_bytes) {
            appendKey(out, "size_bytes");
            out += std::to_string(*r.size_bytes);
            out += ',';
        }
        appendKey(out, "text");
        appendString(out, r.text);
        out += ',';
        appendKey(out, "thumbnail");
        appendString(out, r.thumbnail);
        out += ',';
        appendKey(out, "video");
        out += "{\"file\":";
        appendString(out, r.videoFile);
        out += "}}";
    }
    for (const std::string& item : keptAside) {
        if (!first) out += ',';
        first = false;
        out += item;
    }
    out += ']';
    return out;
}

} // namespace lumetta
