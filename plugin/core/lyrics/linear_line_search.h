#pragma once
// The plain walks over a list of lyric lines that TTextLyrics answers by binary
// search. They define the results; tests and benchmarks compare against them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/core/lyrics/lyric_text_line.h"

namespace zelvaro {

// Walks from the first line to the first one due at or after the position; the line
// before it is current. When no line qualifies, the last line is.
inline int LinearCurrentLineIndex(const std::vector<TLyricTextLine>& lines,
                                  std::int32_t positionMs) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].TimeMs >= positionMs) {
            return static_cast<int>(i) - 1;
        }
    }
    return static_cast<int>(lines.size()) - 1;
}

// Where a new line with this time goes: the end for an untimed line (-1), else before
// the first line whose time is greater (comparing with every line, untimed ones too).
inline std::size_t LinearInsertPosition(const std::vector<TLyricTextLine>& lines,
                                        std::int32_t timeMs) {
    if (timeMs == -1) {
        return lines.size();
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].TimeMs > timeMs) {
            return i;
        }
    }
    return lines.size();
}

}  // namespace zelvaro
