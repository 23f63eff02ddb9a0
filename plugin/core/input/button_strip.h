#pragma once
// The control buttons are hit by window pixel, not by picking in 3D: the bottom 40
// pixels of the window hold five 30-pixel slots from the left edge.

#include <optional>

namespace zelvaro {

enum class StripButton { Previous = 0, Play, Pause, Stop, Next };
inline constexpr int kStripButtonCount = 5;
inline constexpr int kStripHeight = 40;
inline constexpr int kStripSlotWidth = 30;

// The button under window pixel (x, y) of a window `windowHeight` pixels high: y below
// the top of the strip, x in 0..30, 31..60, 61..90, 91..120 or 121..150.
[[nodiscard]] std::optional<StripButton> StripButtonAt(int x, int y, int windowHeight);

// The strip's area as a double click sees it: the bottom 40 pixels, at most 150 pixels
// from the left edge.
[[nodiscard]] bool InStripArea(int x, int y, int windowHeight);

}  // namespace zelvaro
