#include "plugin/core/scene/font_size.h"

#include <cstdint>
#include <cstdlib>

namespace zelvaro::scene {

namespace {
// a x b / c rounded half away from zero, without overflow for int inputs.
int ScaleRounded(int a, int b, int c) {
    const std::int64_t n = static_cast<std::int64_t>(a) * b;
    const std::int64_t q = (std::llabs(n) * 2 + c) / (2 * c);
    return static_cast<int>(n < 0 ? -q : q);
}
}  // namespace

int PointsToPixels(int points) {
    return ScaleRounded(points, kFontDotsPerInch, 72);
}

int PixelsToPoints(int pixels) {
    return ScaleRounded(pixels, 72, kFontDotsPerInch);
}

}  // namespace zelvaro::scene
