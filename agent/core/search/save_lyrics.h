#pragma once
// Saving found lyrics as a lyric file: the lyrics directory from the agent folder's
// Settings.ini ([Files] LyricsDir, default the folder "lyrics" beside the agent), the
// request's song name + ".lrc" (".txt" for plain lyrics from LRCLIB), each line ended by CR LF,
// written through the text layer. The plug-in's lookup finds the file under the same name.

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvaro {

struct SavedLyrics {
    std::string LyricsDirectory;  // with a trailing "/"
    std::string FileName;         // LyricsDirectory + name + extension: also the window caption
    bool Saved = false;
    std::string Error;  // why it was not saved
};

// The lyrics directory as Settings.ini in `agentDirectory` names it, always ending in
// "/" (an empty value stays empty: the file then lands in the current folder).
[[nodiscard]] std::string LyricsDirectoryOf(const std::filesystem::path& agentDirectory);

// Whether a song name stays inside the lyrics directory as a file name: not empty,
// no "/" or NUL, not "." or "..".
[[nodiscard]] bool IsSafeLyricName(std::string_view name);

// Writes `text` (the editor's lines) to the lyrics directory as `requestName` +
// `extension`, replacing a file of that name atomically. The directory is not created.
// A name that would leave the directory is not written.
[[nodiscard]] SavedLyrics SaveLyricsFile(const std::filesystem::path& agentDirectory,
                                         std::string_view requestName, std::string_view text,
                                         std::string_view extension = ".lrc");

}  // namespace zelvaro
