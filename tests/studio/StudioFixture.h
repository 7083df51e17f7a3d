// What the studio's tests share: a fresh folder, the lumetta-studio program run as a studio runs
// it, films made by ffmpeg's test sources, and ffprobe to look at what came out.
//
//   StudioRun run = studio({"publish", "--content", dir / "content", ...});
//   EXPECT_EQ(run.exitCode, 0) << run.errTail;
//   json streams = ffprobe(dir / "content/episodes/101/video.mp4");
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/net/Sha256.h"
#include "Subprocess.h"

namespace lumetta::studio::testing {

namespace fs = std::filesystem;
using nlohmann::json;
using lumetta::studio::RunOptions;
using lumetta::studio::RunResult;
using lumetta::studio::runProgram;

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "lumetta-studio-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The studio program with these arguments; LUMETTA_STUDIO_KILL_AT set for this run when `killAt` is.
inline RunResult studio(const std::vector<std::string>& args, const std::string& killAt = "")
{
    std::vector<std::string> argv = {LUMETTA_STUDIO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!killAt.empty())
        ::setenv("LUMETTA_STUDIO_KILL_AT", killAt.c_str(), 1);
    RunResult result = runProgram(argv, {.timeoutSeconds = 120});
    ::unsetenv("LUMETTA_STUDIO_KILL_AT");
    return result;
}

// ffmpeg with these arguments after "-v error -y"; true when it made its output.
inline bool ffmpeg(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, {.timeoutSeconds = 120}).succeeded();
}

// ffprobe's view of a file: {"format": {...}, "streams": [...]}, or null.
inline json ffprobe(const fs::path& file)
{
    auto run = runProgram({"ffprobe", "-v", "error", "-print_format", "json", "-show_format", "-show_streams", file.string()},
                          {.timeoutSeconds = 60});
    json probe = run.succeeded() ? json::parse(run.out, nullptr, false) : json();
    return probe.is_object() ? probe : json::object();
}

inline json videoStream(const json& probe)
{
    for (const auto& s : probe.value("streams", json::array()))
        if (s.value("codec_type", "") == "video")
            return s;
    return json::object();
}

inline json audioStream(const json& probe)
{
    for (const auto& s : probe.value("streams", json::array()))
        if (s.value("codec_type", "") == "audio")
            return s;
    return json::object();
}

// The top-level MP4 boxes in file order, as ffprobe's trace names them ("ftyp", "moov", "mdat", ...).
inline std::vector<std::string> topLevelBoxes(const fs::path& file)
{
    // The trace is long and its first lines count: all of it goes to a file.
    const fs::path trace = file.string() + ".trace";
    const std::string command = "ffprobe -v trace '" + file.string() + "' > '" + trace.string() + "' 2>&1";
    std::vector<std::string> boxes;
    if (std::system(command.c_str()) != 0)
        return boxes;
    std::istringstream lines(readFile(trace));
    fs::remove(trace);
    for (std::string line; std::getline(lines, line);)
        if (auto at = line.find("type:'"); at != std::string::npos && line.find("parent:'root'") != std::string::npos)
            boxes.push_back(line.substr(at + 6, 4));
    return boxes;
}

// Every file below `root` but the studio's own .studio/, with its digest: two equal snapshots are
// two equal trees.
inline std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = fs::relative(it->path(), root).string();
        if (relative.rfind(".studio", 0) == 0) {
            it.disable_recursion_pending();
            continue;
        }
        files[relative] = it->is_directory() ? "folder" : platform::net::sha256OfFile(it->path().string()).value_or("unreadable");
    }
    return files;
}

inline json catalogueOf(const fs::path& content) { return json::parse(readFile(content / "catalogue.json"), nullptr, false); }

// Films of ffmpeg's test sources, made once for a test program.
struct Films {
    fs::path dir;

    // A test picture and a tone, `seconds` long, encoded with the given output arguments.
    bool make(const std::string& name, const std::string& size, double seconds, bool sound, const std::vector<std::string>& encode) const
    {
        const std::string length = std::to_string(seconds);
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=10:duration=" + length};
        if (sound)
            args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length});
        args.insert(args.end(), encode.begin(), encode.end());
        args.push_back((dir / name).string());
        return ffmpeg(args);
    }

    // The first `fraction` of a film's bytes, as a transfer cut short leaves it.
    bool cut(const std::string& from, const std::string& to, double fraction) const
    {
        const std::string bytes = readFile(dir / from);
        if (bytes.empty())
            return false;
        writeFile(dir / to, bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * fraction)));
        return true;
    }
};

} // namespace lumetta::studio::testing
