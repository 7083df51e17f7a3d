// The desktop's push service: one kept token per documents directory, private to the user, a
// damaged one replaced, and messages from the relay delivered as remote messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>
#include <sys/stat.h>

#include "platform/headless/FakeHttp.h"
#include "platform/sdl/DesktopFiles.h"
#include "platform/sdl/DesktopServices.h"

namespace {

using platform::Notification;
using platform::sdl::DesktopPush;

struct Dir {
    Dir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetta-push-XXXXXX").string();
        // mkdtemp writes the final name over the X's in the string itself, so pattern is the real
        // path afterwards. If it fails, path stays empty.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Dir() {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// The order of the members matters: files needs the path from dir, and http needs runtime.
// Destruction runs backwards, so the directory is removed after everything that was built on it.
struct Fixture {
    Dir dir;
    platform::Console console;
    platform::Runtime runtime{{1280, 800}};
    platform::sdl::DesktopFiles files{{.documents = dir.path}};
    platform::headless::FakeHttp http{runtime};
    // Kept between calls of run, so the clock goes on from where the last call stopped.
    double now = 0;

    // Plays the time in steps of a sixtieth of a second, so 100 ms take about six frames. Replies
    // that are due are handed over before the frame of the same moment.
    void run(double ms) {
        for (double end = now + ms; now < end; now += 1000.0 / 60) {
            http.deliverDue(now);
            runtime.frame(now);
        }
    }
};

TEST(DesktopPush, KeepsOnePrivateTokenPerDocumentsDirectory) {
    Fixture f;
    std::string first;
    {
        DesktopPush push(f.console, f.runtime, f.files, f.http, "");
        first = push.deviceToken();
    }
    EXPECT_EQ(first.size(), 64u);
    // The first service is gone by now, so an equal token can only come from the kept file.
    DesktopPush again(f.console, f.runtime, f.files, f.http, "");
    EXPECT_EQ(again.deviceToken(), first);
    struct stat st{};
    ASSERT_EQ(::stat((f.dir.path + "/" + DesktopPush::kTokenFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // This object has already given out its token, so a different answer below shows that
    // deviceToken goes back to the file and doesn't rely on memory.
    std::ofstream(f.dir.path + "/" + DesktopPush::kTokenFile) << "not a token";
    const auto replaced = again.deviceToken();
    EXPECT_EQ(replaced.size(), 64u);
    EXPECT_NE(replaced, first);
}

TEST(DesktopPush, ReportsTheRegistrationAndDeliversRelayedMessages) {
    Fixture f;
    DesktopPush push(f.console, f.runtime, f.files, f.http, "http://relay/push");
    const auto token = push.deviceToken();
    // The token is part of the address, so the answer is found only by a poll that carries this
    // device's token.
    f.http.answer("http://relay/push/poll?token=" + token,
                  {.status = 200, .body = R"([{"custom":{"message":"Привет"}},7,{"custom":{}}])"});
    // The listener refers to got, which is destroyed before push.
    std::vector<Notification> got;
    push.setListener([&](const Notification& n) { got.push_back(n); });
    f.run(100);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, "remoteRegistration");
    EXPECT_EQ(got[0].token, token);
    // One poll interval later the registration is joined by two of the three list items: 1 + 2 =
    // 3.
    f.run(DesktopPush::kPollMs + 100);
    ASSERT_EQ(got.size(), 3u) << "a list item that is not an object is passed over";
    EXPECT_EQ(got[1].type, "remote");
    EXPECT_EQ(got[1].custom["message"], "Привет");
    EXPECT_TRUE(got[2].custom.is_object());

    // A body that isn't valid JSON must add no message and leave the count at 3.
    f.http.answer("http://relay/push/poll?token=" + token, {.status = 200, .body = "{broken"});
    f.run(DesktopPush::kPollMs + 100);
    EXPECT_EQ(got.size(), 3u);
    push.setListener({});
    f.run(DesktopPush::kPollMs * 2);
    EXPECT_EQ(got.size(), 3u) << "no listener, no polls delivered";
}

} // namespace
