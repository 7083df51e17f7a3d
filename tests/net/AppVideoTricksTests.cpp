// The download queue on the real client against a video server of the test's own that plays
// every trick a careless or hostile server can: a cut or reset body, a length too short or too
// long, no length and an early close, an empty 200, a Content-Range that is shifted or of
// another version, a part where the whole was asked for, a video changed between two tries,
// and a foreign ".part". Whatever it does, the episode ends with the right video or with none,
// never a wrong one marked downloaded.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "QueueTestSupport.h"
#include "ScriptedServer.h"
#include "platform/net/Sha256.h"

namespace {

using namespace queue_test;
using Request = ScriptedServer::Request;
using Connection = ScriptedServer::Connection;

// The cut points in the table derive from this: half is 100000 bytes, a third is 66666.
constexpr std::size_t kVideoBytes = 200'000;
// Both versions have the same length, so a size check cannot tell one from the other; only a
// version tag or a hash can. They are built before kCases in this file, which copies pieces of
// them and keeps pointers to them.
const std::string kV1 = patternBytes(kVideoBytes, 1);
const std::string kV2 = patternBytes(kVideoBytes, 2); // the same episode after a change on the server

// Hex digest of the whole string, in the form the test puts into the record's sha256.
std::string sha256Of(const std::string& bytes) {
    platform::net::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.hexDigest();
}

// What one attempt at the video sees and sends.
struct Attempt {
    int number = 0;                 // 1 for the first request of the video
    // The raw header value, such as "bytes=300-". Empty means that the client asked for the whole
    // video.
    std::optional<std::string> range;
    // The raw value with its quotes, such as "v1" in double quotes; sendHonestly compares it in
    // that form.
    std::optional<std::string> ifRange;
};

// A null tag yields an empty string and so no ETag line at all, which is how the scripts play a
// server without versions. The quotes are added here, so callers pass the bare tag.
std::string etagLine(const char* tag) { return tag ? std::string("ETag: \"") + tag + "\"\r\n" : std::string(); }

// Content-Length states the full body even when sent cuts it: with sent at 100000 the header
// promises 200000 bytes and half of them follow. The default npos makes substr take everything.
void sendWhole(Connection& c, const std::string& body, const char* tag, std::size_t sent = std::string::npos) {
    c.send("HTTP/1.1 200 OK\r\n" + etagLine(tag) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body.substr(0, sent));
}

// Sends everything from the offset to the end, with headers that agree with each other: from 300
// of 200000 gives length 199700 and "bytes 300-199999/200000". The offset must lie below the
// body's size, or the range would end before it starts. A script that wants a lie passes another
// offset or body than the one asked for.
void sendPart(Connection& c, const std::string& body, std::size_t from, const char* tag) {
    const std::string piece = body.substr(from);
    c.send("HTTP/1.1 206 Partial Content\r\n" + etagLine(tag) + "Content-Length: " + std::to_string(piece.size()) +
           "\r\nContent-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
           std::to_string(body.size()) + "\r\n\r\n" + piece);
}

// As a server that names its file's version and honours Range and If-Range.
void sendHonestly(const Attempt& a, Connection& c, const std::string& body, const char* tag) {
    // Dropping the six characters of "bytes=" leaves "100000-", and stoul stops at the dash. No
    // Range counts as offset 0 and leads to the whole video.
    const std::size_t from = a.range ? std::stoul(a.range->substr(6)) : 0; // "bytes=N-"
    // A Range without If-Range counts as the same version, so the rest is sent whatever the
    // client's first bytes were. The cases that end in a spliced file rely on this. An If-Range
    // against a null tag does not match and gets the whole video.
    const bool sameVersion = !a.ifRange || (tag && *a.ifRange == std::string("\"") + tag + "\"");
    // Asking from the very end is already out of range: offset 200000 of a 200000-byte video gets
    // 416, since its last byte is 199999. This is tested before the version.
    if (from > 0 && from >= body.size()) {
        c.send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(body.size()) +
               "\r\nContent-Length: 0\r\n\r\n");
    } else if (from > 0 && sameVersion) {
        sendPart(c, body, from, tag);
    } else {
        sendWhole(c, body, tag);
    }
}

using Script = std::function<void(const Attempt&, Connection&)>;

