// A POST body read as a JSON object, without exceptions; the reason for a refusal goes to
// *problem (when given) so the endpoint can answer 400 with it.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lumetta::server {

inline bool refuse(std::string* problem, const std::string& why)
{
    if (problem)
        *problem = why;
    return false;
}

inline std::optional<nlohmann::json> parseJsonObject(const std::string& body, std::string* problem)
{
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        refuse(problem, "body is not JSON");
        return std::nullopt;
    }
    if (!json.is_object()) {
        refuse(problem, "body is not a JSON object");
        return std::nullopt;
    }
    return json;
}

} // namespace lumetta::server
