#include "plugin/core/editor/timing_lines.h"

#include <algorithm>
#include <filesystem>

#include "plugin/core/lyrics/lyrics_time.h"
#include "shared/platform/file_names.h"
#include "shared/text/text_codec.h"

namespace zelvaro {

void AlignTimingLines(std::vector<std::string>& timing, int lyricLines, int caretLine) {
    const int count = static_cast<int>(timing.size());
    lyricLines = std::max(lyricLines, 0);
    if (lyricLines > count) {
        const int added = lyricLines - count;
        // The new lines are caretLine - added + 1 .. caretLine; a caret that cannot be
        // the last of them puts them where they fit.
        const int first = std::clamp(caretLine - added + 1, 1, count + 1);
        std::string stamp = LyricsTimeToString(kEndStampMs);
        if (first <= count && !text::Trim(timing[static_cast<std::size_t>(first - 1)]).empty()) {
            stamp = timing[static_cast<std::size_t>(first - 1)];
        }
        timing.insert(timing.begin() + (first - 1), static_cast<std::size_t>(added), stamp);
    } else if (count > lyricLines) {
        const int removed = count - lyricLines;
        // The stamps after the caret's line go, or the last ones when too few follow.
        const int from = std::clamp(caretLine, 0, lyricLines);
        timing.erase(timing.begin() + from, timing.begin() + from + removed);
    }
}

std::string NudgeStamp(const std::string& stamp, std::int32_t deltaMs, const LogFunction& log) {
    const std::int64_t moved = std::int64_t{LyricsTimeFromString(stamp, log)} + deltaMs;
    return LyricsTimeToString(
        static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, INT32_MAX)));
}

int CurrentEditLine(const std::vector<std::string>& timing, std::int32_t positionMs,
                    const LogFunction& log) {
    int passed = 0;
    for (const std::string& stamp : timing) {
        if (LyricsTimeFromString(stamp, log) >= positionMs) {
            break;
        }
        ++passed;
    }
    return passed - 1;
}

std::int32_t SeekTarget(const std::string& stamp, std::int32_t songLengthMs,
                        const LogFunction& log) {
    const std::int32_t t = LyricsTimeFromString(stamp, log);
    return songLengthMs > 0 ? std::min(t, songLengthMs - 100) : t;
}

std::string EditorSavePath(const std::string& lyricFileName, const std::string& lyricsDir,
                           const std::string& songName) {
    if (!lyricFileName.empty()) {
        return lyricFileName;
    }
    return (std::filesystem::path(lyricsDir) / (songName + ".lrc")).string();
}

std::string WithLyricExtension(std::string path) {
    return WithDefaultExtension(std::move(path), ".lrc");
}

std::string LyricFileText(const std::vector<std::string>& timing,
                          const std::vector<std::string>& lyrics) {
    std::string text;
    for (std::size_t n = 0; n < timing.size(); ++n) {
        const std::string& stamp = timing[n];
        text += '[';
        if (stamp.size() > 1 && stamp[1] == ':') {
            text += '0';
        }
        text += stamp;
        text += ']';
        if (n < lyrics.size()) {
            // Text that starts with "[" ("[Chorus]") would read back as one more stamp
            // or a tag: a blank after the stamp ends the stamps, and reading trims it.
            if (lyrics[n].starts_with('[')) {
                text += ' ';
            }
            text += lyrics[n];
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace zelvaro
