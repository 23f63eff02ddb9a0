#pragma once
// FindLyricFiles: where the lyric file of a song lies in the lyrics folder.

#include <filesystem>
#include <string_view>
#include <vector>

namespace zelvaro {

class LyricFileIndex;

// The lyric files of the song named `songName`: the files
// named songName + ".lrc" in the lyrics folder (and its subfolders when
// includeSubfolders is set), or, when there are none, those named songName + ".txt";
// names compared without regard to case and in the search order of LyricFileIndex, so
// the first path is the file to load. The name is matched literally: ";", "*" and "?"
// are characters like any other. Empty when nothing matches or the folder cannot be
// read. `songName` is GetSongName's result as it stands, the very name the agent saves
// lyrics under; it is not cleaned a second time.
[[nodiscard]] std::vector<std::filesystem::path> FindLyricFiles(
    LyricFileIndex& index, const std::filesystem::path& lyricsDir, std::string_view songName,
    bool includeSubfolders);

}  // namespace zelvaro
