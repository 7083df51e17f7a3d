#include <cstdlib>

#include <unistd.h>

#include <gtest/gtest.h>

#include "LocalNginx.h"
#include "ServerFixture.h"

using namespace lumetta::server::testing;
using lumetta::server::LocalNginx;


TEST(StaticExport, NginxServesTheExportedTreeWithTheLiveServersBytes)
{
    if (::access(LUMETTA_NGINX_BINARY, X_OK) != 0)
        GTEST_SKIP() << "nginx is not installed at " LUMETTA_NGINX_BINARY;
    ServerFixture server;
    ASSERT_TRUE(server.running());

    // Export through the binary, as a maker would.
    fs::path tree = server.dir() / "tree";
    std::string command = std::string(LUMETTA_SERVER_BINARY) + " export " + tree.string() + " --content "
        + server.content.string() + " --admob-unit " + server.settings.admobUnit + " > "
        + (server.dir() / "export.log").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(server.dir() / "export.log");

    fs::path prefix = server.dir() / "nginx";
    fs::create_directories(prefix);
    LocalNginx nginx(tree, prefix, LUMETTA_NGINX_BINARY);
    ASSERT_TRUE(nginx.ready()) << nginx.errors();

    const char* paths[] = {
        "/lumetta/",           "/lumetta/7/thumbnail",  "/lumetta/7/screenshot",  "/lumetta/7/video/",
        "/lumetta/p7/thumbnail", "/lumetta/p7/screenshot", "/lumetta/p7/video/",  "/admob/lumettaandroid",
        "/ads/android/lumetta/", "/moregames",           "/moregames/11",          "/moregames/21",
        "/probe",
    };
    auto live = server.client();
    httplib::Client staticHost("127.0.0.1", nginx.port());
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        auto a = live.Get(path);
        auto b = staticHost.Get(path);
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        EXPECT_EQ(a->status, 200);
        EXPECT_EQ(b->status, 200);
        EXPECT_EQ(a->get_header_value("Content-Type"), b->get_header_value("Content-Type"));
        // The same validators from either host: every file and list of the tree keeps its
        // source's time, and both build the ETag from it and the size.
        if (std::string(path) != "/admob/lumettaandroid" && std::string(path) != "/probe") {
            EXPECT_FALSE(a->get_header_value("ETag").empty());
            EXPECT_EQ(a->get_header_value("ETag"), b->get_header_value("ETag"));
            EXPECT_EQ(a->get_header_value("Last-Modified"), b->get_header_value("Last-Modified"));
        }
        EXPECT_FALSE(a->body.empty());
        EXPECT_TRUE(a->body == b->body) << "bodies differ: " << a->body.size() << " vs " << b->body.size() << " bytes";
    }

    // Every file of the tree is one of the paths above: nothing extra, nothing missing.
    size_t files = 0;
    for (auto& entry : fs::recursive_directory_iterator(tree))
        files += entry.is_regular_file();
    EXPECT_EQ(files, std::size(paths));

    // A video range from the static host matches the live one too.
    auto a = live.Get("/lumetta/7/video/", {{"Range", "bytes=100-199"}});
    auto b = staticHost.Get("/lumetta/7/video/", {{"Range", "bytes=100-199"}});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->status, 206);
    EXPECT_EQ(b->status, 206);
    EXPECT_EQ(a->get_header_value("Content-Range"), b->get_header_value("Content-Range"));
    EXPECT_EQ(a->body, b->body);

    // A download begun on the live server resumes on the static host with the live server's
    // validator, and starts over when the validator is not the file's, as on the live server.
    const std::string etag = a->get_header_value("ETag");
    const std::string lastModified = a->get_header_value("Last-Modified");
    struct Resume {
        std::string ifRange;
        int status;
    };
    for (const Resume& r : {Resume{etag, 206}, Resume{lastModified, 206}, Resume{"\"0-0\"", 200}}) {
        SCOPED_TRACE("If-Range: " + r.ifRange);
        for (httplib::Client* host : {&live, &staticHost}) {
            auto res = host->Get("/lumetta/7/video/", {{"Range", "bytes=100-"}, {"If-Range", r.ifRange}});
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, r.status);
        }
    }
    for (httplib::Client* host : {&live, &staticHost}) {
        auto res = host->Get("/lumetta/7/video/", {{"If-None-Match", etag}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 304);
    }
}
