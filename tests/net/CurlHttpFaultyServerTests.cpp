// The client against servers that misbehave: every case ends within the client's bounds, as a
// network error or an honest status, and a download never replaces its target with a bad body.
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "ScriptedServer.h"
#include "platform/Console.h"
#include "platform/net/CurlHttp.h"

using namespace nettest;

namespace {

using Script = std::function<void(const ScriptedServer::Request&, ScriptedServer::Connection&)>;

// The count is widened before the multiplication, so the product is computed in size_t;
// kilobytes(16) gives 16384 bytes.
std::string kilobytes(int n) { return std::string(static_cast<std::size_t>(n) * 1024, 'k'); }

// The script holds its own copy of the text, because the argument is often a temporary that is
// gone by the time a connection runs it. The result of send is ignored: a client that hangs up
// early is an expected outcome here.
Script sends(std::string text) {
    return [text](const auto&, auto& c) { c.send(text); };
}

// Small bounds, so the timing cases end in about a second.
platform::net::CurlHttpOptions smallBounds(platform::Console& console) {
    // The console is passed as a pointer and stays owned by the caller, so it must outlive the
    // client built from these options. Requests and downloads share one ceiling, which lets a
    // single table of cases serve both tests; kCeiling has to change together with the two 64 *
    // 1024 values here.
    return {.connectTimeoutMs = 2000,
            .lowSpeedBytesPerSecond = 1000,
            .lowSpeedSeconds = 1,
            .requestTimeoutMs = 5000,
            .maxRequestBodyBytes = 64 * 1024,
            .maxDownloadBytes = 64 * 1024,
            .console = &console};
}

// The ceiling of smallBounds, for both requests and downloads.
constexpr std::size_t kCeiling = 64 * 1024;

// An answer whose body comes in chunks of at most 16 KiB, with extra header lines before it.
std::string chunked(const std::string& body, const std::string& extraHeaders = "") {
    // Extra header lines must bring their own "\r\n", since the blank line that ends the head
    // follows directly after them.
    std::string text = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + extraHeaders + "\r\n";
    char size[32];
    // A body of 65537 bytes becomes four chunks of 16384 and a fifth of one byte. An empty body
    // skips the loop and leaves just the closing chunk.
    for (std::size_t at = 0; at < body.size(); at += 16 * 1024) {
        const std::string piece = body.substr(at, 16 * 1024);
        // Chunk sizes are hexadecimal without a prefix, so 16384 is written as "4000". The buffer
        // has ample room: a 64-bit size takes at most 16 digits, plus "\r\n" and the terminator.
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        text += size + piece + "\r\n";
    }
    // The chunk of size zero marks the end of the body; without it the client could not tell a
    // whole answer from a cut one.
    return text + "0\r\n\r\n";
}

std::string withLength(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One misbehaviour of the server and what the client must report for it. Both the request test and
// the download test run the whole table, so a new row has to hold for both.
struct Case {
    const char* name;
    Script script;
    bool networkError;
    int status;                      // when no network error
    // A row that expects status 200 must fill this in, because the download test dereferences it
    // to know what the target should contain.
    std::optional<std::string> body; // what a request returns; none: not checked
    bool saysWhy = false;            // a console line names the bound
};

std::vector<Case> cases() {
    // Neither a length nor chunked framing is announced, so the body would last until the
    // connection closes and only the client's own bounds can end it.
    const std::string endlessHead = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n\r\n";
    // That is 65536 and 65537 bytes, the last size accepted and the first one refused.
    const std::string atCeiling(kCeiling, 'c'), overCeiling(kCeiling + 1, 'c');
    return {
        // A body may be as large as the ceiling, with or without its length announced; a byte
        // more is cut off and said.
        {"a body exactly at the ceiling", sends(withLength(atCeiling)), false, 200, atCeiling},
        {"a chunked body exactly at the ceiling", sends(chunked(atCeiling)), false, 200, atCeiling},
        {"a body a byte over the ceiling", sends(withLength(overCeiling)), true, 0, std::nullopt, true},
        {"a chunked body a byte over the ceiling", sends(chunked(overCeiling)), true, 0, std::nullopt, true},
        {"chunked without a length", sends(chunked("0123456789")), false, 200, "0123456789"},
        // Both framings at once, and they disagree: the answer is not taken for whole.
        {"chunked with a longer Content-Length too", sends(chunked("0123456789", "Content-Length: 2000\r\n")), true,
         0, std::nullopt},
        {"cut mid-body", sends("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x')), true, 0,
         std::nullopt},
        {"reset mid-body",
         [](const auto&, auto& c) {
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(100, 'x'));
             // A reset can make the receiving side drop data it has not read yet, so the pause
             // gives the 100 bytes time to arrive and makes this a failure in the middle of a
             // body.
             c.pause(50);
             c.reset();
         },
         true, 0, std::nullopt},
        {"reset before any answer", [](const auto&, auto& c) { c.reset(); }, true, 0, std::nullopt},
        {"longer Content-Length than the body",
         sends("HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + std::string(1000, 'x')), true, 0, std::nullopt},
        {"shorter Content-Length than the body: the announced bytes",
         sends("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + std::string(1000, 'x')), false, 200, "xxxxxxxxxx"},
        {"malformed Content-Length", sends("HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n0123456789ab"), true, 0,
         std::nullopt},
        {"negative Content-Length", sends("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabcde"), true, 0, std::nullopt},
        {"two Content-Lengths that differ",
         sends("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef"), true, 0, std::nullopt},
        {"redirect loop",
         [](const ScriptedServer::Request& r, auto& c) {
             // The location is the path just asked for, so following it leads to the same answer
             // again, whichever path the test uses.
             c.send("HTTP/1.1 302 Found\r\nLocation: " + r.path + "\r\nContent-Length: 0\r\n\r\n");
         },
         true, 0, std::nullopt},
        {"redirect to a local file",
         sends("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n"), true, 0, std::nullopt},
        {"never-ending body",
         [endlessHead](const auto&, auto& c) {
             if (!c.send(endlessHead)) return;
             // The loop has no count of its own: it ends when send reports failure, which depends
             // on the client giving up the connection.
             while (c.send(kilobytes(16))) {}
         },
         true, 0, std::nullopt, true},
        {"announced length over the ceiling",
         [](const auto&, auto& c) {
             // The announced 100000000 bytes are far above the ceiling of 65536, so the client can
             // refuse on the header alone. The loop still offers a body, for a client that goes on
             // reading.
             c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
             while (c.send(kilobytes(16))) {}
         },
         true, 0, std::nullopt, true},
        {"trickle",
         [](const auto&, auto& c) {
             if (!c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")) return;
             // One byte every 100 ms is about 10 bytes a second, far below the floor of 1000 in
             // smallBounds. At that pace the announced 1000 bytes would take some 100 seconds, so
             // the client has to stop the transfer itself.
             while (c.send("x") && c.pause(100)) {}
         },
         true, 0, std::nullopt, true},
        {"silence", [](const auto&, auto& c) { c.silence(); }, true, 0, std::nullopt, true},
        {"404 with a body", sends("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"), false, 404,
         "not found"},
        {"500 with a body", sends("HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops"), false, 500, "oops"},
    };
}

// This searches all the lines the console has kept, older cases included. A caller that shares one
// console between cases must therefore also check that new lines were added.
bool saidWhy(const platform::Console& console) {
    for (const auto& line : console.lines())
        if (line.find("cut off") != std::string::npos) return true;
    return false;
}

// One console, runtime and client serve all cases of a test, so a transfer that failed must not
// disturb the one after it.
class CurlHttpFaultyServer : public ::testing::Test {
protected:
    CurlHttpFaultyServer() {
        console.setEcho(false);
        console.setKeepLines(true);
    }
    // The order of these members matters: the client refers to the console and the runtime, so it
    // is declared last, built last and destroyed first.
    platform::Console console;
    platform::Runtime runtime{{1280, 800}};
    platform::net::CurlHttp http{runtime, smallBounds(console)};
};

TEST_F(CurlHttpFaultyServer, RequestsEndAsANetworkErrorOrAnHonestStatus) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        // The console is shared by the cases, so the count taken here separates this case's lines
        // from earlier ones.
        const std::size_t linesBefore = console.lines().size();
        const auto response = runRequest(http, runtime, {.url = server.url("/lumetta/")}, 2000);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->isNetworkError, c.networkError) << response->errorMessage;
        if (c.networkError) {
            // A network error carries no partial result: even when 100 bytes of the body had
            // arrived, the status is 0 and the body is empty.
            EXPECT_EQ(response->status, 0);
            EXPECT_FALSE(response->errorMessage.empty());
            EXPECT_TRUE(response->body.empty());
        } else {
            EXPECT_EQ(response->status, c.status);
        }
        if (c.body) {
            // Comparing inside EXPECT_TRUE keeps a failure readable: it prints the size instead of
            // two bodies of 64 KiB.
            EXPECT_TRUE(response->body == *c.body) << response->body.size() << " bytes";
        }
        // This is checked in both directions: a case that should explain itself must add a line,
        // and a case without saysWhy must add none once an earlier "cut off" line is in the
        // console.
        EXPECT_EQ(console.lines().size() > linesBefore && saidWhy(console), c.saysWhy);
        EXPECT_EQ(http.inFlight(), 0);
    }
}

TEST_F(CurlHttpFaultyServer, DownloadsNeverReplaceTheTargetWithABadBody) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        ScratchDir dir;
        const auto target = dir.path / "5.jpg";
        writeFile(target, "the picture of yesterday");
        const auto outcome = runDownload(http, runtime, {.url = server.url("/pic/5.jpg")}, target, 2000);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->isNetworkError, c.networkError) << outcome.response->errorMessage;
        // An honest 404 or 500 is no network error, yet its body must not become the picture; of
        // the statuses in the table, 200 alone replaces the target.
        const bool promoted = !c.networkError && c.status == 200;
        EXPECT_TRUE(readFile(target) == (promoted ? *c.body : "the picture of yesterday"));
        EXPECT_EQ(dir.names(), std::vector<std::string>{"5.jpg"}) << "no temporary left beside the target";
    }
}

} // namespace

