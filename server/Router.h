// Which endpoint a request's (decoded) path names, the key in it, if any, and the methods the
// endpoint takes.
//
//   auto route = routePath("/lumetta/101/video/");   // {Endpoint::Video, "101"}
//   if (!methodAllowed(route.endpoint, "POST")) answer 405 with Allow: allowedMethods(route.endpoint)
//
// Keys are taken as they come; ContentStore decides whether a key may name a file.
#pragma once

#include <string>
#include <string_view>

namespace lumetta::server {

enum class Endpoint {
    NotFound,
    Catalogue,
    Thumbnail,
    Screenshot,
    Video,
    AdmobUnit,
    Ads,
    Moregames,
    MoregamesPicture,
    Probe,
    Analytics,
    Devices,
};

struct Route {
    Endpoint endpoint = Endpoint::NotFound;
    std::string key;
};

Route routePath(std::string_view path);

// HEAD goes where GET goes; OPTIONS is answered for every endpoint with its Allow field.
bool methodAllowed(Endpoint endpoint, std::string_view method);
// The Allow field of a 405 or an OPTIONS answer: "GET, HEAD, OPTIONS" or "POST, OPTIONS".
const char* allowedMethods(Endpoint endpoint);

} // namespace lumetta::server
