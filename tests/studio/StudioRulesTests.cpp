// The studio's own rules, without running ffmpeg: the app's id rule, what a text may be, the
// renditions' sizes, the catalogue's pks and the command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>

#include "Catalogue.h"
#include "DeviceClasses.h"
#include "IdRule.h"
#include "ItemRules.h"
#include "ListCatalogue.h"
#include "Progress.h"
#include "Renditions.h"
#include "StudioCommandLine.h"
#include "Utf8.h"

using namespace lumetta::studio;

namespace {

// The count is in pieces, not bytes: 33 of a two-byte Cyrillic letter give 66 bytes. The length
// cases below rest on that difference.
std::string times(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(IdRule, KeepsWhatTheAppCanNameFilesAfterAndSaysWhyOfTheRest)
{
    // A row either expects no problem or gives a fragment that the message has to contain, so the
    // rest of the wording may change freely.
    struct Case {
        std::string id;
        const char* problem;   // nullptr: kept
    };
    // The 200-byte limit applies to the id as escaped for a file name, where each unsafe byte
    // takes three. Thus 34 two-byte letters are 68 bytes, written as 204, and are refused, while
    // 33 come to 198 and pass. The last rows are malformed UTF-8: a lead byte with nothing after
    // it, a two-byte form of the slash, a surrogate half and a code point above U+10FFFF.
    const Case cases[] = {
        {"laboratory_day", nullptr},
        {"серия_7", nullptr},
        {"episode 8", nullptr},
        {"ep+9", nullptr},
        {"a/b", nullptr},
        {"..", nullptr},
        {std::string(200, 'a'), nullptr},
        {std::string(197, 'a') + " ", nullptr},   // the blank takes three bytes: 200
        {times("ж", 33), nullptr},                // 198
        {std::string(201, 'a'), "201 bytes"},
        {std::string(198, 'a') + " ", "201 bytes"},
        {times("ж", 34), "204 bytes"},
        {"", "empty"},
        {"tab\there", "control character"},
        {"del\x7f", "control character"},
        {"c1\xC2\x9F", "control character"},
        {"cut\xD0", "UTF-8"},
        {"overlong\xC0\xAF", "UTF-8"},
        {"surrogate\xED\xA0\x80", "UTF-8"},
        {"beyond\xF4\x90\x80\x80", "UTF-8"},
    };
    for (const auto& c : cases) {
        // Names the id in any failure, since all rows share the same few assertions.
        SCOPED_TRACE(c.id);
        auto problem = idProblem(c.id);
        if (!c.problem) {
            EXPECT_FALSE(problem) << *problem;
        } else {
            // Stops the test here when no problem is reported, because the next line dereferences
            // it.
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

// Escaping works byte by byte, so one Cyrillic letter becomes two escapes. A dot is normally kept;
// only when the whole id is a name that means a folder itself or its parent are its dots escaped.
// Three dots are an ordinary name and stay.
TEST(IdRule, TheStemWritesUnsafeBytesAsUpperCaseHexAndTheDotNamesWhole)
{
    EXPECT_EQ(idStem("lost_lamp-2.v1"), "lost_lamp-2.v1");
    EXPECT_EQ(idStem("a b/c"), "a%20b%2Fc");
    EXPECT_EQ(idStem("ж"), "%D0%B6");
    EXPECT_EQ(idStem("."), "%2E");
    EXPECT_EQ(idStem(".."), "%2E%2E");
    EXPECT_EQ(idStem("..."), "...");
}

// The bound counts bytes, not characters: 512 two-byte letters fill 1024 exactly, and 513 make
// 1026.
TEST(ItemRules, TextsAreUtf8WithinTheirBound)
{
    EXPECT_FALSE(textProblem("--title", std::string(1024, 'a'), 1024));
    EXPECT_EQ(textProblem("--title", std::string(1025, 'a'), 1024), "--title is 1025 bytes; the app takes at most 1024");
    EXPECT_FALSE(textProblem("--title", times("я", 512), 1024));
    EXPECT_TRUE(textProblem("--title", times("я", 513), 1024));
    // These are the first two bytes of a three-byte character, so the text ends in the middle of
    // it.
    EXPECT_EQ(textProblem("--title", "\xE2\x82", 1024), "--title is not well-formed UTF-8");
    EXPECT_FALSE(languageProblem("ru", 1024));
    // A language may not be empty and may not hold a line break.
    EXPECT_TRUE(languageProblem("", 1024));
    EXPECT_TRUE(languageProblem("r\nu", 1024));
}

TEST(Utf8, PrintableShowsControlsAndStrayBytesAsQuestionMarks)
{
    EXPECT_EQ(printable("Серия 7"), "Серия 7");
    // Only the escape byte is replaced. What followed it stays as plain text, and without that
    // byte a terminal no longer takes it as a clear-screen command.
    EXPECT_EQ(printable("a\x1b[2Jb\nc"), "a?[2Jb?c");
    // One mark stands for each fault, not for each byte: C2 85 is a single two-byte control
    // character and gives one mark. FF can't occur in UTF-8, and the final D0 lacks its second
    // byte.
    EXPECT_EQ(printable("x\xC2\x85y\xFFz\xD0"), "x?y?z?");
}

TEST(Renditions, EachFitsItsClassesBoxKeepingItsShapeAndIsNeverEnlarged)
{
    const PixelSize tablet{1280, 720}, phone{854, 480};
    struct Case {
        const char* name;
        VideoStream video;
        PixelSize iPad;
        PixelSize iPhone;
    };
    // Pixels are square and the picture upright unless a row says otherwise.
    auto video = [](int w, int h, int64_t sarNum = 1, int64_t sarDen = 1, int rotation = 0) {
        VideoStream v;
        v.width = w;
        v.height = h;
        v.sarNum = sarNum;
        v.sarDen = sarDen;
        v.rotation = rotation;
        return v;
    };
    // The shape is taken after the pixel ratio and the rotation: 720 wide at 64:45 shows as 1024,
    // which fits the tablet box unscaled. Sides come out even: the portrait film scales by
    // 720/1920 to 405 wide and gets 406. That evening-out is the one way a side may exceed its
    // source, as 321 becoming 322 shows.
    const Case cases[] = {
        {"1080p", video(1920, 1080), {1280, 720}, {854, 480}},
        {"4:3 under both boxes", video(640, 480), {640, 480}, {640, 480}},
        {"PAL 16:9 pixels", video(720, 576, 64, 45), {1024, 576}, {854, 480}},
        {"portrait", video(1080, 1920), {406, 720}, {270, 480}},
        {"filmed turned", video(1920, 1080, 1, 1, 90), {406, 720}, {270, 480}},
        {"odd sides", video(321, 241), {322, 242}, {322, 242}},
        {"cinema scope", video(1920, 800), {1280, 534}, {854, 356}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelSize a = renditionSize(c.video, tablet), b = renditionSize(c.video, phone);
        // Compared as pairs, a mismatch prints both sides of both sizes.
        EXPECT_EQ(std::pair(a.width, a.height), std::pair(c.iPad.width, c.iPad.height));
        EXPECT_EQ(std::pair(b.width, b.height), std::pair(c.iPhone.width, c.iPhone.height));
    }
}

TEST(Catalogue, PksAreReadAsThePathsTheServerServes)
{
    // A whole number and a string both give text; a fraction or an absent pk gives none.
    EXPECT_EQ(pkText(Json{{"pk", 101}}), "101");
    EXPECT_EQ(pkText(Json{{"pk", "p7"}}), "p7");
    EXPECT_EQ(pkText(Json{{"pk", 1.5}}), std::nullopt);
    EXPECT_EQ(pkText(Json{{"id", "x"}}), std::nullopt);
    // Only a text that is a number has a numeric value; "p7" is still a valid pk without one.
    EXPECT_EQ(pkNumber("207"), 207u);
    EXPECT_EQ(pkNumber("p7"), std::nullopt);
    EXPECT_TRUE(isServableKey("p-7_a"));
    EXPECT_FALSE(isServableKey("../7"));
    EXPECT_FALSE(isServableKey(std::string(65, '7')));
    // One item a line, the keys as they were.
    Json items = Json::parse(R"([{"z":1,"a":"ж"},{"pk":2}])");
    EXPECT_EQ(catalogueText(items), "[\n  {\"z\":1,\"a\":\"ж\"},\n  {\"pk\":2}\n]\n");
}

TEST(Progress, FfmpegsOutTimeLinesGiveSecondsDone)
{
    double s = 0;
    // The value is in microseconds: 1500000 is 1.5 seconds.
    EXPECT_TRUE(progressSeconds("out_time_us=1500000", &s));
    EXPECT_DOUBLE_EQ(s, 1.5);
    // ffmpeg can write N/A in place of a time; such a line counts as no progress.
    EXPECT_FALSE(progressSeconds("out_time_us=N/A", &s));
    EXPECT_FALSE(progressSeconds("out_time_ms=1500000", &s));
    // Two renditions side by side, each said at its own tenths.
    std::ostringstream lines;
    Progress progress(lines, Progress::Style::Lines);
    progress.begin({"iPad 1280x720", "iPhone 854x480"});
    progress.at(0, 0.05);
    progress.at(1, 0.33);
    progress.at(0, 0.39);
    progress.at(1, 1);
    progress.end();
    // Tenths are cut, not rounded: 0.39 reads 30%. The step to 0.05 adds no line, as it is still
    // in the tenth already said. The tablet was last told 0.39, so its 100% comes from end().
    EXPECT_EQ(lines.str(), "iPad 1280x720: 0%\niPhone 854x480: 0%\niPhone 854x480: 30%\niPad 1280x720: 30%\n"
                           "iPhone 854x480: 100%\niPad 1280x720: 100%\n");
    std::ostringstream bar;
    Progress drawn(bar, Progress::Style::Bar);
    drawn.begin({"iPad 4x2"});
    drawn.at(0, 0.5);
    // Looks only at the last redraw, from its carriage return on. The escape after it clears the
    // rest of the line, so a shorter text leaves nothing of a longer one. Half done fills 10 of
    // the 20 cells.
    EXPECT_EQ(bar.str().substr(bar.str().rfind('\r')), "\r\x1b[KiPad 4x2 [##########..........] 50%");
}

TEST(ListCatalogue, ColumnsAreAsWideAsTheirWidestCellInCharacters)
{
    // "серия" is ten bytes but five characters, so it is padded as five, plus two blanks between
    // columns. The last column gets no trailing blanks.
    EXPECT_EQ(tableText({{"id", "title"}, {"серия", "x"}, {"a", "y"}}), "id     title\nсерия  x\na      y\n");
}

TEST(StudioCommandLine, TakesEachCommandsFlagsAndRefusesTheRest)
{
    // Covers both ways to give a value, "--flag value" and "--flag=value", and a --pk repeated
    // once per device class.
    auto publish = parseStudioCommandLine({"publish", "--content", "c", "--id", "ep", "--video", "f.mp4", "--title", "T",
                                           "--description=D", "--at", "1.5", "--pk", "iPad=1", "--pk", "iPhone=201", "--quiet"});
    ASSERT_TRUE(publish.command) << publish.error;
    EXPECT_EQ(publish.command->description, "D");
    EXPECT_EQ(publish.command->at, 1.5);
    EXPECT_EQ(publish.command->pins.size(), 2u);
    // No --language was given, so this is the default.
    EXPECT_EQ(publish.command->language, "ru");

    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Each row holds one mistake to be named. The bad --at rows also lack --id, --video and
    // --title, so a bad value has to be reported before missing options. "nan" has its own row
    // because it compares false with every bound, and a plain range test could let it through.
    const Case cases[] = {
        {{}, "no command given"},
        {{"publsh"}, "unknown command: publsh"},
        {{"publish", "--content", "c", "--id", "e", "--video", "f"}, "publish needs --title"},
        {{"check", "--content", "c", "--json", "--json"}, "--json given twice"},
        {{"check", "--content", "c", "--id", "x"}, "unknown option for check: --id"},
        {{"list", "--content"}, "missing value for --content"},
        {{"publish", "--content", "c", "--at", "-1"}, "bad value for --at"},
        {{"publish", "--content", "c", "--at", "nan"}, "bad value for --at"},
        {{"publish", "--content", "c", "--pk", "iPad"}, "bad value for --pk"},
        {{"check", "--content", "c", "--max-items", "0"}, "bad value for --max-items"},
        {{"check", "--content", "c", "--json=yes"}, "--json takes no value"},
        {{"unpublish", "--content", "c"}, "unpublish needs --id"},
    };
    for (const auto& c : cases) {
        auto parsed = parseStudioCommandLine(c.args);
        // A refused line yields no command at all, only the error.
        EXPECT_FALSE(parsed.command);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}

// The pictures the studio makes replace the app's seeded ones on the same screens: a class whose
// sizes drifted from the seeds' would show its episodes at other sizes than the seeded ones (the
// tablet's progress line off its tile, the phones' strip half empty).
std::optional<PixelSize> pngSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Enough for the 8-byte signature, the first chunk's length and type (8 more), then width and
    // height at 4 each.
    unsigned char head[24] = {};
    // A file that is absent or shorter than the header gives no size.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return std::nullopt;
    // PNG stores numbers with the high byte first. The bytes are widened to unsigned before
    // shifting, since a high byte of 0x80 or more would not fit a signed int.
    auto word = [&](int at) {
        return static_cast<int>((uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) | head[at + 3]);
    };
    // The seeds are named .res, so the content, not the name, tells whether one is a PNG.
    if (head[0] != 0x89 || head[1] != 'P' || head[2] != 'N' || head[3] != 'G')
        return std::nullopt;
    return PixelSize{word(16), word(20)};
}

TEST(DeviceClasses, PicturesHaveTheSizesOfTheAppsSeededPicturesOfTheirScreens)
{
    struct Case {
        const char* device;
        const char* artFolder;   // where the app keeps that class's seeds (the phones share one)
    };
    // The folder names are the seeds' own and are not the rendition boxes used above.
    for (const Case& c : {Case{"iPad", "1280x800"}, Case{"iPhone", "800x480"}}) {
        const DeviceClass* device = deviceClassNamed(c.device);
        // A null device would be dereferenced below, so the test stops here.
        ASSERT_NE(device, nullptr) << c.device;
        for (int n = 1; n <= 6; ++n) {
            const std::string seeds = std::string(LUMETTA_SEED_RESOURCES) + "/" + c.artFolder + "/ru/forcopy/";
            // Each seed number has two files: "3.res" is the thumbnail and "3_1.res" the
            // screenshot.
            const auto thumbnail = pngSize(seeds + std::to_string(n) + ".res");
            const auto screenshot = pngSize(seeds + std::to_string(n) + "_1.res");
            ASSERT_TRUE(thumbnail && screenshot) << seeds << n;
            EXPECT_EQ(thumbnail->width, device->thumbnail.width) << c.device << " thumbnail " << n;
            EXPECT_EQ(thumbnail->height, device->thumbnail.height) << c.device << " thumbnail " << n;
            EXPECT_EQ(screenshot->width, device->screenshot.width) << c.device << " screenshot " << n;
            EXPECT_EQ(screenshot->height, device->screenshot.height) << c.device << " screenshot " << n;
        }
    }
}

} // namespace
