// Checks of the three layout tables against the art and against the values that the screens
// and the dispatcher rely on.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestProfiles.h"
#include "layouts/Layouts.h"

using namespace lumetta;
using platform::Anchor;
namespace fs = std::filesystem;

namespace {

// Loads the layout table of a device and compares it with files on disk and with expected values
// kept here. The parameterised tests apply general rules to each profile, walking pages and their
// groups through pageOf and eachDescriptor. The later tests look up single elements through find,
// using a list of expected rows or a list of keys that must be present or absent. Pointers from
// these lookups refer into the table, so a test keeps the table alive while it reads through them.
const fs::path kResources{LUMETTA_RESOURCES_DIR};

LayoutTable tableOf(const std::string& device) { return layouts::forProfile(layouts::testProfile(device)); }

// Maps a page name to the member of the table. The result points into t, and an unknown name gives
// null, which find passes on to its caller as a missing element.
const Page* pageOf(const LayoutTable& t, const std::string& name) {
    if (name == "main_page") return &t.main_page;
    if (name == "store_page") return &t.store_page;
    if (name == "cartoons_page") return &t.cartoons_page;
    if (name == "info_page") return &t.info_page;
    if (name == "moregames_page") return &t.moregames_page;
    return nullptr;
}

// Visits the elements of the page first and then descends into its groups, extending the path on
// the way. Starting from main_page, the element fb_rect in social_group is reported as
// main_page.social_group.fb_rect, which is what a failure message shows.
void eachDescriptor(const Page& page, const std::string& where,
                    const std::function<void(const std::string&, const ElementDescriptor&)>& visit) {
    for (const auto& [key, d] : page.elements)
        visit(where + "." + key, d);
    for (const auto& [name, group] : page.groups)
        eachDescriptor(group, where + "." + name, visit);
}

// Each name here must be one that pageOf knows, because the tests that loop over this list
// dereference the result without a null check.
const char* kPages[] = {"main_page", "store_page", "cartoons_page", "info_page", "moregames_page"};

} // namespace

class EveryProfile : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryProfile, EveryImageOfTheTableIsAmongTheResources) {
    const LayoutTable t = tableOf(GetParam());
    for (const char* name : kPages) {
        eachDescriptor(*pageOf(t, name), name, [](const std::string& where, const ElementDescriptor& d) {
            // Rectangles and texts need no picture, so only image elements are held to having a
            // path that names a regular file.
            if (d.typee != ElementType::Image)
                return;
            EXPECT_FALSE(d.image.empty()) << where;
            EXPECT_TRUE(fs::is_regular_file(kResources / d.image)) << where << ": " << d.image;
        });
    }
}

TEST_P(EveryProfile, IdleFigurePathsHaveOneLengthOnAllFourPages) {
    const LayoutTable t = tableOf(GetParam());
    // Holds the length found on the previous page and is empty for the first. Comparing each page
    // with the one before it is enough to show that all four agree.
    std::optional<std::size_t> length;
    for (const Page* page : {&t.main_page, &t.store_page, &t.cartoons_page, &t.moregames_page}) {
        // An ASSERT rather than an EXPECT, because the next line dereferences the optional and
        // must not run when it is empty.
        ASSERT_TRUE(page->virus_coords.has_value());
        const VirusCoords& c = *page->virus_coords;
        const std::size_t n = c.start.x.size();
        EXPECT_GT(n, 0u);
        // The length of start.x is the yardstick for the other five lists, since one index has to
        // select a full start and finish point in all of them.
        for (const auto* list : {&c.start.y, &c.start.r, &c.finish.x, &c.finish.y, &c.finish.r})
            EXPECT_EQ(list->size(), n);
        if (length) {
            EXPECT_EQ(n, *length);
        }
        length = n;
    }
}

