#pragma once
// LoadForCurrentSong: where the lyrics of the playing song come from, in a fixed
// order: a ".lrc" file in the lyrics folder, a ".txt" file there, the song's ID3v2
// lyrics frame, its Lyrics3 tag (tags only for ".mp3" songs).

#include <string>

namespace zelvaro {

class TTextLyrics;
class TMp3Tag;
class TLyricFileIndex;

// The switches of the lookup, as the settings hold them.
struct LyricsLookupOptions {
    std::string LyricsDir;
    bool IncludeSubDirecoriesInSearch = true;
    bool SearchID3v2 = true;
    bool SearchLyrics3 = true;
    bool ExcludeTextInBrackets = true;
};

enum class LyricsSource { None, File, Id3v2, Lyrics3 };

// Loads the lyrics of the song (file name and player title) into `lyrics`; true when
// some were found. `lyrics.SongName` is the song's cleaned name in any case. On false
// the lines are empty and HasTimestamps keeps its value. An unreadable lyric file
// throws LyricFileError, as TTextLyrics::LoadLyricFile does.
bool LoadForCurrentSong(TTextLyrics& lyrics, TMp3Tag& tags, TLyricFileIndex& index,
                        const LyricsLookupOptions& options, const std::string& songFileName,
                        const std::string& songTitle, LyricsSource* source = nullptr);

}  // namespace zelvaro
