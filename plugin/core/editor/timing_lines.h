#pragma once
// The timing editor's rules as plain text: keeping the timing column as long as the
// lyric column, nudging stamps, the current line at a play position, where Ok saves,
// and the lines of the saved lyric file. The editor window holds the two columns as
// text editors and calls these with their lines.

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/core/log/plugin_log.h"

namespace zelvaro {

// The stamp given to lines added at the end: 15:00.00.
inline constexpr std::int32_t kEndStampMs = 900000;

// After a change of the lyric column (now `lyricLines` long, its caret on line
// `caretLine`, counted from 1), makes the timing column as long again. Added lines take
// the stamp of the line that follows them (15:00.00 at the end); removed lines take the
// stamps after the caret's line with them. A caret that leaves no room for the rule
// (the whole text replaced, say) still ends with equal lengths, and no line outside the
// column is ever addressed.
void AlignTimingLines(std::vector<std::string>& timing, int lyricLines, int caretLine);

// A stamp moved by `deltaMs`, never below 0.
[[nodiscard]] std::string NudgeStamp(const std::string& stamp, std::int32_t deltaMs,
                                     const LogFunction& log);

// The line current at `positionMs`: the last one stamped strictly before it, found by
// walking from the top to the first stamp not before it; -1 before the first stamp.
[[nodiscard]] int CurrentEditLine(const std::vector<std::string>& timing, std::int32_t positionMs,
                                  const LogFunction& log);

// Where a double click (or Ctrl+Enter) seeks: the stamp, but no later than 100 ms before
// the song's end when its length is known (above 0).
[[nodiscard]] std::int32_t SeekTarget(const std::string& stamp, std::int32_t songLengthMs,
                                      const LogFunction& log);

// The file Ok writes: the lyric file the lyrics came from, else the song's name with
// ".lrc" in the lyrics folder. `songName` is the lyrics' name, already cleaned for use
// as a file name; it is not cleaned again (cleaning twice can change a name, and the
// lookup would then not find the file).
// A name chosen in the Save As dialog with ".lrc" added when it has no extension of its
// own. A part after the last dot that holds a blank is no extension ("R.E.M. - Song").
[[nodiscard]] std::string WithLyricExtension(std::string path);

[[nodiscard]] std::string EditorSavePath(const std::string& lyricFileName,
                                         const std::string& lyricsDir, const std::string& songName);

// The saved file's text: "[mm:ss.xx]text" per line (two-digit minutes at least), every
// line ending in CR LF; a lyric column shorter than the timing column gives empty texts.
[[nodiscard]] std::string LyricFileText(const std::vector<std::string>& timing,
                                        const std::vector<std::string>& lyrics);

}  // namespace zelvaro
