#include "host/core/cli/command_line.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace zelvaro::host {
namespace {

template <typename T>
bool ParseNumber(std::string_view s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty();
}

}  // namespace

std::variant<CommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    bool afterGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            cl.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < args.size()) {
                return args[++i];
            }
            return std::nullopt;
        };
        const bool takesValue =
            arg == "--plugin" || arg == "--volume" || arg == "--screenshot" || arg == "--after";
        if (!takesValue && inlineValue) {
            return "option " + arg + " takes no value";
        }
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--version") {
            cl.version = true;
        } else if (arg == "--no-vis") {
            cl.noVis = true;
        } else if (takesValue) {
            const auto v = value();
            if (!v || v->empty()) {
                return "option " + arg + " needs a value";
            }
            if (arg == "--plugin") {
                cl.plugin = *v;
            } else if (arg == "--screenshot") {
                cl.screenshot = *v;
            } else if (arg == "--volume") {
                if (!ParseNumber(*v, cl.volume) || cl.volume < 0 || cl.volume > 100) {
                    return "--volume needs a whole number from 0 to 100, not \"" + *v + "\"";
                }
            } else {
                double seconds = 0;
                if (!ParseNumber(*v, seconds) || !std::isfinite(seconds) || seconds < 0 ||
                    seconds > 86400) {
                    return "--after needs a number of seconds from 0 to 86400, not \"" + *v + "\"";
                }
                cl.screenshotAfterSeconds = seconds;
                afterGiven = true;
            }
        } else {
            return "unknown option " + arg + " (see zelvaro --help)";
        }
    }
    if (afterGiven && !cl.screenshot) {
        return "--after needs --screenshot FILE";
    }
    return cl;
}

std::string UsageText() {
    return "Usage: zelvaro [OPTIONS] FILES...|PLAYLIST\n"
           "Plays the files (MP3, FLAC, Ogg Vorbis, Opus, WAV) or the .m3u/.m3u8 playlist\n"
           "and shows the visualization plug-in Plugins/vis_NAME.so.\n"
           "\n"
           "  --plugin NAME        load Plugins/vis_NAME.so (default Zelvaro); a NAME with\n"
           "                       a '/' is a path to the library\n"
           "  --no-vis             play without a visualization plug-in (needs no display)\n"
           "  --volume N           start at volume N percent, 0..100 (default 100)\n"
           "  --screenshot FILE    write a PNG of the screen to FILE, then quit\n"
           "  --after SECONDS      when to take the screenshot (default 5)\n"
           "  --help               show this text\n"
           "  --version            show the version\n"
           "\n"
           "With nothing to play (no file given, or none that exists and decodes) it says\n"
           "so and ends with status 2.\n"
           "\n"
           "Environment: ZELVARO_AUDIO_SINK names the GStreamer element to play through\n"
           "(for example fakesink for silent, clock-paced playback).\n";
}

}  // namespace zelvaro::host
