// A POST body read as a JSON object, without exceptions; the reason for a refusal goes to
// *problem (when given) so the endpoint can answer 400 with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumetta::server {

inline bool refuse(std::string* problem, const std::string& why)
{
    if (problem)
        *problem = why;
    return false;
}

// "application/json", in any case, with or without parameters such as "; charset=utf-8".
inline bool isJsonMediaType(std::string_view contentType)
{
    auto type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t'))
        type.remove_prefix(1);
    constexpr std::string_view kJson = "application/json";
    if (type.size() != kJson.size())
        return false;
    for (size_t i = 0; i < type.size(); ++i) {
        char c = type[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kJson[i])
            return false;
    }
    return true;
}

// A text that holds U+0000: JSON allows it, but PostgreSQL cannot store it in a text column,
// so it is refused on either engine alike rather than stored by one and refused by the other.
inline bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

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
