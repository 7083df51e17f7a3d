// lumetta-studio as a studio runs it, on films of ffmpeg's test sources in several containers and
// codecs; what it makes is looked at with ffprobe.
#include <future>

#include <gtest/gtest.h>

#include "DeviceClasses.h"
#include "StudioFixture.h"

using namespace lumetta::studio::testing;

namespace {

// The films are shared by the whole suite through s_dir, as making them is slow, while each test
// gets its own m_dir and so starts with no content directory. Tests may therefore count items and
// compare pks without regard to one another, but must not change a film.
class Publishing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_dir = new TempDir; }
    static void TearDownTestSuite() { delete s_dir; }

    // Each test film is made the first time a test of this program asks for it.
    static fs::path film(const std::string& name)
    {
        const Films f{s_dir->path()};
        const fs::path path = f.dir / name;
        // A film already on disk is used as it is, so only the first request for a name runs
        // ffmpeg.
        if (fs::exists(path))
            return path;
        const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        // The list is taken by value, so h264 itself stays unchanged and can be the base of
        // several films.
        auto with = [](std::vector<std::string> a, std::initializer_list<std::string> b) {
            a.insert(a.end(), b);
            return a;
        };
        // A name the chain does not know leaves this false and is reported below. The cut films
        // first ask film() for their source, so they can be requested without making it
        // beforehand.
        bool made = false;
        if (name == "h264_index_last.mp4")
            made = f.make(name, "1920x1080", 2, true, with(h264, {"-c:a", "aac"}));
        else if (name == "vp9.webm")
            made = f.make(name, "640x480", 2, true,
                          {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "400k", "-c:a", "libopus"});
        else if (name == "mpeg2_interlaced.mpg")
            made = f.make(name, "720x576", 2, true, {"-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top", "1", "-aspect", "16:9", "-c:a", "mp2"});
        else if (name == "h264_silent.mp4")
            made = f.make(name, "320x240", 2, false, with(h264, {"-movflags", "+faststart"}));
        else if (name == "h264_index_first.mp4")
            made = f.make(name, "640x360", 2, true, with(h264, {"-c:a", "aac", "-movflags", "+faststart"}));
        else if (name == "sound_only.m4a")
            made = ffmpeg({"-f", "lavfi", "-i", "sine=duration=2", "-c:a", "aac", path.string()});
        else if (name == "cut_index_first.mp4")
            made = fs::exists(film("h264_index_first.mp4")) && f.cut("h264_index_first.mp4", name, 0.5);
        else if (name == "cut_index_last.mp4")
            made = fs::exists(film("h264_index_last.mp4")) && f.cut("h264_index_last.mp4", name, 0.5);
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void. The caller still gets the path and fails later on the absent film.
        EXPECT_TRUE(made) << "ffmpeg could not make the test film " << name;
        return path;
    }
    fs::path content() const { return m_dir.path() / "content"; }

    // The extra arguments are added after the defaults, which suits flags not yet in the list,
    // such as --pk. The refusal test below has to replace defaults, so it builds its own list.
    RunResult publish(const std::string& id, const std::string& filmName, std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"publish", "--content", content().string(), "--id", id, "--video", film(filmName).string(),
                                         "--title", "Серия " + id, "--description", "Описание серии " + id, "--quiet"};
        args.insert(args.end(), more.begin(), more.end());
        return studio(args);
    }

    // Keeps the catalogue's order. Several tests rely on an episode's iPad item being at 0 and its
    // iPhone item at 1.
    json itemsOf(const std::string& id) const
    {
        json found = json::array();
        for (const auto& item : catalogueOf(content()))
            if (item["id"] == id)
                found.push_back(item);
        return found;
    }

    TempDir m_dir;
    static TempDir* s_dir;
};

TempDir* Publishing::s_dir = nullptr;

struct Shape {
    int width;
    int height;
};

