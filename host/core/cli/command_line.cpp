/*
 * Parses the argument vector into a CommandLine in one pass and returns the first error as a
 * message instead of the struct. Only long options take an inline value after '='; otherwise a
 * value comes from the next argument. Checks that involve several options, such as --after needing
 * --screenshot or --follow ruling out files and --volume, run after the loop, once every option
 * has been seen.
 */
#include "host/core/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zelvaro::host {
namespace {

// Succeeds only when all of s is one number of type T: "12" passes, "12x" fails because p stops
// before end, "" fails, and out-of-range values fail through ec.
template <typename T>
bool ParseNumber(std::string_view s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && !s.empty();
}

// The part of a bus name after "org.mpris.MediaPlayer2." (or the whole name).
bool ValidPlayerName(std::string_view name) {
    // An empty name passes, because all_of is true on an empty range; an empty --follow name means
    // any player.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

}  // namespace

std::variant<CommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    bool afterGiven = false;
    bool volumeGiven = false;
    bool followNamed = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A plain word: anything after "--", a lone "-", or a word that does not start with '-'.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // After --follow the first word is the player's name.
            if (cl.follow && cl.follow->empty() && !followNamed && !optionsEnded) {
                cl.follow = arg;
                followNamed = true;
            } else {
                cl.files.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only long options are split at '=': "--volume=50" becomes "--volume" with the value
        // "50", while "-h=x" stays whole and ends as an unknown option.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Called only for options that take a value. It takes the next argument by advancing i,
        // whatever that argument is, so "--plugin --no-vis" uses "--no-vis" as the plugin name.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < args.size()) {
                return args[++i];
            }
            return std::nullopt;
        };
        const bool takesValue = arg == "--plugin" || arg == "--volume" || arg == "--screenshot" ||
                                arg == "--after" || arg == "--capture";
        // Handled before the value check because its value is optional: "--follow=vlc" names the
        // player at once, and a bare --follow leaves the name to the next plain word.
        if (arg == "--follow") {
            if (cl.follow) {
                return "--follow is given twice";
            }
            cl.follow = inlineValue.value_or(std::string());
            followNamed = inlineValue.has_value();
            continue;
        }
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
            // "--plugin=" gives an empty inline value and is refused here, just like a missing
            // one.
            if (!v || v->empty()) {
                return "option " + arg + " needs a value";
            }
            if (arg == "--plugin") {
                cl.plugin = *v;
            } else if (arg == "--screenshot") {
                cl.screenshot = *v;
            } else if (arg == "--capture") {
                cl.capture = *v;
            } else if (arg == "--volume") {
                // Parsed as int, so "50.5" fails on the unparsed '.', and -1 and 101 fail the
                // range check.
                if (!ParseNumber(*v, cl.volume) || cl.volume < 0 || cl.volume > 100) {
                    return "--volume needs a whole number from 0 to 100, not \"" + *v + "\"";
                }
                volumeGiven = true;
            } else {
                // Only --after reaches this branch. from_chars accepts "nan", and a NaN fails
                // neither comparison, so isfinite is the check that refuses it.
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
    // --volume is refused only when it was given, because the default 100 sits in cl.volume either
    // way.
    if (cl.follow) {
        if (!cl.files.empty()) {
            return "--follow plays no files of its own (\"" + cl.files.front() + "\" given)";
        }
        if (volumeGiven) {
            return "--volume sets the built-in player's volume; with --follow the player "
                   "keeps its own";
        }
        // Checked after the loop because the name can come from "--follow=NAME" or from a later
        // plain word.
        if (!ValidPlayerName(*cl.follow)) {
            return "--follow needs a player name of letters, digits, '_', '-' and '.', not \"" +
                   *cl.follow + "\"";
        }
    } else if (cl.capture) {
        return "--capture needs --follow";
    }
    return cl;
}

std::string UsageText() {
    return "Usage: zelvaro [OPTIONS] FILES...|PLAYLIST\n"
           "       zelvaro --follow [NAME] [OPTIONS]\n"
           "Plays the files (MP3, FLAC, Ogg Vorbis, Opus, WAV) or the .m3u/.m3u8 playlist\n"
           "and shows the visualization plug-in Plugins/vis_NAME.so.\n"
           "\n"
           "  --follow [NAME]      play nothing; follow the media player on the session\n"
           "                       bus (MPRIS) whose name is org.mpris.MediaPlayer2.NAME\n"
           "                       or starts with it (--follow vlc finds vlc.instance42);\n"
           "                       without NAME the one playing, else the one that\n"
           "                       played last, switching to one that starts playing\n"
           "  --capture SOURCE     with --follow: take the spectrum from this GStreamer\n"
           "                       source instead of the sound server's monitor of the\n"
           "                       default output, for example\n"
           "                       \"audiotestsrc is-live=true wave=sine freq=440\"\n"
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
