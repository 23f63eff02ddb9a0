#pragma once
// The player's command line:
//   zelvaro [--plugin NAME] [--no-vis] [--volume N] [--screenshot FILE [--after SECONDS]]
//           FILES...|PLAYLIST
//   zelvaro --help | --version

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelvaro::host {

struct CommandLine {
    std::string plugin = "Zelvaro";
    bool noVis = false;
    int volume = 100;
    std::optional<std::string> screenshot;
    double screenshotAfterSeconds = 5.0;
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
};

// The parsed line, or one line saying what is wrong with it.
[[nodiscard]] std::variant<CommandLine, std::string> ParseCommandLine(
    const std::vector<std::string>& args);

[[nodiscard]] std::string UsageText();

}  // namespace zelvaro::host
