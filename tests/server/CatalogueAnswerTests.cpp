// The catalogue as the app gets it: size_bytes and sha256 true to each video whatever the file
// states, a catalogue being rewritten in place never answered half-written, and a published or
// removed episode seen without a restart.
#include <chrono>
#include <thread>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CatalogueAnswer.h"
#include "ContentStore.h"
#include "ServerFixture.h"
#include "StaticExport.h"
#include "VideoDigests.h"
#include "platform/net/Sha256.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;
using nlohmann::json;

namespace {

// sha256 of patternBytes(1000, 8), worked out once by sha256sum.
constexpr const char* kSha1000 = "1029ab5e365b0ac10d5d76074a4df3d606c7ad79f2783e585e398ee20b07cea1";

class Content : public ::testing::Test {
protected:
    fs::path root() const { return m_dir.path(); }
    fs::path catalogue() const { return root() / "catalogue.json"; }
    void video(const std::string& pk, const std::string& bytes) { writeFile(root() / "episodes" / pk / "video.mp4", bytes); }

    CatalogueAnswer& answer(std::chrono::milliseconds recheck = std::chrono::seconds(1))
    {
        m_answer = std::make_unique<CatalogueAnswer>(catalogue(), root() / "episodes", 1 << 20, recheck);
        m_answer->setLog([this](const std::string& line) { log.push_back(line); });
        return *m_answer;
    }
    json items() { return json::parse(m_answer->text().value_or("null"), nullptr, false); }

    std::vector<std::string> log;

private:
    TempDir m_dir;
    std::unique_ptr<CatalogueAnswer> m_answer;
};

// The catalogue written over its old inode, as an editor saving in place would.
void rewriteInPlace(const fs::path& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ::truncate(path.c_str(), static_cast<off_t>(bytes.size()));
}

} // namespace

TEST(VideoDigests, AFileIsReadOncePerVersionAndAgainWhenItChanges)
{
    TempDir dir;
    fs::path path = dir.path() / "video.mp4";
    writeFile(path, patternBytes(1000, 8));
    VideoDigests digests;
    ASSERT_EQ(digests.of(path)->sha256, kSha1000);
    EXPECT_EQ(digests.of(path)->size, 1000u);

    // The same inode, size and time with other bytes: the digest kept is not recomputed.
    struct stat before {};
    ::stat(path.c_str(), &before);
    rewriteInPlace(path, patternBytes(1000, 9));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    EXPECT_EQ(digests.of(path)->sha256, kSha1000);

    // A new version (another time) is read again.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 5, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), later, 0);
    EXPECT_EQ(digests.of(path)->sha256, *platform::net::sha256OfFile(path.string()));
    EXPECT_NE(digests.of(path)->sha256, kSha1000);
    EXPECT_FALSE(digests.of(dir.path() / "missing.mp4"));
}

TEST_F(Content, EveryItemGoesOutWithItsVideosSizeAndDigestWhateverItStates)
{
    struct Case {
        const char* name;
        json stated;        // fields of the stored item besides id and pk
        bool logged;        // a wrong value is said in the log
    };
    const Case cases[] = {
        {"written by hand without them", json::object(), false},
        {"a wrong digest", {{"size_bytes", 1000}, {"sha256", std::string(64, 'a')}}, true},
        {"a size as text", {{"size_bytes", "1000"}, {"sha256", kSha1000}}, true},
        {"a wrong size", {{"size_bytes", 999}, {"sha256", kSha1000}}, true},
    };
    video("5", patternBytes(1000, 8));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json item = {{"id", "ep"}, {"language", "ru"}, {"device", "iPad"}, {"pk", 5}, {"title", "Т"}};
        item.update(c.stated);
        writeFile(catalogue(), json::array({item}).dump());
        log.clear();
        answer();
        json got = items();
        ASSERT_TRUE(got.is_array());
        EXPECT_EQ(got[0]["size_bytes"], 1000);
        EXPECT_EQ(got[0]["sha256"], kSha1000);
        EXPECT_EQ(got[0]["title"], "Т");
        EXPECT_EQ(got[0].size(), 7u);
        EXPECT_EQ(!log.empty() && log[0].find("do not match episodes/5/video.mp4") != std::string::npos, c.logged)
            << (log.empty() ? "" : log[0]);
    }
}

