#include "shell/EpisodeRecord.h"

#include <cmath>

#include "shell/EpisodeFileNames.h"
#include "shell/EpisodeId.h"

namespace lumetta {

namespace {

// Doubles at or beyond 2^63 have no 64-bit integer; casting them is undefined.
constexpr double kInt64Limit = 9223372036854775808.0;
// The largest size kept as stored: whole bytes, exact in a double.
constexpr double kMaxSize = 9007199254740992.0;

bool wholeInInt64(double v) { return std::isfinite(v) && v == std::floor(v) && v > -kInt64Limit && v < kInt64Limit; }

} // namespace

std::optional<std::int64_t> EpisodeRecord::videoSizeFrom(const nlohmann::json& value) {
    // Whole bytes within what a double holds exactly, as JSON readers elsewhere keep them.
    constexpr std::int64_t kLargest = 1LL << 53;
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > 0 && v <= static_cast<std::uint64_t>(kLargest)) return static_cast<std::int64_t>(v);
    } else if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v > 0 && v <= kLargest) return v;
    }
    return std::nullopt;
}

std::optional<std::string> EpisodeRecord::videoHashFrom(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    std::string hex = value.get<std::string>();
    if (hex.size() != 64) return std::nullopt;
    for (char& c : hex) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    return hex;
}

std::string EpisodeRecord::pkText() const {
    if (pk.is_string()) return pk.get<std::string>();
    if (pk.is_number_integer() || pk.is_number_unsigned()) return pk.dump();
    if (pk.is_number_float()) {
        const double v = pk.get<double>();
        if (wholeInInt64(v)) return std::to_string(static_cast<long long>(v));
        return pk.dump();
    }
    return {};
}

bool EpisodeRecord::isKeepable(std::string_view language) const {
    if (!isKeptEpisodeId(id)) return false;
    const EpisodeFileNames names = episodeFileNames(id, language);
    return thumbnail == names.thumbnail && screenshot == names.screenshot && videoFile == names.video;
}

nlohmann::json EpisodeRecord::toJson() const {
    nlohmann::json j = {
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
        {"size", wholeInInt64(size) ? nlohmann::json(static_cast<long long>(size)) : nlohmann::json(size)},
    };
    if (size_bytes) j["size_bytes"] = *size_bytes;
    if (sha256) j["sha256"] = *sha256;
    return j;
}

std::optional<EpisodeRecord> EpisodeRecord::fromJson(const nlohmann::json& j, std::string* why) {
    const auto reject = [&](const std::string& reason) -> std::optional<EpisodeRecord> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (!j.is_object()) return reject("не объект");
    std::string missing;
    const auto text = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) {
            missing = key;
            return false;
        }
        out = it->get<std::string>();
        return true;
    };
    const auto flag = [&](const char* key, bool& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_boolean()) {
            missing = key;
            return false;
        }
        out = it->get<bool>();
        return true;
    };

    EpisodeRecord r;
    if (!text("id", r.id)) return reject("нет текста id");
    auto pk = j.find("pk");
    if (pk == j.end() || !(pk->is_number() || pk->is_string())) return reject("нет pk");
    // A key beyond a 64-bit integer (1e300, or digits the reader could only keep as a double)
    // names no episode of the server.
    if (pk->is_number_float() && !(std::fabs(pk->get<double>()) < kInt64Limit)) return reject("pk вне диапазона");
    r.pk = *pk;
    auto video = j.find("video");
    if (video == j.end() || !video->is_object()) return reject("нет video");
    auto file = video->find("file");
    if (file == video->end() || !file->is_string()) return reject("нет video.file");
    r.videoFile = file->get<std::string>();
    auto size = j.find("size");
    if (size == j.end() || !size->is_number()) return reject("нет size");
    // Nothing but the seed sets a size; one no file could have is shown as the seed's.
    const double stored = size->get<double>();
    r.size = std::isfinite(stored) && stored >= 0 && stored <= kMaxSize ? stored : kDefaultSize;

    if (!text("thumbnail", r.thumbnail) || !text("screenshot", r.screenshot) || !text("header", r.header) ||
        !text("text", r.text))
        return reject("нет текста " + missing);
    if (!flag("is_downloaded", r.is_downloaded) || !flag("now_downloading", r.now_downloading) ||
        !flag("is_favourite", r.is_favourite) || !flag("is_new", r.is_new))
        return reject("нет флага " + missing);
    // Optional, and only checks of a download: a damaged value is dropped, the record kept.
    if (auto it = j.find("size_bytes"); it != j.end()) r.size_bytes = videoSizeFrom(*it);
    if (auto it = j.find("sha256"); it != j.end()) r.sha256 = videoHashFrom(*it);
    return r;
}

} // namespace lumetta
