// Settings of the build: addresses, ids and keys, read once at start from "settings.json" in
// the resources and overridable from the command line. Never literals in the logic.
#pragma once

#include <optional>
#include <string>

namespace lumetta {

struct Settings {
    std::string serverBase = "http://127.0.0.1:8080";   // the maker's server; paths below it
    std::string probeLink = "http://127.0.0.1:8080/probe"; // connectivity probe
    std::string pushBackend = "http://127.0.0.1:8080";   // push back end base address (the reference server locally)
    std::string pushApplicationKey;                       // X-ZUMO-APPLICATION
    std::string pushProjectNumber;                        // 11 digits
    std::string vkAppId;                                  // 7 digits
    std::string vkApiHost = "api.vk.com";
    std::string facebookAppId;                            // 15 digits
    std::string admobFallbackUnit;                        // 15 lowercase hex digits
    std::string packageId = "com.quillaby.lumetta";
    std::string storeLink;                                // app-details page with id=packageId
    // The store page of the app that the built-in cross-promotion ad offers.
    std::string crossPromotionLink = "https://play.google.com/store/apps/details?id=com.quillaby.grombuli";
    std::string supportMail;
    // Sharing: where VK's pages and API are ("https://" + vkApiHost when empty; a local stand-in
    // of the networks otherwise), and the Graph service the desktop's Facebook client talks to.
    std::string vkApiBase;
    std::string facebookGraphBase;
    std::string pushRelay; // the desktop's source of push messages (the networks' stand-in)

    std::string vkBase() const { return vkApiBase.empty() ? "https://" + vkApiHost : vkApiBase; }

    // The HTTP client's bounds and trust; each cut-off transfer ends as a network error.
    std::string caFile;                    // "ca_file": a PEM bundle to trust; empty: the system's store
    long httpConnectTimeoutMs = 15000;
    long httpLowSpeedBytesPerSecond = 2048; // under this rate for httpLowSpeedSeconds: given up
    long httpLowSpeedSeconds = 30;
    long httpRequestTimeoutMs = 120000;
    long long httpMaxRequestBytes = 4LL << 20;  // largest answer of a request, held in memory
    long long httpMaxDownloadBytes = 4LL << 30; // largest download without a size of its own

    // What the app takes from what the server sends, whatever it sends.
    long pictureMaxWidth = 4096;             // pixels; a larger picture counts as not arrived
    long pictureMaxHeight = 4096;
    long long pictureMaxBytes = 16LL << 20;  // bytes of one picture file
    long catalogueMaxNewEpisodes = 1000;     // new episodes taken from one update; the rest wait for the next
    long crossPromotionMaxEntries = 100;     // entries kept of the cross-promotion list
    long moreGamesMaxEntries = 100;          // entries kept of the More games list
    long textMaxBytes = 1024;                // any text of those lists, or of a push message, cut at a character
    long moreGamesPicturesInFlight = 4;      // More games picture downloads at once

    std::string download_link() const { return serverBase + "/lumetta/"; }

    // Reads a JSON object of the fields above (same names); missing fields keep their defaults.
    // None when the file cannot be read or is not a JSON object.
    static std::optional<Settings> load(const std::string& path);
    // The same for the file's text.
    static std::optional<Settings> parse(const std::string& text);
};

} // namespace lumetta
