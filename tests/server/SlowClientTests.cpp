// Clients that are slow, idle, many or greedy, against a server started with a small budget. Each
// wait below is a bound on a hang, not a speed target: a server that serves one connection per
// thread, or never cuts a connection, runs into it.
#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RawSocket.h"
#include "ServerFixture.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;

namespace {

// Long enough for any loaded machine to answer a probe, far shorter than the server's timeouts.
constexpr int kAnswerMs = 3000;

std::string source(int n) { return "127.0.1." + std::to_string(n); }

bool answers200(const char* from, int port, const std::string& path)
{
    RawSocket s(from, port);
    if (!s.send(getRequest(path)))
        return false;
    auto answer = s.readAnswer(kAnswerMs);
    return answer && answer->rfind("HTTP/1.1 200 ", 0) == 0;
}

} // namespace

TEST(SlowClients, IdleAndTricklingConnectionsLeaveOthersAnswered)
{
    ServerFixture server({.perAddress = 8, .idleTimeout = 60, .requestDeadline = 60});
    ASSERT_TRUE(server.running());
    // More idle and trickling connections than the old server had threads, from several addresses.
    std::vector<std::unique_ptr<RawSocket>> idle, trickling;
    for (int i = 0; i < 24; ++i) {
        idle.push_back(std::make_unique<RawSocket>(source(1 + i / 8).c_str(), server.port()));
        trickling.push_back(std::make_unique<RawSocket>(source(10 + i / 8).c_str(), server.port()));
        ASSERT_TRUE(idle.back()->connected() && trickling.back()->connected());
        ASSERT_TRUE(trickling.back()->send("GET /lumetta/ HT"));
    }
    for (const char* path : {"/probe", "/lumetta/", "/lumetta/7/thumbnail", "/probe"})
        EXPECT_TRUE(answers200("127.0.0.1", server.port(), path)) << path;
}

TEST(SlowClients, ASilentConnectionIsClosedAfterTheIdleTimeout)
{
    ServerFixture server({.idleTimeout = 1, .requestDeadline = 60});
    ASSERT_TRUE(server.running());
    RawSocket silent("127.0.0.1", server.port());
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(silent.closedWithin(10'000));
}

// A kept-alive connection that sends nothing more is idle, not a slow request: the deadline
// leaves it to the idle timeout and says nothing of a request that never began.
TEST(SlowClients, AKeptAliveConnectionWithNoNextRequestIsIdleNotLate)
{
    ServerFixture server({.idleTimeout = 3, .requestDeadline = 1});
    ASSERT_TRUE(server.running());
    RawSocket client("127.0.0.1", server.port());
    ASSERT_TRUE(client.send("GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    auto answer = client.receive(2000);
    ASSERT_TRUE(answer && answer->find("200") != std::string::npos);
    EXPECT_FALSE(client.closedWithin(2000)) << "closed by the request deadline";
    EXPECT_TRUE(client.closedWithin(5000)) << "kept past the idle timeout";
    server.stop();
    EXPECT_EQ(server.log().find("took over"), std::string::npos) << server.log();
}

TEST(SlowClients, ARequestTricklingInIsCutAtTheDeadline)
{
    // The idle timeout never fires: a byte comes every 100 ms. Only the deadline can end it.
    ServerFixture server({.idleTimeout = 60, .requestDeadline = 1});
    ASSERT_TRUE(server.running());
    RawSocket slow("127.0.0.1", server.port());
    const std::string request = "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(120, 'a') + "\r\n\r\n";
    bool cut = false;
    for (size_t i = 0; i < request.size() && !cut; ++i) {
        cut = !slow.send(request.substr(i, 1));
        if (!cut) {
            auto got = slow.receive(100);
            cut = got && got->empty();
            EXPECT_FALSE(got && !got->empty()) << "an answer to a request that never arrived whole: " << *got;
        }
    }
    EXPECT_TRUE(cut) << "the whole request trickled in over " << request.size() / 10 << " s";
    server.stop();
    EXPECT_NE(server.log().find("took over 1 s to arrive"), std::string::npos) << server.log();
}

TEST(SlowClients, ConnectionsPerAddressAreCapped)
{
    ServerFixture server({.perAddress = 4});
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<RawSocket>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawSocket>("127.0.0.3", server.port()));
        ASSERT_TRUE(held.back()->connected());
    }
    // Keep-alive: the four are really held open, each having been answered once.
    for (auto& s : held) {
        ASSERT_TRUE(s->send(getRequest("/probe")));
        ASSERT_TRUE(s->readAnswer(kAnswerMs));
    }
    // Over the cap: told so with a 503 and a Retry-After, then closed.
    RawSocket fifth("127.0.0.3", server.port());
    ASSERT_TRUE(fifth.send(getRequest("/probe")));
    auto refused = fifth.readAnswer(kAnswerMs);
    ASSERT_TRUE(refused) << "an over-cap connection is answered before it is closed";
    EXPECT_EQ(refused->rfind("HTTP/1.1 503 ", 0), 0u) << *refused;
    EXPECT_NE(refused->find("\r\nRetry-After: 1\r\n"), std::string::npos) << *refused;
    EXPECT_TRUE(fifth.closedWithin(kAnswerMs));
    EXPECT_TRUE(answers200("127.0.0.4", server.port(), "/probe")) << "another address is not held back";

    held.pop_back();
    bool answered = false;
    // The server frees the place once its loop has seen the close; give it up to five seconds.
    for (int attempt = 0; attempt < 250 && !answered; ++attempt) {
        answered = answers200("127.0.0.3", server.port(), "/probe");
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(answered) << "a freed place can be taken again";
    server.stop();
    // One line for all of them, however many of the attempts above came too early.
    const std::string log = server.log();
    EXPECT_TRUE(std::regex_search(log, std::regex("refused [0-9]+ connection\\(s\\) over the per-address cap of 4 with 503\n")))
        << log;
    EXPECT_EQ(log.find("refused", log.find("refused") + 1), std::string::npos) << log;
}

TEST(SlowClients, ConnectionsPastTheLimitAreTold503)
{
    ServerFixture server({.maxConnections = 3});
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<RawSocket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawSocket>(source(30 + i).c_str(), server.port()));
        ASSERT_TRUE(held.back()->send(getRequest("/probe")));
        ASSERT_TRUE(held.back()->readAnswer(kAnswerMs));
    }
    RawSocket fourth(source(40).c_str(), server.port());
    ASSERT_TRUE(fourth.send(getRequest("/probe")));
    auto refused = fourth.readAnswer(kAnswerMs);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->rfind("HTTP/1.1 503 ", 0), 0u) << *refused;
    EXPECT_TRUE(fourth.closedWithin(kAnswerMs));
    server.stop();
    EXPECT_NE(server.log().find("refused 1 connection(s) over the connection limit of 3 with 503\n"), std::string::npos)
        << server.log();
}

