#pragma once
// Font sizes as the display window states them: a character height in pixels, or a size
// in points at 96 dots per inch (25 pixels is 19 points). Conversions round halves away
// from zero, so 19 points come back as 25 pixels and 20 points as 27.

namespace zelvaro::scene {

inline constexpr int kFontDotsPerInch = 96;

[[nodiscard]] int PointsToPixels(int points);
[[nodiscard]] int PixelsToPoints(int pixels);

}  // namespace zelvaro::scene
