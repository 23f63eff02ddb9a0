#pragma once
// The lyrics of the song that is playing: lines in display order, each due at a time
// in milliseconds, parsed from the lyric text format (".lrc" / ".txt" files, tag
// lyrics, the display's placeholder and the timing editor's text).
//
// Lines are kept in a vector beside the running maximum of their times, so that both
// the insertion place of a new line and the current line at a playback position are
// found by binary search, with exactly the results of walking the lines one by one
// (linear_line_search.h holds that walk).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/core/lyrics/lyric_text_line.h"
#include "shared/text/legacy_charset.h"

namespace zelvaro {

// The most of a lyric file that is read. Real lyric files are a few KiB; a larger
// file is read up to this size and cut at its last whole line.
inline constexpr std::size_t kMaxLyricFileBytes = 4 * 1024 * 1024;
// The most text the lines of one lyric text hold together. A line with several time
// stamps is kept once per stamp, so a small text with thousands of stamps before a
// long line would otherwise grow without bound.
inline constexpr std::size_t kMaxLyricTextBytes = 4 * kMaxLyricFileBytes;

enum class LyricFileStatus {
    Loaded,      // the whole file was read
    Cut,         // the file is larger than kMaxLyricFileBytes, or its lines hold more than
                 // kMaxLyricTextBytes: its first lines were read
    NotFound,    // no file at the path (it vanished after the search)
    Unreadable,  // there, but not a file that can be read
};

struct [[nodiscard]] LyricFileResult {
    LyricFileStatus status = LyricFileStatus::Loaded;
    // For the log: why the file could not be read, or where it was cut; empty when it
    // was read whole.
    std::string message;
    // The charset the file was read in ("UTF-8", "windows-1252", "GB18030"...); empty
    // when it could not be read.
    std::string charset;

    // True when the lines hold the file's lyrics (all of them, or the first ones).
    [[nodiscard]] bool loaded() const {
        return status == LyricFileStatus::Loaded || status == LyricFileStatus::Cut;
    }
};

class TTextLyrics {
public:
    static constexpr std::int32_t kNoTime = -1;
    // The time an untimed last line is given: 15 minutes.
    static constexpr std::int32_t kUntimedLastLineMs = 900'000;

    // Full path of the lyric file the lookup loaded; empty for tag lyrics or none.
    std::string LyricFileName;
    // "Artist - Title" of the current song, as the lookup names it.
    std::string SongName;
    // Path of the current song file as the player reports it.
    std::string SongFileName;
    // True when the lines are to be shown in time with the song. Set by
    // FillMissingTimes; the display clears it after loading its placeholder.
    bool HasTimestamps = false;

    // How lyric files that are neither UTF-16 with a mark nor UTF-8 are read: "auto"
    // (the non-Latin code page they are confidently in, else Windows-1252) or a
    // charset name that such files are always read in. The display sets it from the
    // settings before it loads lyrics.
    std::string LegacyCharset{text::kAutoLegacyCharset};

    [[nodiscard]] const std::vector<TLyricTextLine>& Lines() const { return lines_; }

    // The [offset:N] of the loaded text, in ms, already applied to every stamped line
    // (positive: the lines come that much earlier, down to 0 at most); 0 when the text
    // had none.
    [[nodiscard]] std::int32_t FileOffsetMs() const { return fileOffsetMs_; }

    // Empties Lines and the file offset; everything else keeps its value.
    void ClearLines();

    // Replaces Lines with the lines of a lyric text (lines separated by CR LF, CR or
    // LF; a NUL ends the text) and sets HasTimestamps. A text that yields no line
    // leaves Lines empty and HasTimestamps false. Header tags ([ar:...], [ti:...],
    // [offset:...]...) give no line; an [offset:N] moves every stamped line N ms
    // earlier (later for a negative N), no line below 0. False when the lines would
    // hold more than kMaxLyricTextBytes of text: only the earliest ones were kept.
    bool LoadFromText(std::string_view text);

    // Clears Lines, reads the file (UTF-16 with a mark, UTF-8, else as LegacyCharset
    // says), splits it at CR LF, CR, LF, VT, FF, U+2028 and U+2029 and loads the lines
    // joined with CR LF. At most kMaxLyricFileBytes are read. A file that cannot be
    // read leaves Lines empty and HasTimestamps as it was.
    LyricFileResult LoadLyricFile(const std::string& path);

    // Adds a line with its text trimmed. A line without time (-1) goes to the end;
    // any other goes before the first line whose time is greater, so lines with equal
    // times keep the order in which they were added.
    void AddLine(std::string_view text, std::int32_t timeMs);

    // Gives untimed lines a time (the last line 15 minutes, every other line but the
    // first the time of the line after it) and sets HasTimestamps: false when every
    // line after the first was untimed, or when there are no lines.
    void FillMissingTimes();

    // The index of the line that is current at a playback position: the line before
    // the first line due at or after the position, or the last line when none is; -1
    // when no line is current yet.
    [[nodiscard]] int CurrentLineIndex(std::int32_t positionMs) const;

    // The current line when the lyrics are shown delayMs later than their stamps (the
    // song's sync offset from LyricOffsets; negative shows them earlier): the line
    // current at positionMs - delayMs.
    [[nodiscard]] int CurrentLineIndex(std::int32_t positionMs, std::int32_t delayMs) const;

private:
    void RebuildRunningMax();

    std::vector<TLyricTextLine> lines_;
    // runningMax_[i] is the greatest TimeMs of lines_[0..i]; it never decreases, so it
    // can be searched even where the times themselves are not in order.
    std::vector<std::int32_t> runningMax_;
    std::int32_t fileOffsetMs_ = 0;
};

}  // namespace zelvaro
