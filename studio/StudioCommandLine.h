// lumetta-studio's command line: a command and its flags.
//
//   auto parsed = parseStudioCommandLine({"check", "--content", "content", "--json"});
//   if (!parsed.command) { std::cerr << parsed.error; return 2; }
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "StudioSettings.h"

namespace lumetta::studio {

enum class CommandName { Publish, Unpublish, List, Check, Help };

struct Command {
    CommandName name = CommandName::Help;
    StudioSettings settings;
    std::filesystem::path content;
    std::string id;
    std::string language = "ru";
    std::filesystem::path video;
    std::string title;
    std::string description;
    std::optional<double> at;
    std::optional<std::filesystem::path> thumbnail;
    std::optional<std::filesystem::path> screenshot;
    std::vector<std::pair<std::string, std::string>> pins;   // --pk DEVICE=PK, in order
    bool quiet = false;
    bool json = false;
};

struct ParsedCommandLine {
    std::optional<Command> command;
    std::string error;   // when there is no command
};

ParsedCommandLine parseStudioCommandLine(const std::vector<std::string>& args);

std::string studioUsage();

} // namespace lumetta::studio