TEST_F(Publishing, EveryContainerAndCodecComesOutAsH264AndAacInMp4AtEachClassesSize)
{
    const auto sourceBoxes = topLevelBoxes(film("h264_index_last.mp4"));
    ASSERT_FALSE(sourceBoxes.empty());
    // Checks the premise: with the index already in front in the source, finding it in front in
    // the published video would not show that the studio moved it.
    ASSERT_EQ(sourceBoxes.back(), "moov") << "the source is meant to have its index last";
    struct Case {
        const char* film;
        Shape iPad;
        Shape iPhone;
        bool sound;
    };
    // Films are scaled down to fit a class and never up. 1920x1080 becomes 1280x720 for the iPad;
    // for the iPhone a height of 480 gives 480 * 16 / 9 = 853.3, which becomes the even 854, as
    // yuv420p needs even sides. 640x480 and 320x240 stay as they are on both.
    const Case cases[] = {
        {"h264_index_last.mp4", {1280, 720}, {854, 480}, true},
        {"vp9.webm", {640, 480}, {640, 480}, true},
        // 720x576 with 16:9 pixels: shown 1024 wide.
        {"mpeg2_interlaced.mpg", {1024, 576}, {854, 480}, true},
        {"h264_silent.mp4", {320, 240}, {320, 240}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.film);
        const std::string id = fs::path(c.film).stem().string();
        auto run = publish(id, c.film);
        ASSERT_EQ(run.exitCode, 0) << run.errTail;
        EXPECT_NE(run.out.find("published " + id + " (ru)"), std::string::npos) << run.out;
        json items = itemsOf(id);
        // One item for each of the two device classes.
        ASSERT_EQ(items.size(), 2u);
        for (const auto& item : items) {
            const bool tablet = item["device"] == "iPad";
            SCOPED_TRACE(item.dump());
            const Shape want = tablet ? c.iPad : c.iPhone;
            EXPECT_EQ(item["language"], "ru");
            EXPECT_EQ(item["title"], "Серия " + id);
            EXPECT_EQ(item["description"], "Описание серии " + id);
            ASSERT_TRUE(item["pk"].is_number_unsigned());
            const fs::path folder = content() / "episodes" / std::to_string(item["pk"].get<uint64_t>());
            const fs::path video = folder / "video.mp4";
            // Size and digest describe the encoded file in the item's folder, not the film that
            // was handed in.
            EXPECT_EQ(item["size_bytes"], fs::file_size(video));
            EXPECT_EQ(item["sha256"], *platform::net::sha256OfFile(video.string()));

            json probe = ffprobe(video);
            // ffprobe names the whole family of related formats in one comma-separated string, so
            // the name is searched for and not compared.
            EXPECT_NE(probe["format"].value("format_name", "").find("mp4"), std::string::npos);
            json v = videoStream(probe);
            EXPECT_EQ(v.value("codec_name", ""), "h264");
            EXPECT_EQ(v.value("profile", ""), "Main");
            EXPECT_EQ(v.value("pix_fmt", ""), "yuv420p");
            EXPECT_EQ(v.value("width", 0), want.width);
            EXPECT_EQ(v.value("height", 0), want.height);
            // An absent ratio is read as square pixels. The interlaced source has wide pixels, so
            // this shows that they were really resampled and not just flagged.
            EXPECT_EQ(v.value("sample_aspect_ratio", "1:1"), "1:1");
            // ffprobe writes the duration as a string. The tolerance allows for whole frames and
            // audio padding at the end, and a missing duration counts as 0 and fails.
            EXPECT_NEAR(std::stod(probe["format"].value("duration", "0")), 2.0, 0.3);
            // A silent film must stay silent: no audio track may be added to it.
            EXPECT_EQ(audioStream(probe).value("codec_name", "none"), c.sound ? "aac" : "none");
            auto boxes = topLevelBoxes(video);
            ASSERT_FALSE(boxes.empty());
            auto moov = std::find(boxes.begin(), boxes.end(), "moov");
            auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
            // With the index in front a player can start before it has the whole file. If there is
            // no moov at all, find returns the end, which lies before nothing, so that fails too.
            EXPECT_TRUE(moov < mdat) << "the index is not before the media data";

            // The sizes each class's layouts show, from the studio's one table of them.
            const auto* device = lumetta::studio::deviceClassNamed(item["device"]);
            ASSERT_TRUE(device);
            const Shape thumbnail{device->thumbnail.width, device->thumbnail.height};
            const Shape screenshot{device->screenshot.width, device->screenshot.height};
            // The pictures have the exact size of their class whatever the film's shape, so 4:3
            // and 16:9 films are held to the same numbers.
            for (auto [name, shape] : {std::pair{"thumbnail.png", thumbnail}, std::pair{"screenshot.png", screenshot}}) {
                json picture = videoStream(ffprobe(folder / name));
                EXPECT_EQ(picture.value("codec_name", ""), "png") << name;
                EXPECT_EQ(picture.value("width", 0), shape.width) << name;
                EXPECT_EQ(picture.value("height", 0), shape.height) << name;
            }
        }
    }
    auto check = studio({"check", "--content", content().string(), "--json"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.errTail;
    json report = json::parse(check.out, nullptr, false);
    EXPECT_EQ(report["ok"], true);
    // Four films with two items each.
    ASSERT_EQ(report["items"].size(), 8u);
    for (const auto& item : report["items"]) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : item.items())
            keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        // The whole set of keys is compared, so a field added to the report fails here just as a
        // lost one does. Sorting makes their order irrelevant.
        EXPECT_EQ(keys, (std::vector<std::string>{"device", "id", "language", "pk", "problems", "size_bytes", "title"}));
        EXPECT_TRUE(item["problems"].empty()) << item.dump();
    }
    EXPECT_TRUE(fs::is_empty(content() / ".studio/runs"));
}

