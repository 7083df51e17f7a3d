#include "shell/AppContext.h"

#include "shell/Screen.h"

namespace lumetta {

AppContext::AppContext(platform::Platform& platform, Settings settings, Profile profile)
    : platform(platform), settings(std::move(settings)), profile(std::move(profile)) {}

EpisodeRecord* AppContext::findEpisode(const std::string& id) {
    return Screen::getArrayObject(mediaStash ? &*mediaStash : nullptr, id);
}

} // namespace lumetta
