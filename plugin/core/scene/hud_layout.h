#pragma once
// Where a head-up-display text is drawn: its anchor is a viewer pixel (x right, y down
// from the top-left corner); the horizontal alignment says whether the anchor is the
// text block's left edge, centre or right edge, the vertical layout whether it is its
// top, middle or bottom. Rectangles snap to whole pixels so the text stays crisp and
// picking agrees exactly with what is drawn.

namespace zelvaro::scene {

enum class HudAlignment { Left, Center, Right };
enum class HudLayout { Top, Center, Bottom };

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] int Right() const { return left + width; }
    [[nodiscard]] int Bottom() const { return top + height; }
    [[nodiscard]] bool IsEmpty() const { return width <= 0 || height <= 0; }
    // Whether the pixel at (x, y) lies inside (right and bottom edges excluded).
    [[nodiscard]] bool Contains(double x, double y) const {
        return !IsEmpty() && x >= left && x < Right() && y >= top && y < Bottom();
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Rounds to the nearest whole pixel, halves upward, and keeps the result in int range.
[[nodiscard]] int SnapToPixel(double v);

// The block of `width` x `height` pixels anchored at (x, y).
[[nodiscard]] PixelRect HudTextRect(double x, double y, double width, double height,
                                    HudAlignment alignment, HudLayout layout);

}  // namespace zelvaro::scene
