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

void appendRecord(std::string& out, const EpisodeRecord& r) {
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

std::size_t roomFor(const EpisodeRecord& r) {
    return 256 + r.header.size() + r.text.size() + r.id.size() + r.thumbnail.size() + r.screenshot.size() +
           r.videoFile.size() + (r.pk.is_string() ? r.pk.get_ref<const std::string&>().size() : 0);
}

// Writes the list around each record's text, which `recordText` appends.
template <class RecordText>
std::string listText(const std::vector<EpisodeRecord>& records, const std::vector<std::string>& keptAside,
                     RecordText&& recordText) {
    // Room for all of it at once: a large library would otherwise be copied as the text grows.
    std::size_t room = 2;
    for (const EpisodeRecord& r : records) room += roomFor(r);
    for (const std::string& item : keptAside) room += item.size() + 1;
    std::string out;
    out.reserve(room);
    out += '[';
    bool first = true;
    for (const EpisodeRecord& r : records) {
        if (!first) out += ',';
        first = false;
        recordText(out, r);
    }
    for (const std::string& item : keptAside) {
        if (!first) out += ',';
        first = false;
        out += item;
    }
    out += ']';
    return out;
}

} // namespace

std::string libraryFileText(const std::vector<EpisodeRecord>& records, const std::vector<std::string>& keptAside) {
    return listText(records, keptAside, appendRecord);
}

std::unique_ptr<LibraryText::Part> LibraryText::Match::take(const std::string& id) {
    // Most saves keep the order, or move one record: the next part or the one after it is
    // this record's, and only a record that moved needs the index.
    for (std::size_t k = next; k < std::min(next + 2, parts.size()); ++k) {
        if (parts[k] && parts[k]->record.id == id) {
            next = k + 1;
            return std::move(parts[k]);
        }
    }
    if (!indexed) {
        for (std::size_t k = 0; k < parts.size(); ++k)
            if (parts[k]) index.try_emplace(parts[k]->record.id, k);
        indexed = true;
    }
    // A part already taken (a second record of the same id) is gone: that record is written afresh.
    const auto it = index.find(id);
    return it != index.end() ? std::move(parts[it->second]) : nullptr;
}

std::string LibraryText::of(const std::vector<EpisodeRecord>& records, const std::vector<std::string>& keptAside) {
    Match last{m_parts};
    std::vector<std::unique_ptr<Part>> parts;
    parts.reserve(records.size());
    std::string text = listText(records, keptAside, [&](std::string& out, const EpisodeRecord& r) {
        std::unique_ptr<Part> part = last.take(r.id);
        if (!part || !(part->record == r)) {
            part = std::make_unique<Part>();
            part->record = r;
            appendRecord(part->text, r);
        }
        out += part->text;
        parts.push_back(std::move(part));
    });
    // Records that left the library leave the memory too.
    m_parts = std::move(parts);
    return text;
}

} // namespace lumetta