TEST_F(Publishing, WhatTheAppCouldNotTakeIsRefusedBeforeAnythingIsWritten)
{
    // Gives the refused runs something to damage, and a pk in use for the last case to ask for.
    ASSERT_EQ(publish("kept", "h264_silent.mp4").exitCode, 0);
    const std::string keptPk = std::to_string(itemsOf("kept")[0]["pk"].get<uint64_t>());
    const fs::path odd = m_dir.path() / "odd";
    writeFile(odd / "notes.mp4", "not a film at all");
    // Lists that would make ffmpeg read another file, given a film's name.
    writeFile(odd / "playlist.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nfile://" + film("h264_silent.mp4").string()
                                        + "\n#EXT-X-ENDLIST\n");
    writeFile(odd / "list.mp4", "ffconcat version 1.0\nfile '" + film("h264_silent.mp4").string() + "'\n");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=size=4100x8", "-frames:v", "1", (odd / "wide.png").string()}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=size=8x8", "-frames:v", "1", (odd / "small.png").string()}));
    // A PNG ends at its own end chunk, so the zeros after it leave the picture readable and only
    // the weight is wrong: 17 MiB is 17825792 bytes, over the limit of 16777216.
    writeFile(odd / "heavy.png", readFile(odd / "small.png") + std::string(17 * 1024 * 1024, '\0'));
    const std::string filmAt = film("h264_silent.mp4").string();

    struct Case {
        const char* name;
        std::vector<std::string> args;   // over a publish of "h264_silent.mp4" as "fresh"
        const char* said;
    };
    const std::string kilobyteAndOne(1025, 'a');
    std::string thirtyFourZhe;   // two bytes each, each written as three in a file name
    // 34 letters of 2 bytes are 68 bytes, and at 3 characters each 204, the first length over 200;
    // 33 letters would make 198.
    for (int i = 0; i < 34; ++i)
        thirtyFourZhe += "ж";
    // The two cut films fail differently. With the index last, the cut takes the index away and
    // nothing can be read; with the index first, the film still opens but its media data runs out.
    // The frame at 2.5 is past the end because the film lasts 2 seconds. The C1 literal is split
    // so that the 7 is not read as part of the hex escape.
    const Case cases[] = {
        {"sound only", {"--video", film("sound_only.m4a").string()}, "holds no video stream (only sound)"},
        {"cut, index last", {"--video", film("cut_index_last.mp4").string()}, "is not a film ffmpeg reads"},
        {"cut, index first", {"--video", film("cut_index_first.mp4").string()}, "the file seems cut short"},
        {"no film", {"--video", (odd / "notes.mp4").string()}, "is not a film ffmpeg reads"},
        {"a playlist", {"--video", (odd / "playlist.mp4").string()}, "is not a film ffmpeg reads"},
        {"a concatenation list", {"--video", (odd / "list.mp4").string()}, "is not a film ffmpeg reads"},
        {"no such film", {"--video", (odd / "missing.mp4").string()}, "no such file"},
        {"an empty id", {"--id", ""}, "the id is empty"},
        {"a control character", {"--id", "ep\n7"}, "control character"},
        {"a C1 control", {"--id", "ep\xC2\x85" "7"}, "control character"},
        {"not UTF-8", {"--id", "ep\xC3("}, "not well-formed UTF-8"},
        {"a file name too long", {"--id", thirtyFourZhe}, "makes a file name of 204 bytes, over the app's 200"},
        {"a title over 1 KiB", {"--title", kilobyteAndOne}, "--title is 1025 bytes; the app takes at most 1024"},
        {"a description over 1 KiB", {"--description", kilobyteAndOne}, "--description is 1025 bytes"},
        {"a title not UTF-8", {"--title", "\xFF"}, "--title is not well-formed UTF-8"},
        {"an empty title", {"--title", ""}, "--title is empty"},
        {"a frame past the end", {"--at", "2.5"}, "past the film's end"},
        {"a picture too wide", {"--thumbnail", (odd / "wide.png").string()}, "at most 4096 a side"},
        {"a picture too heavy", {"--screenshot", (odd / "heavy.png").string()}, "the app takes at most 16777216"},
        {"no picture", {"--thumbnail", (odd / "notes.mp4").string()}, "is not a picture"},
        {"a pk no server serves", {"--pk", "iPad=../1"}, "a pk is 1 to 64 of"},
        {"no such class", {"--pk", "Android=5"}, "no such device class"},
        {"a pk of another episode", {"--pk", "iPhone=" + keptPk}, "belongs to kept (ru, iPad)"},
    };
    // Taken once, before the loop, so a change left by any one case shows up at that case.
    const auto before = snapshot(content());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"publish", "--content", content().string(), "--id", "fresh", "--video", filmAt,
                                         "--title", "Т", "--description", "О", "--quiet"};
        // A flag given in the case takes the place of the default one.
        for (size_t i = 0; i + 1 < c.args.size(); i += 2) {
            // The arguments of a case come as pairs of flag and value, and a flag's value is the
            // element after it. Replacing it keeps each flag in the command once, so the case
            // tests the value and not how repeated flags are handled.
            auto at = std::find(args.begin(), args.end(), c.args[i]);
            if (at != args.end())
                *(at + 1) = c.args[i + 1];
            else
                args.insert(args.end(), {c.args[i], c.args[i + 1]});
        }
        auto run = studio(args);
        // A refused request exits with 2. Exit code 1 is for other outcomes, such as problems
        // found by check or an unpublish of an episode that is not there.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errTail.find(c.said), std::string::npos) << run.errTail;
        EXPECT_EQ(snapshot(content()), before);
        EXPECT_TRUE(fs::is_empty(content() / ".studio/runs"));
    }
}

