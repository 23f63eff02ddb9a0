/*
 * Scans an alpha image once to record, per column, its first inked row and the row just past its
 * last. It then walks the columns left to right, either growing the last span or starting a new
 * one.
 */
#include "plugin/core/scene/ink_spans.h"

#include <algorithm>

namespace zelvaro::scene {

std::vector<InkSpan> FindInkSpans(const std::uint8_t* alpha, int width, int height,
                                  std::size_t stride, int mergeGap) {
    std::vector<InkSpan> spans;
    if (!alpha || width <= 0 || height <= 0) {
        return spans;
    }
    // Each column's top starts at height and its bottom at 0, so a column without ink keeps top >=
    // bottom and is skipped.
    std::vector<int> top(static_cast<std::size_t>(width), height);
    std::vector<int> bottom(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = alpha + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0) {
                top[x] = std::min(top[x], y);
                bottom[x] = y + 1;
            }
        }
    }
    for (int x = 0; x < width; ++x) {
        if (top[x] >= bottom[x]) {
            continue;
        }
        // right is one past the span's last column, so x - right counts the blank columns between;
        // with mergeGap 3, ink at columns 4 and 7 (two blanks) merges.
        if (!spans.empty() && x - spans.back().right < mergeGap) {
            InkSpan& s = spans.back();
            s.right = x + 1;
            s.top = std::min(s.top, top[x]);
            s.bottom = std::max(s.bottom, bottom[x]);
        } else {
            spans.push_back({x, top[x], x + 1, bottom[x]});
        }
    }
    return spans;
}

}  // namespace zelvaro::scene
