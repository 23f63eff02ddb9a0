#pragma once
// The per-user player folder of an installed, read-only player tree.
//
// The plug-in and the agent keep their settings, filters, log and lyrics next to the
// programs, so an installed tree (under /usr/lib) cannot be their folder. On start the
// host makes a complete player folder of the user's own: the programs and the help
// linked from the installed tree, the settings and lyrics real files of the user. A
// staged build tree carries no marker and stays its own player folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvaro::host {

// The file the install step writes at the top of the installed tree.
inline constexpr std::string_view kInstalledMarker = "zelvaro.installed";

// Whether `tree` (the folder of the running host) is an installed tree.
[[nodiscard]] bool IsInstalledTree(const std::filesystem::path& tree);

// $XDG_DATA_HOME/zelvaro, or $HOME/.local/share/zelvaro when XDG_DATA_HOME is unset,
// empty or relative (as the base directory rules require). Empty when neither is usable.
[[nodiscard]] std::filesystem::path UserFolderLocation(const char* xdgDataHome, const char* home);

// Makes or refreshes `folder` as a player folder for the installed tree `installed`:
//  - the folders that hold user files (Plugins, Plugins/Zelvaro) are real folders;
//  - lyrics folders are made where the installed tree has one, and the installed
//    lyrics copied into them when the user has no file of that name;
//  - *.ini files are copied once, when the user has none yet;
//  - the agent is copied, and refreshed whenever the installed one differs, because it
//    finds its folder from its own resolved path, which a link would lead back here;
//  - every other entry is a symbolic link to the installed one, re-aimed when it
//    points elsewhere (an upgrade or a moved tree).
// Nothing that is not a link made here is ever replaced. Returns "" or why it failed.
[[nodiscard]] std::string PrepareUserFolder(const std::filesystem::path& installed,
                                            const std::filesystem::path& folder);

// What the host records as its path in the registry layer: `executable` itself for a
// staged tree; the host in the prepared user folder for an installed tree.
struct [[nodiscard]] PlayerPathChoice {
    std::string executable;
    // Why the user folder could not be made (the installed path is recorded instead).
    std::string error;
};
[[nodiscard]] PlayerPathChoice ChoosePlayerPath(const std::filesystem::path& executable,
                                                const char* xdgDataHome, const char* home);

}  // namespace zelvaro::host
