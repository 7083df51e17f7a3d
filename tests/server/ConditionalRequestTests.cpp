// Validators and conditional requests (RFC 9110 section 13): every file and list carries a strong
// ETag and Last-Modified; If-None-Match and If-Modified-Since give 304, If-Match and
// If-Unmodified-Since 412, and If-Range that no longer holds gives the whole file with 200.
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "HttpDate.h"
#include "ServerFixture.h"

using namespace lumetta::server;
using namespace lumetta::server::http;
using namespace lumetta::server::testing;

namespace {

class ConditionalRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        // A file's time is set a minute back, so that dates one second either side of it are
        // plainly before, at or after it.
        video = server.content / "episodes/7/video.mp4";
        setModified(video, modified);
    }

    static void setModified(const fs::path& path, int64_t seconds)
    {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    httplib::Result get(const std::string& path, httplib::Headers headers = {})
    {
        return server.client().Get(path.c_str(), headers);
    }

    ServerFixture server;
    fs::path video;
    const int64_t modified = std::time(nullptr) - 60;
};

std::string hex(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

TEST_F(ConditionalRequests, EveryFileAndListHasAStrongETagAndLastModifiedFromItsTimeAndSize)
{
    const char* paths[][2] = {
        {"/lumetta/", "catalogue.json"},
        {"/lumetta/7/thumbnail", "episodes/7/thumbnail.png"},
        {"/lumetta/7/screenshot", "episodes/7/screenshot.png"},
        {"/lumetta/p7/video/", "episodes/p7/video.mp4"},
        {"/ads/android/lumetta/", "ads.json"},
        {"/moregames", "moregames.json"},
        {"/moregames/11", "moregames/11.png"},
    };
    for (const auto& [path, file] : paths) {
        SCOPED_TRACE(path);
        struct stat info {};
        ASSERT_EQ(::stat((server.content / file).c_str(), &info), 0);
        auto res = get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("ETag"), "\"" + hex(static_cast<uint64_t>(info.st_mtime)) + "-"
                                                     + hex(static_cast<uint64_t>(info.st_size)) + "\"");
        EXPECT_EQ(res->get_header_value("Last-Modified"), formatHttpDate(info.st_mtime));
        EXPECT_EQ(res->get_header_value("Accept-Ranges"), "bytes");
    }
    // Texts made from settings are neither files nor lists: no validators to keep.
    auto unit = get("/admob/lumettaandroid");
    ASSERT_TRUE(unit);
    EXPECT_FALSE(unit->has_header("ETag"));
}

TEST_F(ConditionalRequests, PreconditionsAnswer304Or412OrTheFile)
{
    auto first = get("/lumetta/7/video/");
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    const std::string at = formatHttpDate(modified);
    const std::string before = formatHttpDate(modified - 1);
    const std::string after = formatHttpDate(modified + 1);
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    };
    const Case cases[] = {
        {"If-None-Match with the tag", {{"If-None-Match", etag}}, 304},
        {"If-None-Match with the tag in a list", {{"If-None-Match", "\"other\", " + etag}}, 304},
        {"If-None-Match with the tag made weak", {{"If-None-Match", "W/" + etag}}, 304},
        {"If-None-Match *", {{"If-None-Match", "*"}}, 304},
        {"If-None-Match with another tag", {{"If-None-Match", "\"other\""}}, 200},
        {"If-None-Match that does not parse", {{"If-None-Match", etag.substr(1)}}, 200},
        {"If-Modified-Since its time", {{"If-Modified-Since", at}}, 304},
        {"If-Modified-Since later", {{"If-Modified-Since", after}}, 304},
        {"If-Modified-Since earlier", {{"If-Modified-Since", before}}, 200},
        {"If-Modified-Since that is no date", {{"If-Modified-Since", "yesterday"}}, 200},
        {"If-None-Match decides over If-Modified-Since", {{"If-None-Match", "\"other\""}, {"If-Modified-Since", after}}, 200},
        {"If-Match with the tag", {{"If-Match", etag}}, 200},
        {"If-Match with another tag", {{"If-Match", "\"other\""}}, 412},
        {"If-Match with the tag made weak", {{"If-Match", "W/" + etag}}, 412},
        {"If-Unmodified-Since earlier", {{"If-Unmodified-Since", before}}, 412},
        {"If-Unmodified-Since its time", {{"If-Unmodified-Since", at}}, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = get("/lumetta/7/video/", c.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (c.status == 304) {
            EXPECT_TRUE(res->body.empty());
            EXPECT_EQ(res->get_header_value("ETag"), etag);
            EXPECT_EQ(res->get_header_value("Last-Modified"), at);
        }
        if (c.status == 200) {
            EXPECT_EQ(res->body.size(), Fixture::kVideoSize);
        }
    }
}

TEST_F(ConditionalRequests, IfRangeThatNoLongerHoldsGivesTheWholeFile)
{
    auto first = get("/lumetta/7/video/");
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    const std::string whole = readFile(video);
    struct Case {
        const char* what;
        std::string ifRange;
        int status;
    };
    const Case cases[] = {
        {"the tag", etag, 206},
        {"the modification time", formatHttpDate(modified), 206},
        {"another tag", "\"0-0\"", 200},
        {"the tag made weak", "W/" + etag, 200},
        {"a second later", formatHttpDate(modified + 1), 200},
        {"no date at all", "soon", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = get("/lumetta/7/video/", {{"Range", "bytes=100-"}, {"If-Range", c.ifRange}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_TRUE(res->body == (c.status == 206 ? whole.substr(100) : whole)) << res->body.size() << " bytes";
    }
}

TEST_F(ConditionalRequests, AReplacedFileHasNewValidatorsAndAnOldResumeStartsOver)
{
    // Answered once, so that the small-file cache holds the old bytes.
    auto before = get("/lumetta/p7/video/");
    ASSERT_TRUE(before);
    const std::string oldTag = before->get_header_value("ETag");
    const fs::path file = server.content / "episodes/p7/video.mp4";
    const std::string replacement = patternBytes(1500, 99);
    writeFile(file, replacement);
    setModified(file, modified + 30);

    auto cached = get("/lumetta/p7/video/", {{"If-None-Match", oldTag}});
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->status, 200) << "the old tag no longer matches";
    EXPECT_NE(cached->get_header_value("ETag"), oldTag);
    EXPECT_EQ(cached->body, replacement);

    auto resumed = get("/lumetta/p7/video/", {{"Range", "bytes=500-"}, {"If-Range", oldTag}});
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->status, 200);
    EXPECT_EQ(resumed->body, replacement);
}
