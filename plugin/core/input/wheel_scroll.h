#pragma once
// Where one turn of the mouse wheel (no key or button held) moves the lyrics: 20 pixels
// down, but not past the last page, or 20 pixels up (the bar keeps it at 0 or more).

#include <algorithm>

#include "plugin/core/layout/lyric_layout.h"

namespace zelvaro {

inline constexpr int kWheelScrollPixels = 20;

[[nodiscard]] inline int WheelScrollPosition(const layout::ScrollBarState& bar, bool down) {
    return down ? std::min(bar.Position() + kWheelScrollPixels, bar.Maximum() - bar.PageSize() + 1)
                : bar.Position() - kWheelScrollPixels;
}

}  // namespace zelvaro
