/*
 * Turns fractional anchors and sizes into whole-pixel rectangles for head-up-display texts: the
 * size is snapped first, and then the corner that the alignment and layout derive from it.
 */
#include "plugin/core/scene/hud_layout.h"

#include <algorithm>
#include <cmath>

namespace zelvaro::scene {

int SnapToPixel(double v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    // Clamping to 2^29 leaves room to add a width or height of the same size without passing the
    // int limit.
    constexpr double kLimit = 1 << 29;  // far outside any viewer, still safe to add sizes
    return static_cast<int>(std::floor(std::clamp(v, -kLimit, kLimit) + 0.5));
}

PixelRect HudTextRect(double x, double y, double width, double height, HudAlignment alignment,
                      HudLayout layout) {
    // The size is snapped before the anchor is shifted, so centring uses the drawn width; width 25
    // centred at 100 gives left 87.5, snapped to 88.
    const int w = std::isfinite(width) ? SnapToPixel(std::max(width, 0.0)) : 0;
    const int h = std::isfinite(height) ? SnapToPixel(std::max(height, 0.0)) : 0;
    double left = x;
    if (alignment == HudAlignment::Center) {
        left = x - w / 2.0;
    } else if (alignment == HudAlignment::Right) {
        left = x - w;
    }
    double top = y;
    if (layout == HudLayout::Center) {
        top = y - h / 2.0;
    } else if (layout == HudLayout::Bottom) {
        top = y - h;
    }
    return {SnapToPixel(left), SnapToPixel(top), w, h};
}

}  // namespace zelvaro::scene
