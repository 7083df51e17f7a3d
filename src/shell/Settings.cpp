// Reading the build's settings file: a JSON object whose keys are the field names of Settings.
// A field of the wrong type keeps its default, so a half-edited file still starts the app.
#include "shell/Settings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace lumetta {

namespace {

void readString(const nlohmann::json& j, const char* key, std::string& field) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) field = it->get<std::string>();
}

} // namespace

std::optional<Settings> Settings::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto j = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;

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
    return s;
}

} // namespace lumetta
