#pragma once
// The song name "Artist - Title": taken from the song file's tags or the player's
// title and made fit for a file name. It names the song's lyric file, is what the
// agent is asked to search for and what it saves the lyrics as.

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvaro {

class TMp3Tag;

// Makes a name fit for a file name, in this order: "_" and then "%20" become blanks;
// ? * / \ : | < > and double quotes go; a trailing ".mp3" (any case) is cut once;
// with excludeTextInBrackets, every "(...)" goes (the text around it joined as it
// is); leading and trailing blanks and control characters go.
[[nodiscard]] std::string CleanSongName(std::string_view name, bool excludeTextInBrackets);

// The cleaned name of a song: from its ID3v2 tag (lead artist " - " title, or the title
// alone), else its ID3v1 tag (artist " - " title, or the title alone), else the
// player's title. Never fails: a song that is no file (a stream) or whose tags cannot
// be read is named by the player's title.
[[nodiscard]] std::string GetSongName(const TMp3Tag& tags, const std::filesystem::path& songFile,
                                      std::string_view playerTitle, bool excludeTextInBrackets);

}  // namespace zelvaro
