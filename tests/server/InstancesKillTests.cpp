// Three instances on one PostgreSQL behind nginx, many clients posting as the app does (every
// post with its own post_id, sent again until it is answered 200), one instance killed with
// SIGKILL mid-stream and the database restarted once: every acknowledged post is stored exactly
// once, nothing twice, nothing acknowledged lost.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "LocalInstances.h"
#include "ServerFixture.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;

namespace {

// 16 clients with 120 posts each make 1920 posts in all.
constexpr int kClients = 16;
constexpr int kPostsEach = 120;

// Puts the client in the first 16 hex digits and the post in the last 16, so no two posts share an
// id and a repeat of the same post gets the same one. Client 0, post 0 gives two halves that each
// end in 1. The buffer holds 32 digits and the closing zero.
std::string postIdOf(int client, int n)
{
    char id[33];
    std::snprintf(id, sizeof id, "%016x%016x", client + 1, n + 1);
    return id;
}

// Each post counts two events: one named after its number, which every client sends once, and
// "every post", which is in all of them. A lost or doubled post therefore shows in both counts.
std::string bodyOf(int client, int n)
{
    return R"({"identifier":"client-)" + std::to_string(client) + R"(","appname":"Lumetta","platform":"Android",)"
        + R"("post_id":")" + postIdOf(client, n) + R"(","data":{"2014-2-24":{"post )" + std::to_string(n)
        + R"(":1,"every post":1}}})";
}

} // namespace

TEST(InstancesBehindNginx, AKilledInstanceAndARestartedDatabaseLoseAndDoubleNothing)
{
    if (::access(LUMETTA_NGINX_BINARY, X_OK) != 0)
        GTEST_SKIP() << "nginx is not installed at " LUMETTA_NGINX_BINARY;
    if (auto why = LocalPostgres::unavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    LocalPostgres postgres;
    ASSERT_TRUE(postgres.ready()) << postgres.errors();
    std::string error;
    ASSERT_TRUE(postgres.createDatabase("farm", &error)) << error;
    LocalInstances farm({.server = LUMETTA_SERVER_BINARY,
                         .dir = dir.path(),
                         .db = postgres.url("farm"),
                         .passwordFile = postgres.passwordFile().string(),
                         .count = 3,
                         .threads = 2,
                         .dbPool = 2,
                         .nginx = LUMETTA_NGINX_BINARY});
    ASSERT_TRUE(farm.ready()) << farm.errors();

    std::atomic<int> acknowledged{0}, gaveUp{0};
    std::mutex refusalsMutex;
    std::map<int, int> refusals;   // by status, 0 for no answer
    std::vector<std::vector<char>> acked(kClients, std::vector<char>(kPostsEach, 0));
    // Runs on each client thread with its own connection. It moves to the next post only when the
    // current one is answered 200 or given up.
    auto client = [&](int c) {
        httplib::Client http("127.0.0.1", farm.frontPort());
        http.set_read_timeout(10, 0);
        http.set_connection_timeout(5, 0);
        for (int n = 0; n < kPostsEach; ++n) {
            // As the app: the same post again, with the same post_id, until it is answered 2xx.
            for (int attempt = 0;; ++attempt) {
                // The body is built again on each attempt but comes out identical, so the server
                // can recognise a post it has already stored although its answer was lost.
                auto res = http.Post("/analytics/", bodyOf(c, n), "application/json");
                if (res && res->status == 200) {
                    acked[c][n] = 1;
                    ++acknowledged;
                    break;
                }
                {
                    // The map is shared by all client threads. The inner braces release the lock
                    // before the sleep.
                    std::lock_guard lock(refusalsMutex);
                    ++refusals[res ? res->status : 0];
                }
                // A limit on the attempts lets the test end with a failure instead of hanging if
                // the farm never recovers.
                if (attempt > 2000) {
                    ++gaveUp;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    };
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back(client, c);

    const int total = kClients * kPostsEach;
    // Waits on progress and not on time, so the faults land mid-stream on fast and slow machines
    // alike. After at least 30 seconds it returns anyway, and the final counts decide.
    auto waitFor = [&](int count) {
        for (int i = 0; i < 6000 && acknowledged.load() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // The kill comes after 480 acknowledged posts and the database stop after 960, so the
    // remaining posts have to get through both faults.
    waitFor(total / 4);
    // SIGKILL cannot be caught, so the instance has no chance to finish or roll back what it was
    // doing.
    farm.kill(1, SIGKILL);
    waitFor(total / 2);
    ASSERT_TRUE(postgres.stop());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(postgres.start()) << postgres.errors();
    // After the joins no thread writes the counters or the map, so the map is read below without
    // its lock.
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(gaveUp.load(), 0);
    ASSERT_EQ(acknowledged.load(), total);
    std::cout << "answers other than 200 on the way, every one sent again:";
    for (auto [status, count] : refusals)
        std::cout << " " << count << " x " << (status ? std::to_string(status) : "no answer");
    std::cout << "\n";

    // Read back as the console would, and post by post.
    ServerSettings settings;
    settings.dbPath = postgres.url("farm");
    settings.dbPasswordFile = postgres.passwordFile().string();
    auto storage = openStorage(settings, [](const std::string&) {}, &error);
    ASSERT_TRUE(storage) << error;
    auto days = storage->dailyCounts("2014-02-24", "2014-02-24", 1000);
    ASSERT_TRUE(days.ok()) << days.why;
    // 120 events named after their number plus "every post" make 121 rows.
    ASSERT_EQ(days.value.size(), static_cast<size_t>(kPostsEach + 1));
    for (const auto& row : days.value) {
        // "every post" must reach 1920, and each "post n" must reach 16, one from each client.
        const int64_t expected = row.event == "every post" ? total : kClients;
        EXPECT_EQ(row.count, expected) << row.event;
    }
    // A loss at one client and a double at another would cancel out in the totals, so each
    // client's own count is checked too.
    for (int c = 0; c < kClients; ++c) {
        auto every = storage->analyticsCount("client-" + std::to_string(c), "2014-2-24", "every post");
        ASSERT_TRUE(every.ok()) << every.why;
        EXPECT_EQ(every.value, kPostsEach) << "client " << c;
    }
}