TEST_P(EveryProfile, IdleFiguresStartOutsideTheScreenAndPeekIntoIt) {
    const Profile profile = layouts::testProfile(GetParam());
    const LayoutTable t = layouts::forProfile(profile);
    for (const Page* page : {&t.main_page, &t.store_page, &t.cartoons_page, &t.moregames_page}) {
        // Dereferenced without a check, so these four pages must have coordinates; the previous
        // test is the one that asserts it.
        const VirusCoords& c = *page->virus_coords;
        for (std::size_t i = 0; i < c.size(); ++i) {
            // Being off screen on one axis is enough, and the borders themselves count as inside.
            // On an 800 by 480 profile a start at (-50, 240) passes, while one at (0, 240) fails.
            // The finish below may lie exactly on a border.
            const bool outside = c.start.x[i] < 0 || c.start.x[i] > profile.contentWidth || c.start.y[i] < 0 ||
                                 c.start.y[i] > profile.contentHeight;
            EXPECT_TRUE(outside) << "path " << i;
            EXPECT_GE(c.finish.x[i], 0);
            EXPECT_LE(c.finish.x[i], profile.contentWidth);
            EXPECT_GE(c.finish.y[i], 0);
            EXPECT_LE(c.finish.y[i], profile.contentHeight);
        }
    }
}

TEST_P(EveryProfile, TapAreasAndTouchableOverlaysStayTouchable) {
    const LayoutTable t = tableOf(GetParam());
    for (const char* name : kPages) {
        eachDescriptor(*pageOf(t, name), name, [](const std::string& where, const ElementDescriptor& d) {
            // A resting overlay or tap area at alpha 0 would never receive a touch.
            if (d.action && d.alpha < 0.01) {
                // The two exceptions are matched by id, not by table key, so they hold on
                // whichever page the id occurs. An alpha of exactly 0.01 is not below the limit
                // and needs no exception.
                EXPECT_TRUE(d.id == "favourite_on" || d.id == "store") << where << " rests untouchable";
            }
            EXPECT_GE(d.alpha, 0);
            EXPECT_LE(d.alpha, 1);
        });
    }
}

// Runs each EveryProfile test once per entry of kDevices, so a device added there is covered
// without a change here.
INSTANTIATE_TEST_SUITE_P(Layouts, EveryProfile, ::testing::ValuesIn(layouts::kDevices));

TEST(Resources, SeedFilesBannersSharePicturesAndMaskArePresent) {
    // Paths are relative to kResources. These ten are listed by hand and the loops below add the
    // ones with a regular naming pattern.
    std::vector<std::string> files{"1280x800/MoreInfo/1.png", "1280x800/MoreInfo/2.png", "800x480/MoreInfo/1.png", "800x480/MoreInfo/2.png",
                                   "ru.fb.share.png", "ru.vk.share.png",
                                   "800x480/ru/info/mask.png", "settings.json", "854x480/ru/main.jpg", "854x480/ru/info.jpg"};
    // Each of the two folders adds three badges and six numbered pairs, which is 15 files. With
    // the ten above, 40 files are checked.
    for (const char* dev : {"1280x800", "800x480"}) {
        for (const char* badge : {"love", "pick", "new"})
            files.push_back(std::string(dev) + "/ru/forcopy/" + badge + ".res");
        for (int i = 1; i <= 6; ++i) {
            files.push_back(std::string(dev) + "/ru/forcopy/" + std::to_string(i) + ".res");
            files.push_back(std::string(dev) + "/ru/forcopy/" + std::to_string(i) + "_1.res");
        }
    }
    for (const auto& f : files)
        EXPECT_TRUE(fs::is_regular_file(kResources / f)) << f;
}