TEST(SlowClients, ANewConnectionPerRequestNeverMeetsTheCap)
{
    // As siege runs: as many clients as the cap allows, each opening a connection per request.
    // Every connection has ended before its client opens the next, so none may count against it.
    constexpr int kClients = 4;
    constexpr int kRequests = 150;
    ServerFixture server({.perAddress = kClients});
    ASSERT_TRUE(server.running());
    std::atomic<int> refused{0}, failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            for (int i = 0; i < kRequests; ++i) {
                RawSocket s("127.0.0.5", server.port());
                if (!s.send("GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")) {
                    ++failed;
                    continue;
                }
                auto answer = s.readAnswer(kAnswerMs);
                if (!answer)
                    ++failed;
                else if (answer->rfind("HTTP/1.1 503 ", 0) == 0)
                    ++refused;
                else if (!s.closedWithin(kAnswerMs))
                    ++failed;
            }
        });
    }
    for (auto& c : clients)
        c.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(failed.load(), 0);
}

TEST(SlowClients, AThrottledAnswerOutlastsTheRequestDeadlineAndTheIdleTimeout)
{
    // 5 KiB at 2 KB/s: pieces of 1 KiB every half second for over two seconds, past both limits
    // of one second. Only the request's arrival is under the deadline, and the pauses between
    // pieces are the server's own, not idle time.
    ServerFixture server({.rate = 2048, .idleTimeout = 1, .requestDeadline = 1});
    ASSERT_TRUE(server.running());
    RawSocket s("127.0.0.1", server.port());
    ASSERT_TRUE(s.send("GET /lumetta/7/video/ HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-5119\r\n\r\n"));
    auto answer = s.readAnswer(10'000);
    ASSERT_TRUE(answer) << "the paced answer was cut";
    EXPECT_EQ(answer->rfind("HTTP/1.1 206 ", 0), 0u);
    EXPECT_EQ(answer->substr(answer->find("\r\n\r\n") + 4), patternBytes(Fixture::kVideoSize, 7).substr(0, 5120));
}

TEST(SlowClients, ABurstOfConnectionsIsAllAnswered)
{
    ServerFixture server({.perAddress = 1000});
    ASSERT_TRUE(server.running());
    // All connect before any is served: the listen queue must hold them.
    std::vector<std::unique_ptr<RawSocket>> burst;
    for (int i = 0; i < 300; ++i)
        burst.push_back(std::make_unique<RawSocket>(source(1 + i % 50).c_str(), server.port()));
    for (auto& s : burst)
        ASSERT_TRUE(s->connected() && s->send(getRequest("/probe")));
    size_t answered = 0;
    for (auto& s : burst) {
        auto answer = s->readAnswer(kAnswerMs * 2);
        answered += answer && answer->rfind("HTTP/1.1 200 ", 0) == 0;
    }
    EXPECT_EQ(answered, burst.size());
}

TEST(SlowClients, AChunkedBodyIsLimitedWhileItIsRead)
{
    ServerFixture server;
    ASSERT_TRUE(server.running());
    const std::string head = std::string("POST /tables/devices_android HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        + "X-ZUMO-APPLICATION: " + ServerFixture::kAppKey + "\r\nContent-Type: application/json\r\n"
        + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string piece(16 * 1024, 'a');
    const std::string chunk = "4000\r\n" + piece + "\r\n";

    // A little over the limit: read and dropped, then answered.
    {
        RawSocket s("127.0.0.1", server.port());
        ASSERT_TRUE(s.send(head));
        for (size_t sent = 0; sent <= kMaxRequestBody; sent += piece.size())
            ASSERT_TRUE(s.send(chunk));
        ASSERT_TRUE(s.send("0\r\n\r\n"));
        auto answer = s.readAnswer(kAnswerMs);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->rfind("HTTP/1.1 413 ", 0), 0u) << *answer;
        EXPECT_NE(answer->find(R"({"error":"request body too large"})"), std::string::npos);
    }
    // Endless: the server stops reading it long before it ends.
    {
        RawSocket s("127.0.0.1", server.port());
        ASSERT_TRUE(s.send(head));
        const size_t attempt = 256u * 1024 * 1024;
        size_t sent = 0;
        while (sent < attempt && s.send(chunk))
            sent += piece.size();
        EXPECT_LT(sent, 32u * 1024 * 1024) << "the server went on reading an endless body";
    }
    // Chunked bodies within the limit are taken as any other.
    {
        RawSocket s("127.0.0.1", server.port());
        const std::string record = R"({"identifier":"chunky","language":"ru","device":"m","version":"1"})";
        char size[16];
        std::snprintf(size, sizeof size, "%zx", record.size());
        ASSERT_TRUE(s.send(head + size + "\r\n" + record + "\r\n0\r\n\r\n"));
        auto answer = s.readAnswer(kAnswerMs);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->rfind("HTTP/1.1 201 ", 0), 0u) << *answer;
    }
}

