// The build's settings file of any content: a damaged one gives defaults, never a crash, and
// a bound read from it is always positive.
#include <cstdint>
#include <string>

#include "shell/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto settings = lumetta::Settings::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (settings && (settings->httpConnectTimeoutMs <= 0 || settings->httpLowSpeedSeconds <= 0 ||
                     settings->httpMaxRequestBytes <= 0 || settings->httpMaxDownloadBytes <= 0 ||
                     settings->pictureMaxWidth <= 0 || settings->pictureMaxHeight <= 0 ||
                     settings->pictureMaxBytes <= 0 || settings->catalogueMaxNewEpisodes <= 0 ||
                     settings->crossPromotionMaxEntries <= 0 || settings->moreGamesMaxEntries <= 0 ||
                     settings->textMaxBytes <= 0 || settings->moreGamesPicturesInFlight <= 0))
        __builtin_trap();
    return 0;
}
