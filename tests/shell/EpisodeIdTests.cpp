// The id rule and the file names derived from an id: what the update and the library's opening
// both keep, how a kept id becomes file names (today's plain ids unchanged), and that a name can
// be read back to exactly one id.
#include <gtest/gtest.h>

#include <string>

#include "shell/EpisodeFileNames.h"
#include "shell/EpisodeId.h"
#include "shell/FileStem.h"

namespace lumetta {
namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(EpisodeId, KeptWhenUtf8WithoutControlsAndItsStemFits) {
    struct Case {
        std::string id;
        bool kept;
    };
    const Case cases[] = {
        {"laboratory_day", true},
        {"серия_7", true},
        {"episode 8", true},
        {"ep+9", true},
        {"favourite_on-x", true},
        {"../../etc", true},          // its stem has no separator left
        {std::string(200, 'a'), true},
        {std::string(201, 'a'), false},
        {repeat("ё", 33), true},       // 33 × "%D1%91" = 198 bytes
        {repeat("ё", 34), false},      // 204 bytes
        {repeat("a b", 40), true},     // 120 bytes, its stem 40 × "a%20b" = 200
        {repeat("a b", 41), false},    // 123 bytes, but its stem 205
        {"", false},
        {std::string("x\0y", 3), false},
        {"tab\there", false},
        {"del\x7f", false},
        {"c1\xc2\x85", false},        // U+0085
        {"c1\xc2\x9f", false},        // U+009F
        {"nbsp\xc2\xa0", true},       // U+00A0 is no control
        {"bad\xff", false},
        {"cut\xd1", false},
        {"overlong\xc0\xaf", false},
        {"surrogate\xed\xa0\x80", false},
        {"emoji\xf0\x9f\x98\x80", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isKeptEpisodeId(c.id), c.kept) << '"' << c.id << '"';
}

TEST(FileStem, PlainIdsKeepTheirNamesAndEveryStemReadsBackToOneId) {
    struct Case {
        std::string id;
        std::string stem;
    };
    const Case cases[] = {
        {"Ep-01_v2.x", "Ep-01_v2.x"},
        {"...", "..."},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"a/b", "a%2Fb"},
        {"100%", "100%25"},
        {"a b#c", "a%20b%23c"},
        {"ё", "%D1%91"},
        {"~", "%7E"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileStem(c.id), c.stem) << c.id;
        EXPECT_EQ(idOfStem(c.stem), c.id) << c.stem;
    }
    // Spellings fileStem never writes name no id.
    for (const char* stem : {"a/b", "%41", "%d1%91", "%2", "%zz", ".", "..", "a b"})
        EXPECT_EQ(idOfStem(stem), std::nullopt) << stem;
}

TEST(EpisodeFileNames, AreDerivedFromTheStemAndRecognisedOnlyForKeptIds) {
    const auto names = episodeFileNames("episode 8", "ru");
    EXPECT_EQ(names.thumbnail, "episode%208.ru.thumbnail.png");
    EXPECT_EQ(names.screenshot, "episode%208.ru.screenshot.png");
    EXPECT_EQ(names.video, "episode%208.ru.mp4");
    EXPECT_EQ(episodeFileNames("lost_lamp", "ru").video, "lost_lamp.ru.mp4");

    struct Case {
        std::string name;
        bool episodes;
    };
    const Case cases[] = {
        {"episode%208.ru.mp4", true},
        {"lost_lamp.ru.thumbnail.png", true},
        {"%2E%2E.ru.screenshot.png", true},
        {".ru.mp4", false},                       // no id
        {"..ru.mp4", false},                      // the stem "." names no id: "." is written "%2E"
        {"../x.ru.mp4", false},
        {"a%2fb.ru.mp4", false},
        {"x.en.mp4", false},
        {"x.ru.mp4.part", false},
        {"%00.ru.mp4", false},                    // a control character
        {std::string(201, 'a') + ".ru.mp4", false},
        {"lumetta.settings", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isEpisodeFileName(c.name, "ru"), c.episodes) << c.name;
}

} // namespace
} // namespace lumetta