// One row of the table: what the server does, what lies on disk and in the record beforehand, and
// what must come out. Rows use designated initializers, so the fields have to stay in this order,
// and a field left out keeps its default. The string pointers refer to kV1 and kV2, which outlive
// the rows.
struct Case {
    const char* name;
    Script script;
    int presses = 1;                         // "download" pressed again after the first try ended
    std::optional<std::string> partBefore;   // a ".part" there before the first press
    const char* versionBefore = nullptr;     // the version kept beside it
    const std::string* catalogueVideo = nullptr; // the record carries this video's size and hash
    // Leaves the hash out of the record, so that the size alone has to catch the wrong video.
    // Without catalogueVideo it has no effect.
    bool catalogueSizeOnly = false;
    // The end: the episode's file (none: no file) and what the user was told.
    const std::string* video = nullptr;
    int networkAlerts = 0;                   // 1/2
    int failureAlerts = 0;                   // 3/4
    // Null skips the check of the console.
    const char* line = nullptr;              // a console line that says why
    int attempts = 0;                        // requests of the video in all
    bool lastAskedForTheRest = false;        // the last request carried a Range
};

// GoogleTest finds this overload through the type's namespace and prints the row by its name in a
// failure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class VideoTricks : public ::testing::TestWithParam<Case> {};

// Runs one row from start to end: the server hands each video request to the row's script, the app
// gets its starting files and record, "download" is pressed as often as the row says, and then
// file, flags, leftovers, alerts and requests are compared. Which video is right is stated by the
// row, not worked out here.
TEST_P(VideoTricks, EndWithTheRightVideoOrNone) {
    const Case& c = GetParam();
    // The server's handler fills attempts while the test body may read it, hence the lock. Both
    // are declared before the server, so they are still alive when it is destroyed.
    std::mutex mutex;
    std::vector<Attempt> attempts;
    ScriptedServer server([&](const Request& r, Connection& connection) {
        if (r.path == "/lumetta/1/video/") {
            Attempt a;
            if (const auto* v = r.header("Range")) a.range = *v;
            if (const auto* v = r.header("If-Range")) a.ifRange = *v;
            {
                std::lock_guard lock(mutex);
                // The number is the list's size after the push, so the first request gets 1. It
                // goes into the stored copy and into the one handed to the script.
                attempts.push_back(a);
                attempts.back().number = static_cast<int>(attempts.size());
                a.number = attempts.back().number;
            }
            // Called after the lock is released, so sending a long body does not hold up another
            // request or the final checks.
            c.script(a, connection);
        } else if (r.path == "/probe") {
            connection.send("HTTP/1.1 204 No Content\r\n\r\n");
        } else if (r.path == "/lumetta/") {
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]");
        } else {
            connection.send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
    });
    lumetta::Settings settings;
    settings.serverBase = "http://127.0.0.1:" + std::to_string(server.port());
    // The probe goes to the scripted server too and gets its 204 there, so the row does not depend
    // on an outside network.
    settings.probeLink = settings.serverBase + "/probe";
    AppHarness app({.realHttp = true, .settings = settings});
    app.start();
    app.advance(1100);
    const std::string id = seededId(app, 1); // pk 1
    // A reference, not a copy: the size and hash set below must reach the app's own record, and
    // is_downloaded is read through it after the download.
    auto& record = *app.ctx().findEpisode(id);
    const std::string part = record.videoFile + ".part";
    // Leftovers have to be in place before the first press. A ".part" without a ".validator"
    // beside it is the foreign one, since nothing says which version its bytes belong to.
    if (c.partBefore) app.writeStoredFile(part, *c.partBefore);
    if (c.versionBefore) app.writeStoredFile(part + ".validator", std::string("etag \"") + c.versionBefore + "\"\n");
    if (c.catalogueVideo) {
        record.size_bytes = static_cast<std::int64_t>(c.catalogueVideo->size());
        if (!c.catalogueSizeOnly) record.sha256 = sha256Of(*c.catalogueVideo);
    }

    const auto idle = [&] { return app.ctx().list.empty() && !app.ctx().now_downloading; };
    // Drives the app until the queue is empty and no transfer is in flight. The loop advances once
    // before it tests, so a press just made is taken up first. After 20 seconds it gives up, and a
    // queue still busy then returns false and fails the row.
    const auto settle = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            app.advance(17);
            // The sockets run in real time, whatever time the harness is advanced by, so the loop
            // leaves the server a moment to answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (!(idle() && app.net().inFlight() == 0) && std::chrono::steady_clock::now() < until);
        return idle();
    };
    for (int press = 0; press < c.presses; ++press) {
        pressDownload(app, id);
        // Each press must have ended before the next, because a second try is meant to find what
        // the first one left on disk. The alerts are closed in between for the same reason.
        ASSERT_TRUE(settle()) << "press " << press + 1;
        while (app.openAlert()) app.dismissAlert();
    }

    const auto file = app.readStoredFile(record.videoFile);
    if (c.video) {
        ASSERT_TRUE(file) << "no video";
        // Compared inside EXPECT_TRUE so that a failure prints the size and not 200000 bytes of
        // pattern.
        EXPECT_TRUE(*file == *c.video) << "another video: " << file->size() << " bytes";
        EXPECT_TRUE(record.is_downloaded);
    } else {
        EXPECT_FALSE(file) << "a wrong video was kept: " << file->size() << " bytes";
        EXPECT_FALSE(record.is_downloaded);
    }
    ASSERT_TRUE(storedFlags(app, id));
    // The flag in storage has to agree with the one in memory, or a restart would show another
    // state.
    EXPECT_EQ(storedFlags(app, id)->is_downloaded, c.video != nullptr);
    // Holds for the failing rows too: once the last press has ended, neither the partial file nor
    // its version may remain.
    EXPECT_FALSE(app.readStoredFile(part)) << "a .part is left";
    EXPECT_FALSE(app.readStoredFile(part + ".validator")) << "a kept version is left";
    EXPECT_EQ(alertsShown(app, 1, 2), c.networkAlerts);
    EXPECT_EQ(alertsShown(app, 3, 4), c.failureAlerts);
    if (c.line) {
        EXPECT_TRUE(app.containsText(c.line)) << c.line;
    }
    std::lock_guard lock(mutex);
    // The exact count is what shows that starting over happens once and does not turn into a loop
    // of requests.
    EXPECT_EQ(static_cast<int>(attempts.size()), c.attempts);
    if (!attempts.empty()) {
        EXPECT_EQ(attempts.back().range.has_value(), c.lastAskedForTheRest);
    }
}