TEST_F(Publishing, ARepublishTakesFreshPksInTheOldPlaceAndLeavesEveryOtherItemAsWritten)
{
    // An item written by hand, with a key of its own, comes first.
    const std::string hand = R"({"id":"by_hand","language":"ru","device":"iPad","pk":"h1","title":"Рукой","description":"","note":"keep me"})";
    // The item has a pk that is not a number and a field the studio does not write itself; both
    // must come through later publishes unchanged.
    writeFile(content() / "catalogue.json", "[" + hand + "]");
    ASSERT_EQ(publish("first", "h264_silent.mp4").exitCode, 0);
    ASSERT_EQ(publish("second", "h264_silent.mp4").exitCode, 0);
    const json before = catalogueOf(content());
    // The order from here on: the handwritten item at 0, first at 1 and 2, second at 3 and 4, each
    // with iPad before iPhone.
    ASSERT_EQ(before.size(), 5u);

    auto run = publish("first", "vp9.webm");
    ASSERT_EQ(run.exitCode, 0) << run.errTail;
    const json after = catalogueOf(content());
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0].dump(), json::parse(hand).dump());
    EXPECT_EQ(after[3], before[3]);
    EXPECT_EQ(after[4], before[4]);
    for (int i : {1, 2}) {
        EXPECT_EQ(after[i]["id"], "first");
        // before[4] got its pk last and so has the highest number yet. The replaced items keep
        // their places in the list but take numbers above it.
        EXPECT_GT(after[i]["pk"].get<uint64_t>(), before[4]["pk"].get<uint64_t>());
        EXPECT_FALSE(fs::exists(content() / "episodes" / std::to_string(before[i]["pk"].get<uint64_t>())));
        // 640 is the width of the new film; the old one was 320 wide.
        EXPECT_EQ(videoStream(ffprobe(content() / "episodes" / std::to_string(after[i]["pk"].get<uint64_t>()) / "video.mp4"))["width"], 640);
    }
    EXPECT_NE(run.out.find("replaced the items at pk"), std::string::npos) << run.out;

    // A removed episode's pks are never handed out again.
    const uint64_t highest = after[2]["pk"].get<uint64_t>();
    ASSERT_EQ(studio({"unpublish", "--content", content().string(), "--id", "first"}).exitCode, 0);
    ASSERT_EQ(publish("third", "h264_silent.mp4").exitCode, 0);
    for (const auto& item : itemsOf("third"))
        EXPECT_GT(item["pk"].get<uint64_t>(), highest);
}

