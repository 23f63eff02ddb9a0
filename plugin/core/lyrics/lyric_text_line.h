#pragma once
// One lyric line and the time it is due.

#include <cstdint>
#include <string>

namespace zelvaro {

struct TLyricTextLine {
    // The line's text, without leading and trailing blanks and control characters.
    std::string Text;
    // Milliseconds from the start of the song; -1 when the line has no time.
    std::int32_t TimeMs = -1;

    friend bool operator==(const TLyricTextLine&, const TLyricTextLine&) = default;
};

}  // namespace zelvaro