// The first answer breaks off halfway (as the script says), the second is honest.
Script cutThenHonest(std::function<void(Connection&)> cut, const std::string& later = kV1, const char* laterTag = "v1") {
    return [cut, &later, laterTag](const Attempt& a, Connection& c) {
        if (a.number == 1) cut(c);
        else sendHonestly(a, c, later, laterTag);
    };
}

// The rows pin when kept bytes are used again. With a known version the client sends If-Range, and
// a changed video comes back whole in that same request. Without a version it resumes only if the
// catalogue gives a size and hash, which then catch a splice: 100000 bytes of kV1 followed by
// 100000 of kV2 have the right size but the wrong hash. With neither, it asks for the whole video.
const Case kCases[] = {
    {.name = "cut_then_resumed_with_IfRange",
     .script = cutThenHonest([](Connection& c) { sendWhole(c, kV1, "v1", kVideoBytes / 2); }),
     .presses = 2, .video = &kV1, .networkAlerts = 1, .attempts = 2, .lastAskedForTheRest = true},
    {.name = "reset_then_resumed",
     .script = cutThenHonest([](Connection& c) {
         // The 66666 bytes that came before the reset must survive it, as the second request has
         // to ask for the rest only.
         sendWhole(c, kV1, "v1", kVideoBytes / 3);
         c.reset();
     }),
     .presses = 2, .video = &kV1, .networkAlerts = 1, .attempts = 2, .lastAskedForTheRest = true},
    {.name = "short_length",
     .script = [](const Attempt&, Connection& c) { sendWhole(c, kV1.substr(0, kVideoBytes - 1000), "v1"); },
     .catalogueVideo = &kV1, .catalogueSizeOnly = true, .failureAlerts = 1,
     .line = "размер видео не совпал с каталогом", .attempts = 1},
    {.name = "long_length",
     .script = [](const Attempt&, Connection& c) { sendWhole(c, kV1 + std::string(1000, 'x'), "v1"); },
     .catalogueVideo = &kV1, .failureAlerts = 1, .line = "размер видео не совпал с каталогом", .attempts = 1},
    {.name = "length_longer_than_the_body",
     .script = cutThenHonest([](Connection& c) {
         // Promises 201000 bytes and sends 200000. The second request asks from 200000 and gets
         // 416, the third has no Range and gets the whole video, which makes three attempts from
         // two presses.
         c.send("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: " + std::to_string(kVideoBytes + 1000) +
                "\r\n\r\n" + kV1);
     }),
     // The whole video came under a longer length: kept for a resume, whose 416 starts it over.
     .presses = 2, .video = &kV1, .networkAlerts = 1, .attempts = 3, .lastAskedForTheRest = false},
    {.name = "no_length_early_close",
     .script = [](const Attempt&, Connection& c) { c.send("HTTP/1.1 200 OK\r\n\r\n" + kV1.substr(0, kVideoBytes / 2)); },
     .failureAlerts = 1, .line = "конец видео не отмечен сервером", .attempts = 1},
    {.name = "no_length_early_close_with_the_catalogues_size",
     .script = [](const Attempt&, Connection& c) { c.send("HTTP/1.1 200 OK\r\n\r\n" + kV1.substr(0, kVideoBytes / 2)); },
     .catalogueVideo = &kV1, .catalogueSizeOnly = true, .failureAlerts = 1,
     .line = "размер видео не совпал с каталогом", .attempts = 1},
    {.name = "empty_200",
     .script = [](const Attempt&, Connection& c) { sendWhole(c, "", "v1"); },
     .failureAlerts = 1, .line = "видео пришло пустым", .attempts = 1},
    {.name = "shifted_ContentRange_starts_over_once",
     .script = [](const Attempt& a, Connection& c) {
         // Appending this answer to the 300 bytes kept would repeat bytes 200 to 299. The client
         // has to compare the range's start with its own offset, and its second request, without a
         // Range, gets the whole.
         if (a.range) sendPart(c, kV1, 200, "v1"); // asked from 300
         else sendWhole(c, kV1, "v1");
     },
     .partBefore = kV1.substr(0, 300), .versionBefore = "v1", .video = &kV1,
     .line = "частичный файл не подошёл к ответу сервера", .attempts = 2, .lastAskedForTheRest = false},
    {.name = "a_part_of_another_version_starts_over_once",
     .script = [](const Attempt& a, Connection& c) {
         // Offset and total both fit the 300 bytes kept, so only the tag "v2" shows that this
         // piece belongs to another video.
         if (a.range) sendPart(c, kV2, 300, "v2"); // If-Range ignored
         else sendWhole(c, kV2, "v2");
     },
     .partBefore = kV1.substr(0, 300), .versionBefore = "v1", .video = &kV2,
     .line = "частичный файл не подошёл к ответу сервера", .attempts = 2, .lastAskedForTheRest = false},
    {.name = "parts_where_the_whole_was_asked_for",
     .script = [](const Attempt&, Connection& c) { sendPart(c, kV1, 0, "v1"); },
     .failureAlerts = 1, .line = "ответ сервера не подошёл и после начала заново", .attempts = 2},
    {.name = "video_changed_between_tries",
     .script = cutThenHonest([](Connection& c) { sendWhole(c, kV1, "v1", kVideoBytes / 2); }, kV2, "v2"),
     .presses = 2, .video = &kV2, .networkAlerts = 1, .attempts = 2, .lastAskedForTheRest = true},
    {.name = "video_changed_against_the_catalogues_hash",
     .script = cutThenHonest([](Connection& c) { sendWhole(c, kV1, "v1", kVideoBytes / 2); }, kV2, "v2"),
     .presses = 2, .catalogueVideo = &kV1, .networkAlerts = 1, .failureAlerts = 1,
     .line = "хеш видео не совпал с каталогом", .attempts = 2, .lastAskedForTheRest = true},
    {.name = "video_changed_on_a_server_without_versions",
     .script = cutThenHonest([](Connection& c) { sendWhole(c, kV1, nullptr, kVideoBytes / 2); }, kV2, nullptr),
     // Nothing tells the bytes kept from the new video's: it starts over.
     .presses = 2, .video = &kV2, .networkAlerts = 1, .attempts = 2, .lastAskedForTheRest = false},
    {.name = "video_changed_on_a_server_without_versions_spliced_and_caught_by_the_hash",
     .script = cutThenHonest([](Connection& c) { sendWhole(c, kV1, nullptr, kVideoBytes / 2); }, kV2, nullptr),
     .presses = 2, .catalogueVideo = &kV2, .networkAlerts = 1, .failureAlerts = 1,
     .line = "хеш видео не совпал с каталогом", .attempts = 2, .lastAskedForTheRest = true},
    {.name = "foreign_part_starts_over",
     .script = [](const Attempt& a, Connection& c) { sendHonestly(a, c, kV1, "v1"); },
     .partBefore = patternBytes(5000, 9), .video = &kV1, .attempts = 1, .lastAskedForTheRest = false},
    {.name = "foreign_part_resumed_and_caught_by_the_hash",
     .script = [](const Attempt& a, Connection& c) { sendHonestly(a, c, kV1, "v1"); },
     .partBefore = patternBytes(5000, 9), .catalogueVideo = &kV1, .failureAlerts = 1,
     .line = "хеш видео не совпал с каталогом", .attempts = 1, .lastAskedForTheRest = true},
    {.name = "whole_with_size_and_hash",
     .script = [](const Attempt& a, Connection& c) { sendHonestly(a, c, kV1, "v1"); },
     .catalogueVideo = &kV1, .video = &kV1, .attempts = 1},
};

// Test names may hold only letters, digits and underscores and must differ, so the same goes for
// each row's name.
INSTANTIATE_TEST_SUITE_P(Server, VideoTricks, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
