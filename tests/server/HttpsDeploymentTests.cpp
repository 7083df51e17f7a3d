// The deployment for real use, on loopback: nginx serves the exported tree over HTTPS with a
// certificate from a private test CA and passes the two POST paths to lumetta-server; the app's
// own HTTP client, trusting that CA through its setting, walks the app's paths through it. A
// certificate for another host, an expired one and one from a CA nobody trusts are refused.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AnalyticsStore.h"
#include "Database.h"
#include "DeviceTable.h"
#include "LocalNginx.h"
#include "ServerFixture.h"
#include "platform/Runtime.h"
#include "platform/net/CurlHttp.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

// Each test needs three things in order: the in-process server, the certificates, and the exported
// tree that nginx serves. All are kept under the server's own directory. The nginx instances are
// locals of the tests, so they are destroyed before the fixture's members.
class HttpsDeployment : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip is inside SetUp, so a machine without nginx runs neither the rest of the setup
        // nor the test body.
        if (::access(LUMETTA_NGINX_BINARY, X_OK) != 0)
            GTEST_SKIP() << "nginx is not installed at " LUMETTA_NGINX_BINARY;
        ASSERT_TRUE(server.running());
        certs = server.dir() / "certs";
        // Both output streams go to a log file because std::system gives back only a status. If
        // the script fails, the assertion prints that log as the reason.
        std::string make = std::string("bash ") + LUMETTA_TEST_CERTS_SCRIPT + " " + certs.string() + " > "
            + (server.dir() / "certs.log").string() + " 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << readFile(server.dir() / "certs.log");
        tree = server.dir() / "tree";
        // The export runs the built binary on the same content directory and ad unit as the
        // in-process server, so the tests can compare what nginx serves with the files under
        // server.content.
        std::string exportTree = std::string(LUMETTA_SERVER_BINARY) + " export " + tree.string() + " --content "
            + server.content.string() + " --admob-unit " + server.settings.admobUnit + " > "
            + (server.dir() / "export.log").string() + " 2>&1";
        ASSERT_EQ(std::system(exportTree.c_str()), 0) << readFile(server.dir() / "export.log");
    }

    // nginx over HTTPS with the named certificate, in front of the in-process lumetta-server.
    std::unique_ptr<LocalNginx> frontWith(const std::string& cert)
    {
        // The prefix is named after the certificate, so a test that starts several fronts gives
        // each its own directory: "expired" gets nginx-expired.
        fs::path prefix = server.dir() / ("nginx-" + cert);
        fs::create_directories(prefix);
        // The map fills the placeholders of the HTTPS template. For "good" these are good.pem,
        // good.key and the loopback port that the in-process server is listening on.
        auto nginx = std::make_unique<LocalNginx>(
            tree, prefix, LUMETTA_NGINX_BINARY, LUMETTA_NGINX_HTTPS_TEMPLATE,
            std::map<std::string, std::string>{{"@CERT@", (certs / (cert + ".pem")).string()},
                                               {"@KEY@", (certs / (cert + ".key")).string()},
                                               {"@UPSTREAM@", "127.0.0.1:" + std::to_string(server.port())}});
        // This is EXPECT and not ASSERT because a fatal assertion returns void and cannot be used
        // in a function that returns a pointer. A test therefore goes on with an nginx that is not
        // ready, and its requests then fail.
        EXPECT_TRUE(nginx->ready()) << nginx->errors();
        return nginx;
    }

    // Turns the client's callback into a plain return value by driving the runtime until the
    // callback has run. It waits for 2000 rounds of 5 ms, so at least 10 seconds, and then returns
    // nullopt. An answer that reports a network error is still an answer, so callers check the
    // optional first and isNetworkError second.
    std::optional<HttpResponse> send(platform::net::CurlHttp& http, const HttpRequest& request)
    {
        std::optional<HttpResponse> result;
        http.request(request, [&](const HttpResponse& r) { result = r; });
        for (int i = 0; i < 2000 && !result; ++i) {
            // The runtime's clock advances one frame per round however long the round really took.
            // The sleep after it gives the network real time to progress.
            runtime.frame(runtime.now() + platform::kFrameMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return result;
    }

    static std::string base(const LocalNginx& nginx) { return "https://127.0.0.1:" + std::to_string(nginx.port()); }

    // It is declared first and so destroyed last: the paths below point into its directory.
    ServerFixture server;
    fs::path certs, tree;
    platform::Runtime runtime{{1280, 800}};
};

} // namespace

