#pragma once
// LoadForCurrentSong: where the lyrics of the playing song come from, in a fixed
// order: a ".lrc" file in the lyrics folder, a ".txt" file there, the song's ID3v2
// lyrics frame, its Lyrics3 tag (tags only for ".mp3" songs).

#include <string>

namespace zelvaro {

class TTextLyrics;
class TMp3Tag;
class LyricFileIndex;

// The switches of the lookup, as the settings hold them.
struct LyricsLookupOptions {
    std::string LyricsDir;
    bool IncludeSubDirectoriesInSearch = true;
    bool SearchID3v2 = true;
    bool SearchLyrics3 = true;
    bool ExcludeTextInBrackets = true;
};

enum class LyricsSource { None, File, Id3v2, Lyrics3 };

enum class LyricsLookupStatus {
    Found,           // lyrics found and loaded
    NotFound,        // no lyric file, and no tag lyrics where tags were asked
    FileUnreadable,  // a lyric file was found but could not be read
};

struct [[nodiscard]] LyricsLookupResult {
    LyricsLookupStatus status = LyricsLookupStatus::NotFound;
    LyricsSource source = LyricsSource::None;
    // For the log: why the found lyric file could not be read, or that only its first
    // lines were read (status Found); empty otherwise.
    std::string message;

    [[nodiscard]] bool found() const { return status == LyricsLookupStatus::Found; }
};

// Loads the lyrics of the song (file name and player title) into `lyrics`.
// `lyrics.SongName` is the song's cleaned name in any case, and LyricFileName the
// lyric file that was found, also when it could not be read. Unless lyrics were found
// the lines are empty and HasTimestamps keeps its value. A found lyric file that
// cannot be read ends the lookup: the song's tags are not asked, and the caller must
// not take it for a song without lyrics (a web search would replace the user's file).
LyricsLookupResult LoadForCurrentSong(TTextLyrics& lyrics, TMp3Tag& tags, LyricFileIndex& index,
                                      const LyricsLookupOptions& options,
                                      const std::string& songFileName,
                                      const std::string& songTitle);

}  // namespace zelvaro