namespace {

// A value that the screens, the dispatcher or the keys rely on. Unset fields are not checked.
struct Fixed {
    // The text fields are plain pointers that own nothing, so whatever they point to must live
    // until the row has been checked.
    const char* device;
    const char* page;
    const char* key; // "group.key" inside main_page's groups
    const char* id;
    // Rows are filled by position, so a row that fixes only a later field has to pass nullptr or
    // empty braces for those before it. For example, nullptr, {}, {}, {}, true skips image, x, y
    // and alpha and fixes action.
    const char* image = nullptr;
    std::optional<double> x = std::nullopt;
    std::optional<double> y = std::nullopt;
    std::optional<double> alpha = std::nullopt;
    std::optional<bool> action = std::nullopt;
    // Left unset, this means the anchor is not compared; it does not demand that the table leaves
    // the anchor unset.
    std::optional<Anchor> anchor = std::nullopt;
};

// Looks up an element directly on the page or, when the key has a dot, inside one group. Null
// stands for an unknown page, group or key alike, and the result points into t.
const ElementDescriptor* find(const LayoutTable& t, const std::string& page, const std::string& key) {
    const Page* p = pageOf(t, page);
    if (!p)
        return nullptr;
    const auto dot = key.find('.');
    if (dot == std::string::npos)
        return p->find(key);
    // The split is at the first dot, so settings_group.close_rect looks for close_rect in
    // settings_group. Only one level of groups can be reached this way.
    const Page* g = p->group(key.substr(0, dot));
    return g ? g->find(key.substr(dot + 1)) : nullptr;
}

// Builds the rows in two parts: the loop adds what holds for each device, with art paths and
// centre chosen by device, and the rows after it fix positions that differ between profiles.
std::vector<Fixed> fixedValues() {
    std::vector<Fixed> v;
    for (const char* dev : layouts::kDevices) {
        const std::string d = dev;
        const bool tablet = d == "1280x800";
        // The centre of the content area: (640, 400) on 1280x800, (427, 240) on 854x480 and (400,
        // 240) on 800x480. Full-screen pictures are expected there.
        const double cx = tablet ? 640 : d == "854x480" ? 427 : 400;
        const double cy = tablet ? 400 : 240;
        v.push_back({dev, "main_page", "back", "back_button-m"});
        v.push_back({dev, "store_page", "back", "back_button-s"});
        v.push_back({dev, "cartoons_page", "back", "back_button-c"});
        v.push_back({dev, "main_page", "splash", "splash", tablet ? "1280x800/ru/splash.jpg" : d == "854x480" ? "854x480/ru/splash.jpg" : "800x480/ru/splash.jpg",
                     cx, cy, 1.0, false, std::nullopt});
        v.push_back({dev, "main_page", "moregames_rect", "moregames"});
        // The table key and the element id are separate names and may differ, as with leiko and
        // leiko1 here. The key finds the element and the id is then compared with it.
        v.push_back({dev, "main_page", "leiko", "leiko1", nullptr, {}, {}, 1.0, true, Anchor::Center});
        v.push_back({dev, "main_page", "virus3ruka", "virus3ruka"});
        v.push_back({dev, "main_page", "leiko2ruka", "leiko2ruka"});
        v.push_back({dev, "main_page", "settings_rect", "open_settings", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "settings_group.close_rect", "close_settings", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "settings_group.sound_check", "sound_check", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "settings_group.music_check", "music_check", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "social_group.fb_rect", "fb", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "social_group.vk_rect", "vk", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "social_group.close_rect", "close_social", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "dyk_open_rect", "open_doYouKnow", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "dyk_back_rect", "close_doYouKnow", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "dyk_tip", "dyk_tip", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "dyk_header_text", "dyk_header_text", nullptr, cx});
        v.push_back({dev, "main_page", "dyk_description_text", "dyk_description_text"});
        v.push_back({dev, "main_page", "cartoons_rect", "cartoons", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "store_rect", "store", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "rating", "rating", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "bottle_rect", "bottle", nullptr, {}, {}, {}, true});
        v.push_back({dev, "main_page", "virus1", "virus1"});
        v.push_back({dev, "main_page", "virus2", "virus2"});
        v.push_back({dev, "store_page", "tablo_lamp1", "tablo_lamp1"});
        v.push_back({dev, "store_page", "tablo_lamp2", "tablo_lamp2"});
        v.push_back({dev, "store_page", "tablo_lamp3", "tablo_lamp3"});
        v.push_back({dev, "store_page", "update_button", "update", nullptr, {}, {}, {}, true});
        v.push_back({dev, "cartoons_page", "lamp1", "lamp1"});
        v.push_back({dev, "info_page", "button_download", "download", nullptr, {}, {}, {}, true});
        v.push_back({dev, "info_page", "button_watch", "watch", nullptr, {}, {}, {}, true});
        v.push_back({dev, "info_page", "bin", "delete", nullptr, {}, {}, {}, true});
        v.push_back({dev, "info_page", "social_button", "social", nullptr, {}, {}, {}, true});
        v.push_back({dev, "info_page", "favourite_on", "favourite_on", nullptr, {}, {}, {}, true});
        // The id is compared character for character, so the table has to carry it exactly as
        // spelled here, although the key is favourite_off.
        v.push_back({dev, "info_page", "favourite_off", "favourite_of", nullptr, {}, {}, {}, true});
        v.push_back({dev, "info_page", "background", "background",
                     tablet ? "1280x800/ru/info/fon.jpg" : d == "854x480" ? "854x480/ru/info.jpg" : "800x480/ru/info/fon.jpg",
                     cx, cy, 1.0, false});
        v.push_back({dev, "main_page", "background", "background",
                     tablet ? "1280x800/ru/main/fon.jpg" : d == "854x480" ? "854x480/ru/main.jpg" : "800x480/ru/main/fon.jpg",
                     cx, cy, 1.0, false});
        v.push_back({dev, "moregames_page", "tuvik_ruka", "tuvik_ruka"});
        v.push_back({dev, "moregames_page", "screen1", "screen1"});
        v.push_back({dev, "moregames_page", "screen2", "screen2"});
        // The 854x480 table is left out because it has no such elements; ProfileKeys checks that
        // pointer1 is absent there.
        if (d != "854x480") {
            v.push_back({dev, "info_page", "knopka_pointer_rect", "knopka_pointer", nullptr, {}, {}, {}, true});
            v.push_back({dev, "info_page", "pointer1", "pointer1"});
            v.push_back({dev, "info_page", "pointer2", "pointer2"});
        }
    }
    // The home scene's fixed points.
    const Anchor C = Anchor::Center;
    // For lamps the key is also the id. They take touches while resting at alpha 0.01, the lowest
    // value that the touchability test accepts for an element with an action.
    auto lamp = [](const char* dev, const char* key, const char* img, double x, double y) {
        return Fixed{dev, "main_page", key, key, img, x, y, 0.01, true, Anchor::Center};
    };
    v.push_back(lamp("1280x800", "lamp1", "1280x800/ru/main/svet3.png", 86, 26));
    v.push_back(lamp("1280x800", "lamp2", "1280x800/ru/main/svet1.png", 1116, 234));
    v.push_back(lamp("1280x800", "lamp3", "1280x800/ru/main/svet2.png", 1145, 489));
    v.push_back(lamp("800x480", "lamp1", "800x480/ru/main/svet1.png", 512, 112));
    v.push_back(lamp("800x480", "lamp2", "800x480/ru/main/svet2.png", 598, 215));
    // This profile uses the 800x480 pictures at its own positions. The shift in x is not constant,
    // 57 for lamp1 (512 to 569) and 49 for lamp2 (598 to 647), so the numbers cannot be derived
    // from the rows above.
    v.push_back(lamp("854x480", "lamp1", "800x480/ru/main/svet1.png", 569, 112));
    v.push_back(lamp("854x480", "lamp2", "800x480/ru/main/svet2.png", 647, 215));
    v.push_back({"1280x800", "main_page", "screen1", "screen1", "1280x800/ru/main/monitor2.png", 780, 750, 0.01, true, C});
    v.push_back({"1280x800", "main_page", "screen2", "screen2", "1280x800/ru/main/monitor1.png", 366, 755, 0.01, true, C});
    // The device and the art folder are kept apart because 854x480 takes its pictures from the
    // 800x480 folder.
    struct Puff { const char* dev; const char* folder; double xy[4][2]; };
    for (const Puff& p : {Puff{"1280x800", "1280x800", {{154, 588}, {122, 546}, {130, 470}, {114, 348}}},
                          Puff{"800x480", "800x480", {{104, 330}, {68, 304}, {80, 236}, {90, 128}}},
                          Puff{"854x480", "800x480", {{87, 330}, {68, 290}, {80, 236}, {90, 148}}}}) {
        static const char* keys[] = {"dym1", "dym2", "dym3", "dym4"};
        static std::vector<std::string> images; // keeps the composed paths alive for the cases
        // One index ties key, picture and position together. For 1280x800, i = 0 gives dym1 with
        // dim1.png at (154, 588), and i = 3 gives dym4 with dim4.png at (114, 348).
        for (int i = 0; i < 4; ++i) {
            images.push_back(std::string(p.folder) + "/ru/main/dim" + std::to_string(i + 1) + ".png");
            // Alpha 0 is allowed here because action is false; the touchability test applies its
            // lower limit only to elements with an action.
            v.push_back({p.dev, "main_page", keys[i], keys[i], images.back().c_str(), p.xy[i][0], p.xy[i][1], 0.0, false, C});
        }
    }
    // The anchor is not compared in this row. That it is really unset on both phone profiles is
    // checked by the separate test of this rectangle below.
    v.push_back({"800x480", "main_page", "moregames_rect", "moregames", nullptr, 0, 0, 0.01, false, std::nullopt});
    v.push_back({"854x480", "main_page", "moregames_rect", "moregames", nullptr, 0, 0, 0.01, false, std::nullopt});
    v.push_back({"800x480", "main_page", "leiko", "leiko1", "800x480/ru/main/leiko.png", 300, 120, 1.0, true, C});
    v.push_back({"854x480", "main_page", "leiko", "leiko1", "800x480/ru/main/leiko.png", 348, 120, 1.0, true, C});
    // Unlike its neighbours this one expects TopCenter, so a table that left the anchor unset
    // would fail, since unset is read as Center.
    v.push_back({"800x480", "main_page", "zaplatka", "zaplatka", "800x480/ru/main/zaplatka.png", 263, 40, 1.0, false, Anchor::TopCenter});
    v.push_back({"854x480", "main_page", "zaplatka", "zaplatka", "800x480/ru/main/zaplatka.png", 316, 44, 1.0, false, Anchor::TopCenter});
    v.push_back({"1280x800", "main_page", "kettlebot", "kettlebot", nullptr, {}, {}, {}, true});
    v.push_back({"1280x800", "main_page", "leiko1noga1", "leiko1noga1"});
    v.push_back({"1280x800", "main_page", "leiko1noga2", "leiko1noga2"});
    v.push_back({"1280x800", "store_page", "leiko", "leiko1"});
    v.push_back({"1280x800", "store_page", "lamp1", "lamp1"});
    v.push_back({"1280x800", "store_page", "screen1", "screen1"});
    v.push_back({"1280x800", "moregames_page", "lamp1", "lamp1"});
    v.push_back({"1280x800", "moregames_page", "screen3", "screen3"});
    return v;
}

std::string describe(const Fixed& f) { return std::string(f.device) + " " + f.page + "." + f.key; }

} // namespace