TEST_F(HttpsDeployment, TheAppsPathsGoThroughNginxOverHttps)
{
    auto nginx = frontWith("good");
    // The test CA is given only to this client through its options; the machine's own certificate
    // store is not changed.
    platform::net::CurlHttp http(runtime, {.caFile = (certs / "ca.pem").string()});
    const std::string at = base(*nginx);

    struct Get {
        const char* path;
        const char* range;
        int status;
        std::string body;
    };
    const std::string video = readFile(server.content / "episodes/7/video.mp4");
    // Both ends of a range are inclusive, so bytes=100-199 is 100 bytes and matches substr(100,
    // 100).
    const Get gets[] = {
        {"/lumetta/", nullptr, 200, readFile(server.content / "catalogue.json")},
        {"/lumetta/7/thumbnail", nullptr, 200, readFile(server.content / "episodes/7/thumbnail.png")},
        {"/lumetta/7/video/", "bytes=100-199", 206, video.substr(100, 100)},
        {"/admob/lumettaandroid", nullptr, 200, server.settings.admobUnit},
        {"/ads/android/lumetta/", nullptr, 200, readFile(server.content / "ads.json")},
        {"/moregames", nullptr, 200, readFile(server.content / "moregames.json")},
        {"/probe", nullptr, 200, "ok"},
    };
    for (const auto& g : gets) {
        SCOPED_TRACE(g.path);
        HttpRequest request{.url = at + g.path};
        if (g.range)
            request.headers.push_back({"Range", g.range});
        auto res = send(http, request);
        ASSERT_TRUE(res);
        ASSERT_FALSE(res->isNetworkError) << res->errorMessage;
        EXPECT_EQ(res->status, g.status);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing a whole image or video; the
        // size is enough to start from.
        EXPECT_TRUE(res->body == g.body) << res->body.size() << " bytes";
    }

    // The analytics post as the event store sends it.
    const std::string counts = R"({"identifier":"tls-device","appname":"Lumetta","platform":"Android",)"
                               R"("post_id":"00112233445566778899aabbccddeeff","data":{"2014-2-24":{"Share to vk":1}}})";
    auto posted = send(http, {.method = "POST",
                              .url = at + "/analytics/",
                              .headers = {{"Accept", "application/json"},
                                          {"Content-Type", "application/json"},
                                          {"Content-Length", std::to_string(counts.size())}},
                              .body = counts});
    ASSERT_TRUE(posted && !posted->isNetworkError) << (posted ? posted->errorMessage : "no answer");
    EXPECT_EQ(posted->status, 200);
    // One day with one event makes one row.
    EXPECT_EQ(posted->body, R"({"rows":1,"status":"ok"})");

    // The push registration with the headers the app sends, the Host header included.
    const std::string record = R"({"identifier":"tls-token","language":"ru","device":"Nexus 7","version":"12"})";
    auto registered = send(http, {.method = "POST",
                                  .url = at + "/tables/devices_android",
                                  .headers = {{"Accept", "application/json"},
                                              {"X-ZUMO-APPLICATION", ServerFixture::kAppKey},
                                              {"Content-Type", "application/json"},
                                              {"Host", "127.0.0.1:" + std::to_string(nginx->port())},
                                              {"Content-Length", std::to_string(record.size())}},
                                  .body = record});
    ASSERT_TRUE(registered && !registered->isNetworkError) << (registered ? registered->errorMessage : "no answer");
    EXPECT_EQ(registered->status, 201);

    // The server is stopped before its database is opened here, so the rows are read after it has
    // finished with them.
    server.stop();
    Database db;
    ASSERT_TRUE(db.open(server.settings.dbPath, nullptr));
    EXPECT_EQ(AnalyticsStore(db).count("tls-device", "2014-2-24", "Share to vk"), 1);
    EXPECT_TRUE(DeviceTable(db).find("tls-token"));
}

TEST_F(HttpsDeployment, CertificatesThatDoNotProveTheHostAreRefused)
{
    struct Case {
        const char* cert;
        bool trustTheTestCa;
    };
    const Case cases[] = {
        {"otherhost", true},    // signed by the trusted CA, but for another host
        {"expired", true},      // the right host, out of date
        {"stranger", true},     // the right host, from a CA nobody trusts
        {"good", false},        // the system's store knows nothing of the test CA
    };
    // Every case gets a new nginx and a new client, so no connection accepted in one case can be
    // reused in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cert) + (c.trustTheTestCa ? " with the test CA" : " with the system's store"));
        auto nginx = frontWith(c.cert);
        platform::net::CurlHttp::Options options;
        // Without this the options keep their default, which is the case where the test CA is
        // unknown.
        if (c.trustTheTestCa)
            options.caFile = (certs / "ca.pem").string();
        platform::net::CurlHttp http(runtime, options);
        // All four cases post the same identifier, so the single lookup at the end covers every
        // one of them.
        const std::string record = R"({"identifier":"refused","language":"ru","device":"m","version":"1"})";
        // The key and the record are complete, as in the registration that is answered 201 over a
        // good certificate. Only the connection can be the reason that nothing is stored.
        auto res = send(http, {.method = "POST",
                               .url = base(*nginx) + "/tables/devices_android",
                               .headers = {{"X-ZUMO-APPLICATION", ServerFixture::kAppKey},
                                           {"Content-Type", "application/json"}},
                               .body = record});
        // A refused certificate has to reach the caller as an answer marked as a network error,
        // not as silence until the wait runs out.
        ASSERT_TRUE(res);
        EXPECT_TRUE(res->isNetworkError) << "status " << res->status;
        // No HTTP answer was read, so there is no status to report.
        EXPECT_EQ(res->status, 0);
    }
    server.stop();
    Database db;
    ASSERT_TRUE(db.open(server.settings.dbPath, nullptr));
    EXPECT_FALSE(DeviceTable(db).find("refused")) << "nothing was sent over a connection that was refused";
}
