#include "plugin/core/input/button_strip.h"

namespace zelvaro {

namespace {
constexpr int kStripWidth = kStripButtonCount * kStripSlotWidth;
}  // namespace

std::optional<StripButton> StripButtonAt(int x, int y, int windowHeight) {
    if (y <= windowHeight - kStripHeight || x < 0 || x > kStripWidth) {
        return std::nullopt;
    }
    // 0..30 is the first slot, then 31..60 and so on: the first one pixel wider.
    const int slot = x == 0 ? 0 : (x - 1) / kStripSlotWidth;
    return static_cast<StripButton>(slot);
}

bool InStripArea(int x, int y, int windowHeight) {
    return y > windowHeight - kStripHeight && x <= kStripWidth;
}

}  // namespace zelvaro
