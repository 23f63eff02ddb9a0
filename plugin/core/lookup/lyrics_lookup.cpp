/*
 * Fills a lyrics object for the playing song. It resets the object and names the song, then takes
 * the first lyric file the index finds. Otherwise, for ".mp3" songs, it reads lyrics from the
 * ID3v2 frame and then the Lyrics3 tag, as the options allow. The result tells what was found and
 * where it came from.
 */
#include "plugin/core/lookup/lyrics_lookup.h"

#include "plugin/core/lookup/lyric_file_search.h"
#include "plugin/core/lookup/song_name.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "plugin/core/tags/mp3_tag.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

// Only the extension of the part after the last "/" counts: "a.mp3/song" is not an mp3,
// "x/Song.MP3" is.
bool IsMp3(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    const std::string_view last =
        std::string_view(fileName).substr(slash == std::string::npos ? 0 : slash + 1);
    const auto dot = last.find_last_of('.');
    return dot != std::string_view::npos && text::AsciiLower(last.substr(dot)) == ".mp3";
}

}  // namespace

LyricsLookupResult LoadForCurrentSong(TTextLyrics& lyrics, TMp3Tag& tags, LyricFileIndex& index,
                                      const LyricsLookupOptions& options,
                                      const std::string& songFileName,
                                      const std::string& songTitle) {
    // Resetting first means an early return leaves no lines or file name from the previous song.
    lyrics.ClearLines();
    lyrics.SongName = GetSongName(tags, songFileName, songTitle, options.ExcludeTextInBrackets);
    lyrics.LyricFileName.clear();
    lyrics.SongFileName = songFileName;

    const auto files = FindLyricFiles(index, options.LyricsDir, lyrics.SongName,
                                      options.IncludeSubDirectoriesInSearch);
    if (!files.empty()) {
        lyrics.LyricFileName = files.front().string();
        LyricFileResult file = lyrics.LoadLyricFile(lyrics.LyricFileName);
        if (!file.loaded()) {
            return {LyricsLookupStatus::FileUnreadable, LyricsSource::None,
                    std::move(file.message)};
        }
        return {LyricsLookupStatus::Found, LyricsSource::File, std::move(file.message)};
    }
    if (!IsMp3(songFileName)) {
        return {};
    }
    std::string text;
    LyricsSource from = LyricsSource::None;
    // The variable from is used only with non-empty text, so it names the tag reader whose text
    // was kept.
    if (options.SearchID3v2) {
        text = tags.ReadId3v2Lyrics(songFileName);
        from = LyricsSource::Id3v2;
    }
    if (text.empty() && options.SearchLyrics3) {
        text = tags.ReadLyrics3Lyrics(songFileName);
        from = LyricsSource::Lyrics3;
    }
    if (text.empty()) {
        return {};
    }
    lyrics.LoadFromText(text);
    return {LyricsLookupStatus::Found, from, {}};
}

}  // namespace zelvaro
