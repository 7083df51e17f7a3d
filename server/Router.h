// Which endpoint a request's method and (decoded) path name, and the key in it, if any.
//
//   auto route = routeRequest("GET", "/lumetta/101/video/");   // {Endpoint::Video, "101"}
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

// HEAD goes where GET goes.
Route routeRequest(std::string_view method, std::string_view path);

} // namespace lumetta::server
