// The files a download writes into, with films' sizes: several of the windows whose writing
// starts while the download goes on, pieces that straddle them, and resumes from inside one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "platform/net/PartialFile.h"
#include "platform/net/ResumableFile.h"
#include "platform/net/WriteBehind.h"

using nettest::readFile;
using nettest::ScratchDir;
using nettest::writeFile;
using platform::net::PartialFile;
using platform::net::ResumableFile;
using platform::net::WriteBehind;

namespace {

constexpr std::size_t kWindow = static_cast<std::size_t>(WriteBehind::kWindowBytes);

// A byte depends on its position and on the salt. Two salts such as 'e' and 'n' differ at every
// position, so earlier and newly arrived data cannot be confused.
std::string pattern(std::size_t bytes, char salt) {
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((i * 2654435761u >> 11) + salt);
    return data;
}

// Hands `data` over in pieces of uneven sizes, the way the network delivers it.
template <class Write>
bool writeInPieces(const std::string& data, Write write) {
    // The single byte at the start shifts all later pieces off round offsets, so that they fall
    // across the ends of windows instead of lining up with them.
    const std::size_t sizes[] = {1, 524288, 700001, 16384, 3 * 1024 * 1024 + 7};
    std::size_t at = 0;
    for (std::size_t turn = 0; at < data.size(); ++turn) {
        // The last piece is shortened to what is left, so exactly data.size() bytes are handed
        // over.
        const std::size_t n = std::min(sizes[turn % std::size(sizes)], data.size() - at);
        if (!write(data.data() + at, n)) return false;
        at += n;
    }
    return true;
}

} // namespace

TEST(DownloadFile, AReplacedTargetHoldsEveryByteAcrossManyWindowsAndNoTemporaryStays) {
    ScratchDir dir;
    const auto target = dir.path / "video.mp4";
    writeFile(target, "the earlier file");
    // Two full windows and a part of a third, so the commit also has to bring out a window that
    // was not filled.
    const std::string body = pattern(2 * kWindow + kWindow / 3 + 11, 'a');

    PartialFile part;
    ASSERT_TRUE(part.open(target.string())) << part.error();
    ASSERT_TRUE(writeInPieces(body, [&](const char* d, std::size_t n) { return part.write(d, n); }));
    EXPECT_EQ(readFile(target), "the earlier file"); // untouched until the commit
    ASSERT_TRUE(part.commit()) << part.error();

    EXPECT_TRUE(readFile(target) == body);
    // The temporary that took the bytes must be gone after the commit, leaving the target alone in
    // the directory.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"video.mp4"});
}

TEST(DownloadFile, AResumableTargetKeepsWhatItIsToldToAndAppendsTheRest) {
    struct Case {
        const char* name;
        std::size_t existing; // bytes the target holds before the attempt
        std::size_t keep;     // where the answer's bytes begin
        std::size_t arriving;
    };
    // Where keep equals existing, the new bytes are appended. In the last row keep is 0 and the
    // new body is shorter than the old one, so a tail that was not cut off would show.
    const Case cases[] = {
        {"a new file over several windows", 0, 0, 2 * kWindow + 5},
        {"a resume from inside a window", kWindow + kWindow / 2 + 3, kWindow + kWindow / 2 + 3, kWindow + 17},
        {"a resume exactly at a window's end", kWindow, kWindow, kWindow / 4},
        {"a 200 that starts a long file over", 2 * kWindow + 9, 0, kWindow + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto target = dir.path / "video.mp4.part";
        const std::string earlier = pattern(c.existing, 'e');
        if (c.existing > 0) writeFile(target, earlier);
        const std::string arriving = pattern(c.arriving, 'n');

        ResumableFile file;
        ASSERT_TRUE(file.open(target.string())) << file.error();
        // Opening must leave the old content in place; what is kept is decided by startAt, which
        // comes before the first write.
        EXPECT_EQ(file.size(), static_cast<std::int64_t>(c.existing));
        ASSERT_TRUE(file.startAt(static_cast<std::int64_t>(c.keep))) << file.error();
        ASSERT_TRUE(writeInPieces(arriving, [&](const char* d, std::size_t n) { return file.write(d, n); }));
        // The file is read back after the close, as writing goes on behind the calls to write and
        // a late failure has to surface here.
        ASSERT_TRUE(file.close()) << file.error();

        const std::string expected = earlier.substr(0, c.keep) + arriving;
        // The count covers the whole file, kept bytes included: with keep at kWindow and kWindow /
        // 4 arriving it is one and a quarter windows.
        EXPECT_EQ(file.bytes(), static_cast<std::int64_t>(expected.size()));
        EXPECT_TRUE(readFile(target) == expected);
    }
}
