// The server as standard clients meet it: curl and wget themselves, run against it, for
// conditional GETs (curl -z, curl --etag-compare, wget -N), resumed downloads (curl -C -,
// wget -c), ranges, HEAD and one connection reused for several requests. (Neither client
// pipelines; the raw-socket cases in HttpFramingTests do.)
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ServerFixture.h"

using namespace lumetta::server::testing;

namespace {

// The paths of the app's GETs that can sit side by side as files of one tree.
const char* kMirrored[] = {
    "/lumetta/",           "/lumetta/7/thumbnail", "/lumetta/7/screenshot", "/lumetta/7/video/",
    "/lumetta/p7/thumbnail", "/lumetta/p7/screenshot", "/lumetta/p7/video/", "/ads/android/lumetta/",
    "/moregames",
};

class StandardClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"/usr/bin/curl", "/usr/bin/wget"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(server.running());
        work = server.dir() / "client";
        fs::create_directories(work);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.port()) + path; }

    // Runs a command in the work directory; its exit status, and what it printed in *output.
    int run(const std::string& command, std::string* output = nullptr)
    {
        const fs::path out = work / "output.txt";
        int status = std::system(("cd '" + work.string() + "' && " + command + " > '" + out.string() + "' 2>&1").c_str());
        if (output)
            *output = readFile(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The status lines the server logged for a path, in order (complete once the server stopped).
    std::vector<int> statusesOf(const std::string& path)
    {
        std::vector<int> statuses;
        const std::string log = server.log();
        const std::string prefix = "GET " + path + " ";
        for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
            if (at == 0 || log[at - 1] == '\n')
                statuses.push_back(std::atoi(log.c_str() + at + prefix.size()));
        return statuses;
    }

    ServerFixture server;
    fs::path work;
    const std::string video = patternBytes(Fixture::kVideoSize, 7);
    static constexpr const char* kCurl = "curl --silent --show-error --max-time 20 ";
    static constexpr const char* kWget = "wget --timeout=20 --tries=1 ";
};

} // namespace

TEST_F(StandardClients, CurlGets304ForWhatItHasAlready)
{
    for (const char* path : {"/lumetta/", "/lumetta/7/video/", "/moregames/11"}) {
        SCOPED_TRACE(path);
        std::string code;
        // By date: -R keeps the server's time on the file, -z sends it back as If-Modified-Since.
        ASSERT_EQ(run(kCurl + std::string("-R -o dated ") + url(path)), 0);
        ASSERT_EQ(run(kCurl + std::string("-R -z dated -o again -w '%{http_code}' ") + url(path), &code), 0);
        EXPECT_EQ(code, "304");
        EXPECT_FALSE(fs::exists(work / "again")) << "nothing was sent to write";
        // By entity tag.
        ASSERT_EQ(run(kCurl + std::string("--etag-save tag -o tagged ") + url(path)), 0);
        ASSERT_EQ(run(kCurl + std::string("--etag-compare tag -o again -w '%{http_code}' ") + url(path), &code), 0);
        EXPECT_EQ(code, "304");
        fs::remove(work / "dated");
        fs::remove(work / "tagged");
    }
}

TEST_F(StandardClients, CurlRangesResumesAndHeadsGiveTheFileByteForByte)
{
    std::string code;
    ASSERT_EQ(run(kCurl + std::string("-r 100-199 -o part -w '%{http_code}' ") + url("/lumetta/7/video/"), &code), 0);
    EXPECT_EQ(code, "206");
    EXPECT_EQ(readFile(work / "part"), video.substr(100, 100));

    // A download cut after 12,345 bytes, resumed where it stopped.
    writeFile(work / "resumed", video.substr(0, 12345));
    ASSERT_EQ(run(kCurl + std::string("-C - -o resumed -w '%{http_code}' ") + url("/lumetta/7/video/"), &code), 0);
    EXPECT_EQ(code, "206");
    EXPECT_TRUE(readFile(work / "resumed") == video) << "the resumed file differs from the video";

    // A range this server does not understand gives the whole file (see the README).
    ASSERT_EQ(run(kCurl + std::string("-r 200-100 -o whole -w '%{http_code}' ") + url("/lumetta/7/video/"), &code), 0);
    EXPECT_EQ(code, "200");
    EXPECT_TRUE(readFile(work / "whole") == video);

    std::string head;
    ASSERT_EQ(run(kCurl + std::string("-I ") + url("/lumetta/7/video/"), &head), 0);
    EXPECT_NE(head.find("Content-Length: " + std::to_string(video.size()) + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Accept-Ranges: bytes\r\n"), std::string::npos) << head;
}

TEST_F(StandardClients, CurlReusesOneConnectionForSeveralRequests)
{
    std::string trace;
    ASSERT_EQ(run(kCurl + std::string("-v -o /dev/null -o /dev/null -o /dev/null ") + url("/lumetta/") + " "
                      + url("/lumetta/7/video/") + " " + url("/probe"),
                  &trace),
              0);
    size_t reused = 0;
    for (size_t at = trace.find("Re-using existing connection"); at != std::string::npos;
         at = trace.find("Re-using existing connection", at + 1))
        ++reused;
    EXPECT_EQ(reused, 2u) << trace;
}

TEST_F(StandardClients, WgetMirroringWithTimestampsFetchesNothingTheSecondTime)
{
    std::string list;
    for (const char* path : kMirrored)
        list += url(path) + "\n";
    writeFile(work / "list.txt", list);
    const std::string mirror = kWget + std::string("-N -x -nH -P tree -i list.txt");
    std::string first, second;
    ASSERT_EQ(run(mirror, &first), 0) << first;
    ASSERT_EQ(run(mirror, &second), 0) << second;
    EXPECT_EQ(readFile(work / "tree/lumetta/7/video/index.html"), video);
    server.stop();
    for (const char* path : kMirrored) {
        SCOPED_TRACE(path);
        EXPECT_EQ(statusesOf(path), (std::vector<int>{200, 304})) << server.log();
    }
}

TEST_F(StandardClients, WgetContinueFinishesAPartialDownload)
{
    writeFile(work / "video.mp4", video.substr(0, 54321));
    std::string output;
    ASSERT_EQ(run(kWget + std::string("-c -O video.mp4 ") + url("/lumetta/7/video/"), &output), 0) << output;
    EXPECT_TRUE(readFile(work / "video.mp4") == video) << "the continued file differs from the video";
    // Asked again with the file whole: nothing more to send.
    ASSERT_EQ(run(kWget + std::string("-c -O video.mp4 ") + url("/lumetta/7/video/"), &output), 0) << output;
    EXPECT_TRUE(readFile(work / "video.mp4") == video);
    server.stop();
    EXPECT_EQ(statusesOf("/lumetta/7/video/"), (std::vector<int>{206, 416})) << server.log();
}
