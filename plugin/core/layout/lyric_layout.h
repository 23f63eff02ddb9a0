#pragma once
// The arithmetic of the lyric display: where each line stands for a scroll offset, the
// scroll bar's range for a number of lines, and the offset that follows the song
// (smoothly between two lines, and around blank lines over the pause they stand for).
// All values are window pixels; y grows downward.

#include <cstdint>
#include <vector>

#include "plugin/core/lyrics/lyric_text_line.h"

namespace zelvaro::layout {

// Nearest integer, a half going to the even neighbour (12.5 -> 12, 13.5 -> 14).
[[nodiscard]] std::int32_t RoundHalfEven(double value);

// The distance between two lines: the font size in points times 1.5.
[[nodiscard]] inline double LineHeight(int fontSize) {
    return fontSize * 1.5;
}

// The y of line `index` at scroll offset `offset`.
[[nodiscard]] double LineY(int index, double offset, int fontSize);

// A line is shown only below the top edge and ten pixels above the separator.
[[nodiscard]] inline bool LineVisible(double y, double separatorY) {
    return y > 2 && y < separatorY - 10;
}

// A vertical scroll bar as the display uses it: positions run from 0 to
// maximum - page + 1 (to maximum while the page is 0).
class ScrollBarState {
public:
    [[nodiscard]] int Maximum() const { return max_; }
    [[nodiscard]] int PageSize() const { return page_; }
    [[nodiscard]] int Position() const { return position_; }
    [[nodiscard]] int LargeChange() const { return largeChange_; }
    [[nodiscard]] int SmallChange() const { return smallChange_; }
    // The highest position the bar takes.
    [[nodiscard]] int PositionLimit() const;

    // A page larger than the maximum is ignored.
    void SetPageSize(int page);
    // The position and the page are kept within the new range.
    void SetMaximum(int max);
    // Clamped into the range; true when the position changed.
    bool SetPosition(int position);
    void SetSteps(int largeChange, int smallChange) {
        largeChange_ = largeChange;
        smallChange_ = smallChange;
    }

private:
    int max_ = 80;
    int page_ = 10;
    int position_ = 12;
    int largeChange_ = 1;
    int smallChange_ = 1;
};

// Page, maximum and steps for `lineCount` lines (BuildLines' steps 5 to 7).
void SetRangeForLines(ScrollBarState& bar, int fontSize, int lineCount);

// What the song-following offset depends on.
struct FollowInput {
    const std::vector<TLyricTextLine>* lines = nullptr;
    int currentIndex = -1;
    int fontSize = 0;
    double separatorY = 0;
    std::int32_t positionMs = 0;
    bool smooth = false;
};

// The unlimited scroll offset that keeps the current line in the middle of the area
// above the separator, moved on in proportion to the time towards the next line when
// scrolling smoothly.
[[nodiscard]] double FollowTarget(const FollowInput& in);

// The offset actually used: the target, but at most the bar's maximum - page + 1.
[[nodiscard]] double LimitOffset(double target, const ScrollBarState& bar);

// The display camera's scale: 488 over the view's width while the window is wider than
// high, else over the view's height.
[[nodiscard]] double CameraSceneScale(int windowWidth, int windowHeight, int viewWidth,
                                      int viewHeight);

}  // namespace zelvaro::layout
