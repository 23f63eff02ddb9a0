/*
 * Holds the table of zelvaro-lyrics subcommands and the usage text built from it. Commands returns
 * a span over a function-local static constexpr array, so the span stays valid for the whole
 * program. PrintUsage lists the commands in table order. UsageError puts a message and the usage
 * on standard error and returns kUsageError, for the caller to return as its exit status.
 */
#include "tools/lyrics/commands.h"

#include <array>
#include <iostream>

namespace zelvaro::tools {

// Each multi-line summary continues after "\n      ", so its later lines line up with the
// six-space indent PrintUsage puts before the first line.
std::span<const Command> Commands() {
    static constexpr std::array kCommands = {
        Command{"show", "FILE [--at MS] [--json]",
                "read a lyric file as the display does: each line's time and text, whether\n"
                "      it has time stamps, and with --at the line current at MS",
                &RunShowCommand},
        Command{"find", "--song PATH [--title TITLE] [--plugins-dir DIR] [--json]",
                "look up a song's lyrics as the display does (lyrics folder, then its\n"
                "      ID3v2 and Lyrics3 tags); exit status 0 found, 1 not found",
                &RunFindCommand},
        Command{"tags", "FILE [--json]",
                "the lyrics a song file carries in its ID3v2 and Lyrics3 tags", &RunTagsCommand},
        Command{"name", "[--song PATH] [--title TITLE] [--plugins-dir DIR]",
                "the cleaned song name the display looks lyrics up by", &RunNameCommand},
        Command{"fetch", "\"Artist - Title\" [--plugins-dir DIR] [--no-lrclib] [--json]",
                "search the web for a song's lyrics as the agent does (LRCLIB first, then\n"
                "      the lyric pages; --no-lrclib: the pages only) and save them in the\n"
                "      lyrics folder, printing every status the agent sends to the plug-in;\n"
                "      --json adds {\"result\", \"source\", \"file\", \"statuses\"} at the end.\n"
                "      Exit status: 0 saved, 1 not found, 3 no connection to the search\n"
                "      engine, 4 found but the lyric file could not be written",
                &RunFetchCommand},
    };
    return kCommands;
}

void PrintUsage(std::ostream& out) {
    out << "usage: zelvaro-lyrics COMMAND [ARGS]\n"
           "       zelvaro-lyrics --help\n\n"
           "commands:\n";
    for (const Command& c : Commands()) {
        // Two lines per command: the name and synopsis, then the indented summary.
        out << "  " << c.name << " " << c.synopsis << "\n      " << c.summary << "\n";
    }
    out << "\nDIR is the player's Plugins folder (default: the installed player's, as the\n"
           "registry names it); the agent's files and settings are read from DIR/Zelvaro/.\n"
           "Exit status 2: the command line, a file or the folders are wrong.\n";
}

// A blank line separates the message from the usage that follows.
int UsageError(std::string_view message) {
    std::cerr << "zelvaro-lyrics: " << message << "\n\n";
    PrintUsage(std::cerr);
    return kUsageError;
}

}  // namespace zelvaro::tools
