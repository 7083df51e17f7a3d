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

// The letters repeat every 26 bytes, so misplaced data shows up: the byte at 300 is 'o' (300 % 26
// is 14), while a part wrongly taken from the start would put an 'a' there.
std::string film() {
    std::string data;
    for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>('a' + i % 26));
    return data;
}

// How the server answers "Range: bytes=N-" (or a request without one). Its file is version
// "v1" (a strong ETag on every answer) and it honours If-Range unless told otherwise.
enum class Answer {
    // WrongStart sends a 206 that begins at byte 0 whatever was asked for, and CutAfter200Bytes
    // announces the full rest but stops after 200 bytes of it.
    Honest, IgnoresRange, WrongStart, CutAfter200Bytes, NotFound, Unsatisfiable,
    IgnoresIfRange,   // a part whatever the If-Range says
    AnotherVersion,   // ignores If-Range and sends a part of version "v2"
    NoVersion,        // no ETag, no Last-Modified
};

// Writes one answer to one request. An absent Range header leaves the start at 0, which the cases
// below treat as a request for the whole file.
void answer(Answer how, const std::string& body, const ScriptedServer::Request& r, ScriptedServer::Connection& c) {
    std::size_t from = 0;
    // The first six characters are "bytes=", and stoul stops at the dash, so "bytes=300-" gives
    // 300.
    if (const std::string* range = r.header("Range")) from = std::stoul(range->substr(6)); // "bytes=N-"
    const std::string* ifRange = r.header("If-Range");
    // The quotes belong to the value of an ETag, so they are part of the comparison with If-Range
    // too.
    const std::string tag = how == Answer::AnotherVersion ? "\"v2\"" : "\"v1\"";
    const std::string version = how == Answer::NoVersion ? "" : "ETag: " + tag + "\r\n";
    // Announces everything from first to the end but sends no more than the given number of bytes.
    // For first 300 and sent 200 the head says 700 bytes and "300-999/1000", and the body stops
    // after 200. With npos nothing is held back. A first beyond the end of the body would make
    // substr throw.
    const auto part = [&](std::size_t first, std::size_t sent) {
        const std::string piece = body.substr(first);
        c.send("HTTP/1.1 206 Partial Content\r\n" + version + "Content-Length: " + std::to_string(piece.size()) +
               "\r\nContent-Range: bytes " + std::to_string(first) + "-" + std::to_string(body.size() - 1) + "/" +
               std::to_string(body.size()) + "\r\n\r\n" + piece.substr(0, sent));
    };
    const auto whole = [&] {
        c.send("HTTP/1.1 200 OK\r\n" + version + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    // If-Range: the part only when the version asked for is the one the server has.
    const bool sameVersion = !ifRange || *ifRange == tag;
    switch (how) {
    case Answer::Honest:
    // A request without If-Range counts as the same version, so a bare Range is answered with a
    // part.
    case Answer::NoVersion: from > 0 && sameVersion ? part(from, std::string::npos) : whole(); break;
    case Answer::IgnoresRange: whole(); break;
    case Answer::WrongStart: part(0, std::string::npos); break;
    case Answer::CutAfter200Bytes: from > 0 && sameVersion ? part(from, 200) : whole(); break;
    case Answer::NotFound: c.send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"); break;
    case Answer::Unsatisfiable:
        c.send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\nContent-Length: 0\r\n\r\n");
        break;
    case Answer::IgnoresIfRange:
    // The outcome of the If-Range comparison is left out on purpose here; for AnotherVersion the
    // ETag sent is also a different one, which is how the client can notice.
    case Answer::AnotherVersion: from > 0 ? part(from, std::string::npos) : whole(); break;
    }
}

// Each row sets up a partial file and perhaps a kept version, runs one resumed download, and then
// checks the answer, the files on disk, the headers that were sent and the reported progress.
TEST(CurlHttpResume, AsksForTheRestOfTheKeptVersionAndAppendsOnlyWhatContinuesTheFile) {
    const std::string body = film();
    struct Case {
        const char* name;
        std::optional<std::string> before; // the partial file before the download; none: missing
        const char* keptVersion;           // the version kept beside it; nullptr: none
        // With this set the client asks for the rest even when no version is kept, and sends no
        // If-Range.
        bool withoutValidator;             // the caller checks the whole file itself
        Answer how;
        const char* rangeSent;             // nullptr: no Range header
        const char* ifRangeSent;           // nullptr: no If-Range header
        bool networkError;
        // Set when a 206 came that cannot be joined to the file: a wrong start, another version,
        // or a part nobody asked for. Those rows also expect a network error with status 0 and the
        // file unchanged.
        bool rangeMismatch;
        int status;
        std::optional<std::string> after;  // none: still missing
        std::int64_t began;                // bytesTransferred of Began; -1: no Began
        // This is the size of the whole file, not of the part: a 206 that carries 700 bytes after
        // 300 kept ones still gives 1000. Answers whose body is not written to the file give -1.
        std::int64_t expected;             // bytesExpected of the answer
        // Unlike keptVersion, this includes the "etag " prefix of the stored line, but not its
        // newline.
        const char* versionAfter;          // what is kept beside the file afterwards; nullptr: nothing
    };
    const std::string head = body.substr(0, 300);
    const char* v1 = "\"v1\"";
    // Rows that start over a file with another content begin with 300 times 'x', so that any old
    // byte left behind would fail the comparison. In the row that is cut off, 300 kept bytes and
    // 200 new ones leave 500, and the version stays so that a later attempt can go on from there.
    const Case cases[] = {
        {"no file yet: the whole film", std::nullopt, nullptr, false, Answer::Honest, nullptr, nullptr, false, false,
         200, body, 0, 1000, "etag \"v1\""},
        {"a third there: the rest of its version appended", head, v1, false, Answer::Honest, "bytes=300-", v1, false,
         false, 206, body, 300, 1000, "etag \"v1\""},
        {"a third there but no version kept: started over", head, nullptr, false, Answer::Honest, nullptr, nullptr,
         false, false, 200, body, 0, 1000, "etag \"v1\""},
        {"no version kept, the caller checks the file: the rest asked for", head, nullptr, true, Answer::Honest,
         "bytes=300-", nullptr, false, false, 206, body, 300, 1000, nullptr},
        {"the server's file changed: the whole new one", std::string(300, 'x'), "\"v0\"", false, Answer::Honest,
         "bytes=300-", "\"v0\"", false, false, 200, body, 0, 1000, "etag \"v1\""},
        {"server ignores the range: starts over", std::string(300, 'x'), v1, false, Answer::IgnoresRange, "bytes=300-",
         v1, false, false, 200, body, 0, 1000, "etag \"v1\""},
        {"a part that does not continue the file", head, v1, false, Answer::WrongStart, "bytes=300-", v1, true, true, 0,
         head, -1, -1, "etag \"v1\""},
        {"a part of another version", head, v1, false, Answer::AnotherVersion, "bytes=300-", v1, true, true, 0, head,
         -1, -1, "etag \"v1\""},
        {"a part where the whole was asked for", head, nullptr, false, Answer::WrongStart, nullptr, nullptr, true, true,
         0, head, -1, -1, nullptr},
        {"a server without versions: none kept", std::nullopt, nullptr, false, Answer::NoVersion, nullptr, nullptr,
         false, false, 200, body, 0, 1000, nullptr},
        {"cut off: what arrived stays", head, v1, false, Answer::CutAfter200Bytes, "bytes=300-", v1, true, false, 0,
         body.substr(0, 500), 300, 1000, "etag \"v1\""},
        {"404 leaves the file alone", head, v1, false, Answer::NotFound, "bytes=300-", v1, false, false, 404, head, -1,
         -1, "etag \"v1\""},
        {"404 creates nothing", std::nullopt, nullptr, false, Answer::NotFound, nullptr, nullptr, false, false, 404,
         std::nullopt, -1, -1, nullptr},
        {"416 leaves the file alone", head, v1, false, Answer::Unsatisfiable, "bytes=300-", v1, false, false, 416, head,
         -1, -1, "etag \"v1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto target = dir.path / "7.ru.mp4";
        // The kept version lives in a file of its own in the same directory, which is why it is
        // counted among the names further down.
        const auto version = platform::resumeValidatorPath(target.string());
        if (c.before) writeFile(target, *c.before);
        // This is the stored form of a version: the word etag, a space, the quoted value and a
        // newline.
        if (c.keptVersion) writeFile(version, std::string("etag ") + c.keptVersion + "\n");
        // The lambda refers to the row and the body, which is fine because the server is local to
        // this turn of the loop and is destroyed before them.
        ScriptedServer server([&](const auto& r, auto& connection) { answer(c.how, body, r, connection); });
        platform::Runtime runtime{{1280, 800}};
        platform::net::CurlHttp http{runtime};

        const auto outcome = runDownload(http, runtime,
                                         {.url = server.url("/video/7"),
                                          .downloadMode = DownloadMode::Resume,
                                          .resumeWithoutValidator = c.withoutValidator},
                                         target);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->isNetworkError, c.networkError) << outcome.response->errorMessage;
        EXPECT_EQ(outcome.response->rangeMismatch, c.rangeMismatch);
        EXPECT_EQ(outcome.response->status, c.status);
        EXPECT_EQ(outcome.response->bytesExpected, c.expected);
        if (c.after) {
            EXPECT_TRUE(readFile(target) == *c.after) << readFile(target).size() << " bytes in the file";
            // The size of the file is reported whatever the outcome: after a 404 or a mismatch it
            // is still the 300 bytes that were there.
            EXPECT_EQ(outcome.response->fileBytes, static_cast<std::int64_t>(c.after->size()));
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        if (c.versionAfter) EXPECT_EQ(readFile(version), std::string(c.versionAfter) + "\n");
        else EXPECT_FALSE(fs::exists(version));
        EXPECT_EQ(dir.names().size(), (c.after ? 1u : 0u) + (c.versionAfter ? 1u : 0u))
            << "no temporary beside a resumable file";

        const auto requests = server.requests();
        // A part that does not fit is reported to the caller; the client does not quietly ask a
        // second time.
        ASSERT_EQ(requests.size(), 1u);
        for (const auto& [header, sent] : {std::pair{"Range", c.rangeSent}, std::pair{"If-Range", c.ifRangeSent}}) {
            const std::string* value = requests.front().header(header);
            if (sent) {
                // Asserting here ends the test before the next line would dereference a missing
                // header.
                ASSERT_TRUE(value) << header;
                EXPECT_EQ(*value, sent) << header;
            } else {
                EXPECT_FALSE(value) << header;
            }
        }

        // When no byte of the answer is accepted for the file, no progress may be reported at all,
        // not even Began.
        if (c.began < 0) {
            EXPECT_TRUE(outcome.progress.empty());
            continue;
        }
        // Progress counts the whole file, the bytes that were already there included.
        ASSERT_FALSE(outcome.progress.empty());
        EXPECT_EQ(outcome.progress.front().phase, DownloadProgress::Phase::Began);
        EXPECT_EQ(outcome.progress.front().bytesTransferred, c.began);
        EXPECT_EQ(outcome.progress.front().bytesExpected, 1000);
        // The row that is cut off ends at 500 bytes, so the final count is checked for the
        // successful rows alone.
        if (!c.networkError) {
            EXPECT_EQ(outcome.progress.back().bytesTransferred, 1000);
        }
    }
}

// SHA-256 of film(), as sha256sum gives it.
const char* const kFilmSha256 = "915e53a44c18b19bb06ba5b3f5fcaf1dc4651e8404c63425cfc6174e74659d87";

// A resumed download must give the same digest as a whole one, so the 300 bytes already in the
// file have to be hashed together with the 700 that arrive.
TEST(CurlHttpResume, TheHashIsOfTheWholeFileAndTheAnswerSaysWhetherItMarkedItsEnd) {
    const std::string body = film();
    // The chunk size in the chunked answer below is fixed as 3e8, hexadecimal for 1000, so it has
    // to follow if the length of the film changes.
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // One chunk of the whole film, then the last chunk.
    const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n3e8\r\n" + body + "\r\n0\r\n\r\n";
    struct Case {
        const char* name;
        bool partThere;         // the first 300 bytes, of version v1, are in the file
        std::string answer;     // after the status line
        const char* status;
        // True when a length or a closing chunk tells where the body ends. A body that simply runs
        // until the connection closes looks the same whether it is complete or cut, so the caller
        // is told.
        bool endKnown;
        const char* sha256;     // nullptr: none
    };
    // The texts start with header lines and contain the blank line themselves; an answer that
    // begins with "\r\n" therefore has no headers at all.
    const Case cases[] = {
        {"whole, with a length", false, "ETag: \"v1\"\r\n" + length + "\r\n" + body, "200 OK", true, kFilmSha256},
        {"whole, chunked", false, chunked, "200 OK", true, kFilmSha256},
        {"whole, ending where the connection closes", false, "\r\n" + body, "200 OK", false, kFilmSha256},
        {"the rest after a kept part", true,
         "ETag: \"v1\"\r\nContent-Length: 700\r\nContent-Range: bytes 300-999/1000\r\n\r\n" + body.substr(300),
         "206 Partial Content", true, kFilmSha256},
        {"cut off", false, length + "\r\n" + body.substr(0, 400), "200 OK", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto target = dir.path / "7.ru.mp4";
        if (c.partThere) {
            writeFile(target, body.substr(0, 300));
            writeFile(platform::resumeValidatorPath(target.string()), "etag \"v1\"\n");
        }
        ScriptedServer server([&](const auto&, auto& connection) {
            connection.send(std::string("HTTP/1.1 ") + c.status + "\r\n" + c.answer);
        });
        platform::Runtime runtime{{1280, 800}};
        platform::net::CurlHttp http{runtime};
        const auto outcome = runDownload(
            http, runtime, {.url = server.url("/v"), .downloadMode = DownloadMode::Resume, .hashSha256 = true}, target);
        ASSERT_TRUE(outcome.response);
        // An incomplete file gets no digest, so the row that is cut off expects an empty string.
        EXPECT_EQ(outcome.response->sha256, c.sha256 ? c.sha256 : "");
        // For a failed transfer the flag is left unchecked, so its value in the row that is cut
        // off has no effect.
        if (!outcome.response->isNetworkError) EXPECT_EQ(outcome.response->endKnown, c.endKnown);
    }
}

// No version is kept beside the file here, so the whole film is asked for again, as in the row
// that starts over. The server announces 1000 bytes against a ceiling of 999, and the refusal must
// come before the old 300 bytes are given up.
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
    // The kept part is neither extended nor emptied, so a later attempt with a higher ceiling
    // still finds it.
    EXPECT_EQ(readFile(target), body.substr(0, 300));
}

} // namespace