TEST_F(Publishing, AKeyBuiltIntoTheAppStaysThroughARepublishAndCannotBeTakenByAnother)
{
    ASSERT_EQ(publish("seeded", "h264_silent.mp4", {"--pk", "iPad=3"}).exitCode, 0);
    const std::string oldSha = itemsOf("seeded")[0]["sha256"];
    auto run = publish("seeded", "vp9.webm");
    ASSERT_EQ(run.exitCode, 0) << run.errTail;
    json items = itemsOf("seeded");
    // The iPad item keeps the pk it was given by hand, although the republish does not name it
    // again. The iPhone item, which had no such key, takes a number from 101 up.
    EXPECT_EQ(items[0]["pk"], 3);
    EXPECT_NE(items[0]["sha256"], oldSha);
    // As the pk stays the same, the new video has to replace the old one in the same folder.
    // Comparing the digest with the file shows that catalogue and folder changed together.
    EXPECT_EQ(items[0]["sha256"], *platform::net::sha256OfFile((content() / "episodes/3/video.mp4").string()));
    EXPECT_GE(items[1]["pk"].get<uint64_t>(), 101u);
    EXPECT_EQ(studio({"check", "--content", content().string()}).exitCode, 0);

    auto taken = publish("other", "h264_silent.mp4", {"--pk", "iPad=3"});
    EXPECT_EQ(taken.exitCode, 2);
    EXPECT_NE(taken.errTail.find("pk 3 belongs to seeded (ru, iPad)"), std::string::npos) << taken.errTail;
}

TEST_F(Publishing, TwoStudiosPublishingAtOnceBothLand)
{
    // The async policy puts each publish on a thread of its own, so the two runs overlap on one
    // content directory. If one overwrote the other's catalogue, an id would have no items below.
    auto one = std::async(std::launch::async, [&] { return publish("one", "h264_silent.mp4"); });
    auto two = std::async(std::launch::async, [&] { return publish("two", "h264_silent.mp4"); });
    EXPECT_EQ(one.get().exitCode, 0);
    EXPECT_EQ(two.get().exitCode, 0);
    EXPECT_EQ(itemsOf("one").size(), 2u);
    EXPECT_EQ(itemsOf("two").size(), 2u);
    EXPECT_EQ(studio({"check", "--content", content().string()}).exitCode, 0);
}

