#pragma once
// Reading a screenshot of the whole screen the way a user looks at the display window:
// in the lyric area (the window as it is first placed, without its scroll bar, down to
// ten pixels above the separator) a highlighted yellow line with grey lines above and
// below it.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace zelvaro::testing {

// The display window's first place and size.
inline constexpr int kDisplayLeft = 205;
inline constexpr int kDisplayTop = 141;
inline constexpr int kDisplayWidth = 745;
inline constexpr int kDisplayHeight = 326;

inline bool YellowPixel(QRgb p) {
    return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 60;
}
inline bool GreyPixel(QRgb p) {
    return qRed(p) > 150 && std::abs(qRed(p) - qBlue(p)) < 16 && std::abs(qRed(p) - qGreen(p)) < 16;
}

// Checks the lyric area; true when a highlighted line stands between grey ones.
inline ::testing::AssertionResult HighlightedLineBetweenGreyLines(const QImage& image) {
    const int left = kDisplayLeft;
    const int right = kDisplayLeft + kDisplayWidth - 11;
    const int top = kDisplayTop;
    const int bottom = kDisplayTop + kDisplayHeight - 162 - 10;
    int yellowTop = -1;
    int yellowBottom = -1;
    int yellow = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (YellowPixel(image.pixel(x, y))) {
                ++yellow;
                yellowTop = yellowTop < 0 ? y : yellowTop;
                yellowBottom = y;
            }
        }
    }
    if (yellow <= 50) {
        return ::testing::AssertionFailure() << "no highlighted line in the lyric area";
    }
    const auto grey = [&](int from, int to) {
        int count = 0;
        for (int y = std::max(from, top); y < std::min(to, bottom); ++y) {
            for (int x = left; x < right; ++x) {
                count += GreyPixel(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    };
    const int above = grey(top, yellowTop);
    const int below = grey(yellowBottom + 1, bottom);
    if (above <= 30 || below <= 30) {
        return ::testing::AssertionFailure()
               << "grey pixels above the highlighted line: " << above << ", below it: " << below;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zelvaro::testing
