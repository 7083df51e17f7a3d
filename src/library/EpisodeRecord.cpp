/*
 * Converts an episode record to and from its JSON form and gives its pk as plain text. Reading is
 * all or nothing: fields are checked for presence and type while a local record fills up, and the
 * first that fails yields no record. Since pk is held as a JSON value, a number or a string goes
 * back out in the kind it came in.
 */
#include "library/EpisodeRecord.h"

#include <cmath>

namespace lumetta {

namespace {

// A whole number that fits a long long; a damaged file's 1e308 must not be cast (undefined).
bool isWholeInRange(double v) {
    // The bounds sit just inside the long long range, whose upper end is about 9.223e18, so
    // rounding in the double cannot push the cast over.
    return std::isfinite(v) && v == std::floor(v) && v >= -9.2e18 && v <= 9.2e18;
}

} // namespace

std::string EpisodeRecord::pkText() const {
    // Taken directly because dump() would put quotes around it.
    if (pk.is_string()) return pk.get<std::string>();
    if (pk.is_number_integer() || pk.is_number_unsigned()) return pk.dump();
    if (pk.is_number_float()) {
        const double v = pk.get<double>();
        // A pk stored as 7.0 gives "7", the same text as the integer 7; 7.5 goes to dump().
        if (isWholeInRange(v)) return std::to_string(static_cast<long long>(v));
        return pk.dump();
    }
    return {};
}

nlohmann::json EpisodeRecord::toJson() const {
    return {
        {"id", id},
        {"pk", pk},
        {"thumbnail", thumbnail},
        {"screenshot", screenshot},
        {"header", header},
        {"text", text},
        {"is_downloaded", is_downloaded},
        {"now_downloading", now_downloading},
        {"is_favourite", is_favourite},
        {"is_new", is_new},
        {"video", {{"file", videoFile}}},
        // 158, not 158.0: a whole size stays a whole number in the file.
        {"size", isWholeInRange(size) ? nlohmann::json(static_cast<long long>(size)) : nlohmann::json(size)},
    };
}

std::optional<EpisodeRecord> EpisodeRecord::fromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    // The type is tested before get, which throws on a mismatch; on false the target keeps its
    // value.
    const auto text = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    const auto flag = [&](const char* key, bool& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_boolean()) return false;
        out = it->get<bool>();
        return true;
    };

    EpisodeRecord r;
    auto pk = j.find("pk");
    if (pk == j.end() || !(pk->is_number() || pk->is_string())) return std::nullopt;
    r.pk = *pk;
    auto video = j.find("video");
    if (video == j.end() || !video->is_object()) return std::nullopt;
    auto file = video->find("file");
    if (file == video->end() || !file->is_string()) return std::nullopt;
    r.videoFile = file->get<std::string>();
    auto size = j.find("size");
    if (size == j.end() || !size->is_number()) return std::nullopt;
    r.size = size->get<double>();

    if (!text("id", r.id) || !text("thumbnail", r.thumbnail) || !text("screenshot", r.screenshot) ||
        !text("header", r.header) || !text("text", r.text))
        return std::nullopt;
    // Only JSON true or false passes; a stored 0 or 1 rejects the whole record.
    if (!flag("is_downloaded", r.is_downloaded) || !flag("now_downloading", r.now_downloading) ||
        !flag("is_favourite", r.is_favourite) || !flag("is_new", r.is_new))
        return std::nullopt;
    return r;
}

} // namespace lumetta
