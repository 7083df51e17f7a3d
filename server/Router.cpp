/*
 * Maps a path to an endpoint and key by plain string comparison, and answers method questions from
 * the endpoint alone. Fixed paths must match whole, trailing slash included; picture, probe and
 * per-key paths are matched by prefix. The key is copied into the Route, so the result outlives
 * the path it came from.
 */
#include "Router.h"

namespace lumetta::server {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// One path segment: non-empty, no slash.
bool isSegment(std::string_view text) { return !text.empty() && text.find('/') == std::string_view::npos; }

} // namespace

Route routePath(std::string_view path)
{
    if (path == "/lumetta/")
        return {Endpoint::Catalogue, {}};
    if (path == "/admob/lumettaandroid")
        return {Endpoint::AdmobUnit, {}};
    if (path == "/ads/android/lumetta/")
        return {Endpoint::Ads, {}};
    if (path == "/moregames")
        return {Endpoint::Moregames, {}};
    if (path == "/probe" || startsWith(path, "/probe/"))
        return {Endpoint::Probe, {}};
    if (path == "/analytics/")
        return {Endpoint::Analytics, {}};
    if (path == "/tables/devices_android")
        return {Endpoint::Devices, {}};
    if (startsWith(path, "/moregames/")) {
        std::string_view key = path.substr(std::string_view("/moregames/").size());
        if (isSegment(key))
            return {Endpoint::MoregamesPicture, std::string(key)};
        return {};
    }
    if (startsWith(path, "/lumetta/")) {
        // For /lumetta/101/video/ the rest is 101/video/, split at its first slash into key 101
        // and what video/. Without the final slash the path ends as NotFound.
        std::string_view rest = path.substr(std::string_view("/lumetta/").size());
        auto slash = rest.find('/');
        if (slash == std::string_view::npos || slash == 0)
            return {};
        std::string key(rest.substr(0, slash));
        std::string_view what = rest.substr(slash + 1);
        if (what == "thumbnail")
            return {Endpoint::Thumbnail, key};
        if (what == "screenshot")
            return {Endpoint::Screenshot, key};
        if (what == "video/")
            return {Endpoint::Video, key};
    }
    return {};
}

const char* allowedMethods(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::NotFound:
        return "";
    case Endpoint::Analytics:
    case Endpoint::Devices:
        return "POST, OPTIONS";
    // A new endpoint lands here as a GET one; one that takes POST needs a case in both switches.
    default:
        return "GET, HEAD, OPTIONS";
    }
}

bool methodAllowed(Endpoint endpoint, std::string_view method)
{
    // OPTIONS yields false although allowedMethods() lists it, so callers must deal with OPTIONS
    // before asking here.
    switch (endpoint) {
    case Endpoint::NotFound:
        return false;
    case Endpoint::Analytics:
    case Endpoint::Devices:
        return method == "POST";
    default:
        return method == "GET" || method == "HEAD";
    }
}

} // namespace lumetta::server
