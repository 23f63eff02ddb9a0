/*
 * Finds the lyrics directory from Settings.ini and writes lyrics there under the request's name.
 * LyricsDirectoryOf supplies the directory, and IsSafeLyricName rejects names that would leave it.
 * SaveLyricsFile turns the text into CR LF lines, encodes it and writes it atomically, reporting
 * the outcome in a SavedLyrics.
 */
#include "agent/core/search/save_lyrics.h"

#include "agent/core/search/text_lines.h"
#include "shared/platform/file_io.h"
#include "shared/profile/profile_document.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

// Appends "/" only to a non-empty string, so "lyrics" becomes "lyrics/" while "" stays "" and file
// names then resolve against the current folder.
std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') {
        dir.push_back('/');
    }
    return dir;
}

}  // namespace

std::string LyricsDirectoryOf(const std::filesystem::path& agentDirectory) {
    const std::string agentDir = WithSlash(agentDirectory.string());
    profile::ProfileDocument settings;
    // An unreadable Settings.ini gives the default, like a missing one.
    (void)settings.Load(agentDirectory / "Settings.ini");
    return WithSlash(settings.ReadString("Files", "LyricsDir", agentDir + "lyrics/"));
}

bool IsSafeLyricName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

SavedLyrics SaveLyricsFile(const std::filesystem::path& agentDirectory,
                           std::string_view requestName, std::string_view text,
                           std::string_view extension) {
    SavedLyrics saved;
    saved.LyricsDirectory = LyricsDirectoryOf(agentDirectory);
    // FileName is filled before the name check, so the caller has a caption even for a rejected
    // name.
    saved.FileName = saved.LyricsDirectory + std::string(requestName) + std::string(extension);
    if (!IsSafeLyricName(requestName)) {
        saved.Error = "the song name is no file name inside the lyrics directory";
        return saved;
    }
    const FileWriteResult written =
        WriteFileAtomically(saved.FileName, text::EncodeForFile(LinesWithCrLf(text)));
    saved.Saved = written.ok();
    saved.Error = written.error;
    return saved;
}

}  // namespace zelvaro