namespace {

// A server whose queue of connections is full and that never accepts: the handshake never
// completes, which only the connect timeout ends.
TEST(CurlHttpConnect, AServerThatNeverAcceptsEndsAtTheConnectTimeout) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so the system picks a free one, and getsockname below writes it
    // back into the address for the fillers and the URL.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Even with a backlog of 0 the system may complete a connection and queue it, so the fillers
    // below take up that room first.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        // The sockets are non-blocking because a connect that finds the queue full would otherwise
        // hang the test itself.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    // The fillers connect in the background; the short wait lets them occupy the queue before the
    // client tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    platform::Console console;
    console.setEcho(false);
    console.setKeepLines(true);
    platform::Runtime runtime{{1280, 800}};
    auto options = smallBounds(console);
    // With 300 ms to connect and still 5000 ms for the whole request, the connect timeout is the
    // bound that runs out first.
    options.connectTimeoutMs = 300;
    platform::net::CurlHttp http{runtime, options};
    const auto response =
        runRequest(http, runtime, {.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"}, 2000);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->isNetworkError);
    EXPECT_TRUE(saidWhy(console)) << response->errorMessage;
    // The fillers stay open until the client has finished, so that they keep holding their places
    // in the queue.
    for (const int fd : fillers) ::close(fd);
    ::close(listener);
}

} // namespace
