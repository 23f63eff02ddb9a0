#pragma once
// The player's command line:
//   zelvaro [--plugin NAME] [--no-vis] [--volume N] [--screenshot FILE [--after SECONDS]]
//           FILES...|PLAYLIST
//   zelvaro --follow [NAME] [--capture SOURCE] [--plugin NAME] [--no-vis]
//           [--screenshot FILE [--after SECONDS]]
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
    // --follow [NAME]: no playback of its own; the window answers from the media
    // player NAME on the session bus (empty: the one playing).
    std::optional<std::string> follow;
    // --capture SOURCE: the gst-launch source the follow mode's spectrum is taken
    // from, instead of the sound server's monitor of the default output.
    std::optional<std::string> capture;
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
};

// The parsed line, or one line saying what is wrong with it.
[[nodiscard]] std::variant<CommandLine, std::string> ParseCommandLine(
    const std::vector<std::string>& args);

[[nodiscard]] std::string UsageText();

}  // namespace zelvaro::host