TEST(FixedValues, EveryReliedOnElementCarriesItsIdAndFixedValues) {
    // Each table is built once and stays in the map for the whole loop, which keeps the pointers
    // returned by find valid.
    std::map<std::string, LayoutTable> tables;
    for (const char* dev : layouts::kDevices)
        tables[dev] = tableOf(dev);
    for (const Fixed& f : fixedValues()) {
        const ElementDescriptor* d = find(tables[f.device], f.page, f.key);
        // A missing element ends the test, since the checks below read through the pointer. Wrong
        // values use EXPECT, so one run reports all of them up to that point.
        ASSERT_NE(d, nullptr) << describe(f) << " is missing";
        EXPECT_EQ(d->id, f.id) << describe(f);
        if (f.image) {
            EXPECT_EQ(d->image, f.image) << describe(f);
        }
        if (f.x) {
            EXPECT_DOUBLE_EQ(d->x, *f.x) << describe(f);
        }
        if (f.y) {
            EXPECT_DOUBLE_EQ(d->y, *f.y) << describe(f);
        }
        if (f.alpha) {
            EXPECT_DOUBLE_EQ(d->alpha, *f.alpha) << describe(f);
        }
        if (f.action) {
            EXPECT_EQ(d->action, *f.action) << describe(f);
        }
        if (f.anchor) {
            // An unset anchor counts as Center, so rows that expect Center accept both a table
            // that says so and one that says nothing.
            EXPECT_EQ(d->referencePoint.value_or(Anchor::Center), *f.anchor) << describe(f);
        }
    }
}

