#pragma once
// The parts of a rendered text that hold ink. A text texture is mostly blank (between
// glyphs, above and below them); drawing only the inked parts cuts the pixels a software
// renderer has to shade by about half.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvaro::scene {

// A rectangle of the image in pixels; right and bottom exclusive.
struct InkSpan {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const InkSpan&, const InkSpan&) = default;
};

// Runs of columns with any non-zero alpha, each trimmed to the rows its ink covers; runs
// separated by fewer than `mergeGap` blank columns merge. Every inked pixel lies in
// exactly one span. `alpha` has `height` rows of `stride` bytes, `width` used.
[[nodiscard]] std::vector<InkSpan> FindInkSpans(const std::uint8_t* alpha, int width, int height,
                                                std::size_t stride, int mergeGap = 3);

}  // namespace zelvaro::scene
