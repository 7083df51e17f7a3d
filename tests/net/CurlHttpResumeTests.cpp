// Resumable downloads: the target is the partial file itself, asked for from where it ends.
#include <string>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "ScriptedServer.h"
#include "platform/net/CurlHttp.h"

using namespace nettest;
using platform::DownloadMode;
using platform::DownloadProgress;

namespace {

std::string film() {
    std::string data;
    for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>('a' + i % 26));
    return data;
}

// How the server answers "Range: bytes=N-" (or a request without one).
enum class Answer { Honest, IgnoresRange, WrongStart, CutAfter200Bytes, NotFound, Unsatisfiable };

void answer(Answer how, const std::string& body, const ScriptedServer::Request& r, ScriptedServer::Connection& c) {
    std::size_t from = 0;
    if (const std::string* range = r.header("Range")) from = std::stoul(range->substr(6)); // "bytes=N-"
    const auto part = [&](std::size_t first, std::size_t sent) {
        const std::string piece = body.substr(first);
        c.send("HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(piece.size()) +
               "\r\nContent-Range: bytes " + std::to_string(first) + "-" + std::to_string(body.size() - 1) + "/" +
               std::to_string(body.size()) + "\r\n\r\n" + piece.substr(0, sent));
    };
    const auto whole = [&] {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    switch (how) {
    case Answer::Honest: from > 0 ? part(from, std::string::npos) : whole(); break;
    case Answer::IgnoresRange: whole(); break;
    case Answer::WrongStart: part(0, std::string::npos); break;
    case Answer::CutAfter200Bytes: part(from, 200); break;
    case Answer::NotFound: c.send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"); break;
    case Answer::Unsatisfiable:
        c.send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\nContent-Length: 0\r\n\r\n");
        break;
    }
}

TEST(CurlHttpResume, AsksForTheRestAndAppendsOnlyWhatContinuesTheFile) {
    const std::string body = film();
    struct Case {
        const char* name;
        std::optional<std::string> before; // the partial file before the download; none: missing
        Answer how;
        const char* rangeSent;             // nullptr: no Range header
        bool networkError;
        int status;
        std::optional<std::string> after;  // none: still missing
        std::int64_t began;                // bytesTransferred of Began; -1: no Began
        std::int64_t expected;             // bytesExpected of the answer
    };
    const std::string head = body.substr(0, 300);
    const Case cases[] = {
        {"no file yet: the whole film", std::nullopt, Answer::Honest, nullptr, false, 200, body, 0, 1000},
        {"a third there: the rest appended", head, Answer::Honest, "bytes=300-", false, 206, body, 300, 1000},
        {"server ignores the range: starts over", std::string(300, 'x'), Answer::IgnoresRange, "bytes=300-", false,
         200, body, 0, 1000},
        {"a part that does not continue the file", head, Answer::WrongStart, "bytes=300-", true, 0, head, -1, -1},
        {"cut off: what arrived stays", head, Answer::CutAfter200Bytes, "bytes=300-", true, 0, body.substr(0, 500),
         300, 1000},
        {"404 leaves the file alone", head, Answer::NotFound, "bytes=300-", false, 404, head, -1, -1},
        {"404 creates nothing", std::nullopt, Answer::NotFound, nullptr, false, 404, std::nullopt, -1, -1},
        {"416 leaves the file alone", head, Answer::Unsatisfiable, "bytes=300-", false, 416, head, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto target = dir.path / "7.ru.mp4";
        if (c.before) writeFile(target, *c.before);
        ScriptedServer server([&](const auto& r, auto& connection) { answer(c.how, body, r, connection); });
        platform::Runtime runtime{{1280, 800}};
        platform::net::CurlHttp http{runtime};

        const auto outcome =
            runDownload(http, runtime, {.url = server.url("/video/7"), .downloadMode = DownloadMode::Resume}, target);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->isNetworkError, c.networkError) << outcome.response->errorMessage;
        EXPECT_EQ(outcome.response->status, c.status);
        EXPECT_EQ(outcome.response->bytesExpected, c.expected);
        if (c.after) {
            EXPECT_TRUE(readFile(target) == *c.after) << readFile(target).size() << " bytes in the file";
            EXPECT_EQ(outcome.response->fileBytes, static_cast<std::int64_t>(c.after->size()));
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(dir.names().size(), c.after ? 1u : 0u) << "no temporary beside a resumable file";

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string* range = requests.front().header("Range");
        if (c.rangeSent) {
            ASSERT_TRUE(range);
            EXPECT_EQ(*range, c.rangeSent);
        } else {
            EXPECT_FALSE(range);
        }

        if (c.began < 0) {
            EXPECT_TRUE(outcome.progress.empty());
            continue;
        }
        // Progress counts the whole file, the bytes that were already there included.
        ASSERT_FALSE(outcome.progress.empty());
        EXPECT_EQ(outcome.progress.front().phase, DownloadProgress::Phase::Began);
        EXPECT_EQ(outcome.progress.front().bytesTransferred, c.began);
        EXPECT_EQ(outcome.progress.front().bytesExpected, 1000);
        if (!c.networkError) {
            EXPECT_EQ(outcome.progress.back().bytesTransferred, 1000);
        }
    }
}

TEST(CurlHttpResume, AFileLargerThanTheCeilingIsRefusedBeforeItGrows) {
    const std::string body = film();
    ScratchDir dir;
    const auto target = dir.path / "7.ru.mp4";
    writeFile(target, body.substr(0, 300));
    ScriptedServer server([&](const auto& r, auto& c) { answer(Answer::Honest, body, r, c); });
    platform::Runtime runtime{{1280, 800}};
    platform::net::CurlHttp http{runtime};
    const auto outcome = runDownload(
        http, runtime, {.url = server.url("/v"), .maxBodyBytes = 999, .downloadMode = DownloadMode::Resume}, target);
    ASSERT_TRUE(outcome.response);
    EXPECT_TRUE(outcome.response->isNetworkError);
    EXPECT_EQ(readFile(target), body.substr(0, 300));
}

} // namespace