TEST(FixedValues, PhoneGatewayToMoreGamesIsATwoHundredSquareWithoutColour) {
    for (const char* dev : {"800x480", "854x480"}) {
        // The table in a variable: find() points into it, so a temporary would dangle.
        const LayoutTable table = tableOf(dev);
        const ElementDescriptor* d = table.main_page.find("moregames_rect");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->typee, ElementType::Rectangle);
        EXPECT_EQ(d->width, 200);
        EXPECT_EQ(d->height, 200);
        EXPECT_FALSE(d->color.has_value());
        // Checked on the optional itself, because the row comparison above would not tell an unset
        // anchor from an explicit Center.
        EXPECT_FALSE(d->referencePoint.has_value());
    }
}

TEST(FixedValues, DownloadDotsCarryTheirStepAndSlideTarget) {
    for (const char* dev : layouts::kDevices) {
        const LayoutTable table = tableOf(dev);
        const ElementDescriptor* dot = table.info_page.find("dot");
        ASSERT_NE(dot, nullptr) << dev;
        // The count tells whether the key is there at all, whatever its value. For x_group that is
        // the whole check, so zero or a negative number passes.
        EXPECT_TRUE(dot->extra.count("interval")) << dev;
        EXPECT_TRUE(dot->extra.count("x_group")) << dev;
        // The fallback of 0 makes a missing interval fail here as well, and an interval of zero or
        // less is rejected.
        EXPECT_GT(dot->extraOr("interval", 0), 0) << dev;
    }
}

