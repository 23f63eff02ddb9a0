#pragma once
// What the local subcommands (show, find, tags, name) share: option parsing and the
// plug-in's lookup settings as Settings.ini holds them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plugin/core/lookup/lyrics_lookup.h"

namespace zelvaro::tools {

// The options a local subcommand accepts; a flag not in `allowed` is a usage error.
struct LocalOptions {
    std::vector<std::string> positional;
    std::optional<std::string> song;
    std::optional<std::string> title;
    std::optional<std::string> pluginsDir;
    std::optional<std::string> at;
    bool json = false;
};

// Parses `args`; nothing (after printing the usage error) when they are wrong.
[[nodiscard]] std::optional<LocalOptions> ParseLocalOptions(const std::vector<std::string>& args,
                                                            const std::vector<std::string>& allowed,
                                                            int& status);

// What the plug-in's lookup reads from DIR/Zelvaro/Settings.ini.
struct LocalLookup {
    LyricsLookupOptions options;
    // How lyric files in no Unicode form are decoded.
    std::string legacyCharset;
};

// The plug-in's lookup settings from DIR/Zelvaro/Settings.ini, with the plug-in's
// defaults where the file has none; DIR is --plugins-dir or the installed player's.
// Nothing (after printing why) when no folder can be named or DIR is no folder.
[[nodiscard]] std::optional<LocalLookup> LookupOptionsFor(const LocalOptions& options, int& status);

// One clear line on standard error and the status for "cannot run as asked".
[[nodiscard]] int CommandError(const std::string& message);

}  // namespace zelvaro::tools