TEST(SlowClients, ThrottledDownloadsLeaveOthersAnswered)
{
    // More slow downloads than the old server had threads; each is paused between its pieces.
    ServerFixture server({.rate = 2000, .perAddress = 8});
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<RawSocket>> downloads;
    for (int i = 0; i < 24; ++i) {
        downloads.push_back(std::make_unique<RawSocket>(source(1 + i / 8).c_str(), server.port()));
        ASSERT_TRUE(downloads.back()->send(getRequest("/lumetta/7/video/")));
        ASSERT_TRUE(downloads.back()->receive(kAnswerMs));
    }
    for (const char* path : {"/lumetta/", "/probe", "/lumetta/p7/screenshot"})
        EXPECT_TRUE(answers200("127.0.0.1", server.port(), path)) << path;
}

TEST(SlowClients, StoppingWhileThrottledAnswersArePausedEndsThem)
{
    // 200 KB at 2 KB/s would take 100 s; the pieces in between are paused connections.
    ServerFixture server({.rate = 2000});
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<RawSocket>> downloads;
    for (int i = 0; i < 5; ++i) {
        downloads.push_back(std::make_unique<RawSocket>("127.0.0.1", server.port()));
        ASSERT_TRUE(downloads.back()->send(getRequest("/lumetta/7/video/")));
        auto first = downloads.back()->receive(kAnswerMs);
        ASSERT_TRUE(first && first->rfind("HTTP/1.1 200 ", 0) == 0);
    }
    server.stop();
    for (auto& d : downloads)
        EXPECT_TRUE(d->closedWithin(kAnswerMs));
}