TEST_F(Content, ACatalogueWithTheRightValuesIsAnsweredByteForByteAndOneWithoutAVideoLosesThem)
{
    video("5", patternBytes(1000, 8));
    const std::string stored = "[\n  {\"pk\": 5, \"id\": \"ep\", \"size_bytes\": 1000, \"sha256\": \"" + std::string(kSha1000)
        + "\"}\n]\n";
    writeFile(catalogue(), stored);
    EXPECT_EQ(answer().text(), stored);
    EXPECT_TRUE(log.empty());

    writeFile(catalogue(), R"([{"pk":6,"id":"gone","size_bytes":1000,"sha256":"ab"},{"pk":"../5","id":"odd"},"text"])");
    answer();
    EXPECT_EQ(items(), json::parse(R"([{"pk":6,"id":"gone"},{"pk":"../5","id":"odd"},"text"])"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no readable video at episodes/6/video.mp4"), std::string::npos) << log[0];
}

TEST_F(Content, ACatalogueHalfWrittenInPlaceIsNeverAnsweredAndTheLastGoodOneIs)
{
    video("5", patternBytes(1000, 8));
    writeFile(catalogue(), R"([{"pk":5,"id":"first"}])");
    auto& a = answer();
    ASSERT_EQ(items()[0]["id"], "first");
    log.clear();

    rewriteInPlace(catalogue(), R"([{"pk":5,"id":"second"},{"pk":5,"id":"thi)");
    EXPECT_EQ(items()[0]["id"], "first");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("still answering the catalogue read before"), std::string::npos) << log[0];
    a.text();
    EXPECT_EQ(log.size(), 1u) << "the same damaged file is said once";

    rewriteInPlace(catalogue(), R"([{"pk":5,"id":"second"},{"pk":5,"id":"third"}])");
    EXPECT_EQ(items()[1]["id"], "third");

    writeFile(catalogue(), "[" + std::string(2 << 20, ' ') + "]");   // over the 1 MiB bound of the fixture
    EXPECT_EQ(items()[1]["id"], "third");
    EXPECT_NE(log.back().find("over the limit"), std::string::npos) << log.back();

    fs::remove(catalogue());
    EXPECT_FALSE(a.text());
}

TEST_F(Content, AVideoReplacedUnderAnUnchangedCatalogueGetsItsNewDigest)
{
    video("5", patternBytes(1000, 8));
    writeFile(catalogue(), R"([{"pk":5,"id":"ep"}])");
    answer(std::chrono::milliseconds(0));
    ASSERT_EQ(items()[0]["sha256"], kSha1000);
    const std::string other = patternBytes(3000, 9);
    writeFile(root() / "episodes/5/video.new", other);
    fs::rename(root() / "episodes/5/video.new", root() / "episodes/5/video.mp4");
    EXPECT_EQ(items()[0]["size_bytes"], 3000);
    EXPECT_EQ(items()[0]["sha256"], *platform::net::sha256OfFile((root() / "episodes/5/video.mp4").string()));
}

TEST(CatalogueThroughTheServer, AnEpisodeRenamedIntoPlaceIsServedAtOnceAndTheExportHasTheSameBytes)
{
    ServerFixture server;
    ASSERT_TRUE(server.running());
    auto client = server.client();
    ASSERT_EQ(json::parse(client.Get("/lumetta/")->body).size(), 2u);

    // Published the studio's way: files first, then the catalogue renamed over the old one.
    writeFile(server.content / "episodes/8/video.mp4", patternBytes(1000, 8));
    writeFile(server.content / "catalogue.next", R"([{"id":"new_one","language":"ru","device":"iPad","pk":8}])");
    fs::rename(server.content / "catalogue.next", server.content / "catalogue.json");
    auto res = client.Get("/lumetta/");
    ASSERT_TRUE(res);
    json served = json::parse(res->body);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0]["id"], "new_one");
    EXPECT_EQ(served[0]["sha256"], kSha1000);

    ContentStore store(server.content);
    std::string error;
    ASSERT_TRUE(exportStaticTree(store, server.settings, server.dir() / "tree", &error)) << error;
    EXPECT_EQ(readFile(server.dir() / "tree/lumetta/index.json"), res->body);
}

// A catalogue the server completes is answered from memory under validators of its own: a
// client's copy is confirmed with 304 while the answer stays the same, and is not once a video
// (and so its digest) has changed; a catalogue the studio wrote whole keeps the file's own.
TEST(CatalogueThroughTheServer, ACompletedCatalogueHasValidatorsThatFollowItsContent)
{
    ServerFixture server;
    ASSERT_TRUE(server.running());
    auto client = server.client();
    auto whole = client.Get("/lumetta/");
    ASSERT_TRUE(whole && whole->has_header("ETag"));

    writeFile(server.content / "episodes/8/video.mp4", patternBytes(1000, 8));
    writeFile(server.content / "catalogue.next", R"([{"id":"by_hand","language":"ru","device":"iPad","pk":8}])");
    fs::rename(server.content / "catalogue.next", server.content / "catalogue.json");
    auto first = client.Get("/lumetta/");
    ASSERT_TRUE(first && first->status == 200);
    const std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    EXPECT_FALSE(first->get_header_value("Last-Modified").empty());
    EXPECT_NE(etag, whole->get_header_value("ETag"));

    auto again = client.Get("/lumetta/", {{"If-None-Match", etag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);

    writeFile(server.content / "episodes/8/video.new", patternBytes(2000, 3));
    fs::rename(server.content / "episodes/8/video.new", server.content / "episodes/8/video.mp4");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));   // the server looks at videos once a second
    auto changed = client.Get("/lumetta/", {{"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(json::parse(changed->body)[0]["size_bytes"], 2000);
    EXPECT_NE(changed->get_header_value("ETag"), etag);
}
