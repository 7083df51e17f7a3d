// Reading the build's settings file: a JSON object whose keys are the field names of Settings.
// A field of the wrong type keeps its default, so a half-edited file still starts the app.
#include "shell/Settings.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace lumetta {

namespace {

// An empty string in the file is still a string and replaces the default; only a missing key or
// another type leaves the field as it was.
void readString(const nlohmann::json& j, const char* key, std::string& field) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) field = it->get<std::string>();
}

// Bounds must be positive counts; anything else keeps the default.
template <typename T>
void readPositive(const nlohmann::json& j, const char* key, T& field) {
    // A fraction such as 5.0 is not an integer to the JSON library, so it keeps the default as
    // well.
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return;
    // The limit of the field's own type, widened so that the comparison happens before the cast.
    // Where long has 32 bits, 3000000000 is above 2147483647 and the default stays, instead of a
    // wrapped value being stored.
    const std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    // The parser stores integers without a minus sign as unsigned and negative ones as signed.
    // Each kind is read in its own type, so -1 is seen as -1 and refused, not as a huge positive
    // number.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > 0 && value <= largest) field = static_cast<T>(value);
    } else if (const auto value = it->get<std::int64_t>(); value > 0 && static_cast<std::uint64_t>(value) <= largest) {
        field = static_cast<T>(value);
    }
}

} // namespace

// A file that opens but is empty also gives none, because empty text is not valid JSON.
std::optional<Settings> Settings::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parse(buffer.str());
}

std::optional<Settings> Settings::parse(const std::string& text) {
    // The false turns exceptions off: broken text comes back as a discarded value, which the next
    // line tests.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;

    // Starts from the defaults in the struct, and each line below may replace one. Keys not listed
    // here are ignored, so a new field needs its own line to be readable from the file.
    Settings s;
    readString(j, "serverBase", s.serverBase);
    readString(j, "probeLink", s.probeLink);
    readString(j, "pushBackend", s.pushBackend);
    readString(j, "pushApplicationKey", s.pushApplicationKey);
    readString(j, "pushProjectNumber", s.pushProjectNumber);
    readString(j, "vkAppId", s.vkAppId);
    readString(j, "vkApiHost", s.vkApiHost);
    readString(j, "facebookAppId", s.facebookAppId);
    readString(j, "admobFallbackUnit", s.admobFallbackUnit);
    readString(j, "packageId", s.packageId);
    readString(j, "storeLink", s.storeLink);
    readString(j, "crossPromotionLink", s.crossPromotionLink);
    readString(j, "supportMail", s.supportMail);
    readString(j, "vkApiBase", s.vkApiBase);
    readString(j, "facebookGraphBase", s.facebookGraphBase);
    readString(j, "pushRelay", s.pushRelay);
    // The one key that differs from its field's name.
    readString(j, "ca_file", s.caFile);
    readPositive(j, "httpConnectTimeoutMs", s.httpConnectTimeoutMs);
    readPositive(j, "httpLowSpeedBytesPerSecond", s.httpLowSpeedBytesPerSecond);
    readPositive(j, "httpLowSpeedSeconds", s.httpLowSpeedSeconds);
    readPositive(j, "httpRequestTimeoutMs", s.httpRequestTimeoutMs);
    readPositive(j, "httpMaxRequestBytes", s.httpMaxRequestBytes);
    readPositive(j, "httpMaxDownloadBytes", s.httpMaxDownloadBytes);
    readPositive(j, "pictureMaxWidth", s.pictureMaxWidth);
    readPositive(j, "pictureMaxHeight", s.pictureMaxHeight);
    readPositive(j, "pictureMaxBytes", s.pictureMaxBytes);
    readPositive(j, "catalogueMaxNewEpisodes", s.catalogueMaxNewEpisodes);
    readPositive(j, "crossPromotionMaxEntries", s.crossPromotionMaxEntries);
    readPositive(j, "moreGamesMaxEntries", s.moreGamesMaxEntries);
    readPositive(j, "textMaxBytes", s.textMaxBytes);
    readPositive(j, "moreGamesPicturesInFlight", s.moreGamesPicturesInFlight);
    return s;
}

} // namespace lumetta
