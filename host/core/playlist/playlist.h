#pragma once
// The player's list of songs: files named on the command line and the entries of
// .m3u/.m3u8 playlists, turned into absolute paths before anything plays.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelvaro::host {

struct PlaylistBuild {
    std::vector<std::string> paths;   // absolute UTF-8 paths, in play order
    std::vector<std::string> errors;  // one line each, for entries that were left out
};

// True for names ending in .m3u or .m3u8 (any letter case).
[[nodiscard]] bool IsPlaylistFile(std::string_view name);

// The entries of a playlist's text, in order: blank lines and lines starting with '#'
// (comments and #EXTINF) are skipped, blanks around an entry are removed.
[[nodiscard]] std::vector<std::string> ParseM3uEntries(std::string_view text);

// An entry as a local path: "file://" addresses are decoded, other addresses
// ("http://...") and names holding a zero byte give an empty result; relative paths
// are taken relative to `base`.
[[nodiscard]] std::string ResolveEntry(std::string_view entry, const std::filesystem::path& base);

// Expands command-line arguments (files and playlists) relative to `cwd`. Entries
// naming no existing regular file are left out with an error line each; playlists
// inside playlists are expanded too, up to a small depth, except one inside itself
// (directly or through others); at most 200,000 entries are looked at.
[[nodiscard]] PlaylistBuild BuildPlaylist(const std::vector<std::string>& args,
                                          const std::filesystem::path& cwd);

}  // namespace zelvaro::host
