// Numbers of a stored record as a damaged or odd file may hold them: whole ones are written
// back as integers, the rest as they were, and none is cast out of range (the sanitizer build
// turns such a cast into a failure).
#include <gtest/gtest.h>

#include "library/EpisodeRecord.h"

namespace lumetta {
namespace {

nlohmann::json recordWith(const nlohmann::json& pk, const nlohmann::json& size) {
    return {{"id", "1"},           {"pk", pk},           {"thumbnail", "t"},        {"screenshot", "s"},
            {"header", "h"},       {"text", "x"},        {"is_downloaded", false},  {"now_downloading", false},
            {"is_favourite", false}, {"is_new", false},  {"video", {{"file", "1.ru.mp4"}}}, {"size", size}};
}

TEST(EpisodeRecordNumbers, WholeSizesStayIntegersAndHugeOnesStayAsTheyWere) {
    struct Case {
        double size;
        bool integer; // written back as an integer
    };
    const Case cases[] = {{158, true}, {158.0, true}, {158.5, false}, {1e308, false}, {-1e300, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const auto record = EpisodeRecord::fromJson(recordWith(1, c.size));
        ASSERT_TRUE(record);
        const auto written = record->toJson()["size"];
        EXPECT_EQ(written.is_number_integer(), c.integer);
        EXPECT_EQ(written.get<double>(), c.size);
    }
}

TEST(EpisodeRecordNumbers, PkTextOfAnyNumberIsSafe) {
    struct Case {
        nlohmann::json pk;
        const char* text;
    };
    const Case cases[] = {{7, "7"}, {7.0, "7"}, {"x7", "x7"}, {7.5, "7.5"}, {1e308, "1e+308"}, {-1e300, "-1e+300"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pk.dump());
        const auto record = EpisodeRecord::fromJson(recordWith(c.pk, 158));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->pkText(), c.text);
    }
}

} // namespace
} // namespace lumetta
