// What make_share hands a share client: the network's application id, the language that picks
// the window picture, the store link, and the share text (Facebook's `name`, VK's `footer`).
#pragma once

#include <string>

namespace lumetta {

struct ShareParams {
    std::string idApp;
    std::string lang;
    std::string url;
    std::string name;   // Facebook only
    std::string footer; // VK only
};

} // namespace lumetta