struct KeysCase {
    const char* device;
    const char* page;
    const char* key;
    // The expected outcome of the lookup, so a row can demand absence as well as presence.
    bool present;
};

class ProfileKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(ProfileKeys, KeyExistsOnlyOnTheProfilesThatUseIt) {
    const KeysCase c = GetParam();
    // The table is a temporary that lasts until the end of this statement. That is enough, because
    // the pointer is only compared with null and never read through.
    EXPECT_EQ(find(tableOf(c.device), c.page, c.key) != nullptr, c.present) << c.device << " " << c.page << "." << c.key;
}

// Most keys appear in pairs with opposite outcomes, such as lamp3, which must exist on 1280x800
// and must not on 800x480. An element copied into the wrong profile therefore fails just as a lost
// one does.
INSTANTIATE_TEST_SUITE_P(Layouts, ProfileKeys,
    ::testing::Values(KeysCase{"1280x800", "main_page", "lamp3", true}, KeysCase{"800x480", "main_page", "lamp3", false},
                      KeysCase{"1280x800", "main_page", "zaplatka", false}, KeysCase{"854x480", "main_page", "zaplatka", true},
                      KeysCase{"1280x800", "main_page", "person2", true}, KeysCase{"800x480", "main_page", "kettlebot", false},
                      KeysCase{"1280x800", "cartoons_page", "lenta", false}, KeysCase{"800x480", "cartoons_page", "lenta", true},
                      KeysCase{"854x480", "info_page", "pointer1", false}, KeysCase{"800x480", "info_page", "pointer1", true},
                      KeysCase{"1280x800", "info_page", "size_fon", false}, KeysCase{"854x480", "info_page", "up_and_down", true},
                      KeysCase{"1280x800", "moregames_page", "screen3", true}, KeysCase{"800x480", "moregames_page", "lamp1", false},
                      KeysCase{"1280x800", "store_page", "pointer", true}, KeysCase{"854x480", "store_page", "zaglushka", false}));