TEST_F(Publishing, ListShowsATableAndUnpublishRemovesEveryClassOfAnEpisode)
{
    ASSERT_EQ(publish("listed", "h264_index_first.mp4").exitCode, 0);
    auto list = studio({"list", "--content", content().string()});
    ASSERT_EQ(list.exitCode, 0);
    // Each column is as wide as its longest entry plus two spaces, so this header depends on the
    // id "listed" and on the values in the rows.
    EXPECT_EQ(list.out.substr(0, list.out.find('\n')), "id      language  device  pk   duration  size     title");
    EXPECT_NE(list.out.find("listed  ru        iPad    101  2.0 s"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Серия listed"), std::string::npos);

    auto removed = studio({"unpublish", "--content", content().string(), "--id", "listed"});
    EXPECT_EQ(removed.exitCode, 0) << removed.errTail;
    EXPECT_TRUE(catalogueOf(content()).empty());
    EXPECT_TRUE(fs::is_empty(content() / "episodes"));
    auto again = studio({"unpublish", "--content", content().string(), "--id", "listed"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.errTail.find("no episode listed (ru)"), std::string::npos);

    // An id the app would refuse, written by hand, can still be taken out.
    writeFile(content() / "catalogue.json", R"([{"id":"bad\u0001id","language":"ru","device":"iPad","pk":7}])");
    // The catalogue holds the control character as a JSON escape, while the command line passes
    // the byte itself; they match once the catalogue is parsed. The literal needs no split here,
    // as i is not a hex digit.
    EXPECT_EQ(studio({"unpublish", "--content", content().string(), "--id", "bad\x01id"}).exitCode, 0);
}

TEST_F(Publishing, CheckSaysWhatIsWrongWithEachItem)
{
    ASSERT_EQ(publish("good", "h264_silent.mp4").exitCode, 0);
    ASSERT_EQ(publish("damaged", "h264_silent.mp4").exitCode, 0);
    // Items 0 and 1 are the iPad and iPhone items of good, 2 and 3 those of damaged.
    json catalogue = catalogueOf(content());
    const fs::path ipad = content() / "episodes" / std::to_string(catalogue[2]["pk"].get<uint64_t>());
    const fs::path iphone = content() / "episodes" / std::to_string(catalogue[3]["pk"].get<uint64_t>());
    fs::remove(ipad / "thumbnail.png");
    // Puts the iPad's screenshot in the iPhone's folder: a sound picture whose only fault is its
    // size.
    fs::copy_file(content() / "episodes" / std::to_string(catalogue[0]["pk"].get<uint64_t>()) / "screenshot.png",
                  iphone / "screenshot.png", fs::copy_options::overwrite_existing);
    // The right length for a SHA-256 in hex, so the item fails on the comparison and not on the
    // form.
    catalogue[2]["sha256"] = std::string(64, '0');
    // One copy causes two problems: the catalogue still has the old video's size, and this film
    // has its index last.
    fs::copy_file(film("h264_index_last.mp4"), iphone / "video.mp4", fs::copy_options::overwrite_existing);
    // Item 4 has three faults: an empty id, an unknown device class and the pk of item 0.
    catalogue.push_back({{"id", ""}, {"language", "ru"}, {"device", "Android"}, {"pk", catalogue[0]["pk"]}, {"title", "x"},
                         {"description", ""}});
    writeFile(content() / "catalogue.json", catalogue.dump());

    auto run = studio({"check", "--content", content().string(), "--json"});
    EXPECT_EQ(run.exitCode, 1);
    json report = json::parse(run.out, nullptr, false);
    // Parsing without exceptions turns bad output into a discarded value, which has to be caught
    // before the report is indexed.
    ASSERT_TRUE(report.is_object()) << run.out;
    EXPECT_EQ(report["ok"], false);
    auto size = [](lumetta::studio::PixelSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); };
    const auto ipadScreenshot = lumetta::studio::deviceClassNamed("iPad")->screenshot;
    const auto iphoneScreenshot = lumetta::studio::deviceClassNamed("iPhone")->screenshot;
    struct Case {
        size_t item;
        std::string problem;
    };
    const Case cases[] = {
        {2, "no episodes/"},
        {2, "sha256 does not match the video"},
        {3, "screenshot.png is " + size(ipadScreenshot) + ", not the " + size(iphoneScreenshot) + " of iPhone"},
        {3, "size_bytes says"},
        {3, "the video's index is not at its front"},
        {4, "the id is empty"},
        {4, "is no class the app asks for"},
        {4, "'s too"},
    };
    // Looks for each problem as part of a message, so an item may report others besides those
    // listed.
    for (const auto& c : cases) {
        const json& problems = report["items"][c.item]["problems"];
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const json& p) { return p.get<std::string>().find(c.problem) != std::string::npos; }))
            << "item " << c.item << " lacks \"" << c.problem << "\": " << problems.dump();
    }
    // Item 0 shares its pk with item 4, yet the clash is reported only at the later one.
    for (size_t good : {0, 1})
        EXPECT_TRUE(report["items"][good]["problems"].empty()) << report["items"][good].dump();

    auto human = studio({"check", "--content", content().string()});
    EXPECT_EQ(human.exitCode, 1);
    EXPECT_NE(human.out.find("5 items: 2 ok, 3 with problems"), std::string::npos) << human.out;
}

} // namespace
