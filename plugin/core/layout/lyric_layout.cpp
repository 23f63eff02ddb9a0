/*
 * Computes where lyric lines sit and how far the display scrolls: SetRangeForLines sizes a
 * ScrollBarState from font size and line count, FollowTarget gives the offset that tracks
 * playback, LimitOffset caps it by the bar's range, and LineY places each line at that offset.
 */
#include "plugin/core/layout/lyric_layout.h"

#include <algorithm>
#include <cmath>

#include "shared/text/text_codec.h"

namespace zelvaro::layout {

std::int32_t RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    double result = floor;
    // Rounds up past a half, and at exactly a half only from an odd floor: 13.5 has floor 13,
    // which is odd, so 14; 12.5 stays 12.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        result = floor + 1;
    }
    return static_cast<std::int32_t>(result);
}

double LineY(int index, double offset, int fontSize) {
    return (5 - offset) + fontSize * index * 1.5;
}

int ScrollBarState::PositionLimit() const {
    // With max 80 and page 10 the limit is 71; a page of 0 allows the whole maximum, and the outer
    // max keeps the limit at 0 or more.
    return std::max(0, page_ > 0 ? max_ - page_ + 1 : max_);
}

void ScrollBarState::SetPageSize(int page) {
    if (page < 0 || page > max_) {
        return;
    }
    page_ = page;
    position_ = std::clamp(position_, 0, PositionLimit());
}

void ScrollBarState::SetMaximum(int max) {
    max_ = std::max(0, max);
    page_ = std::min(page_, max_);
    position_ = std::clamp(position_, 0, PositionLimit());
}

bool ScrollBarState::SetPosition(int position) {
    const int clamped = std::clamp(position, 0, PositionLimit());
    if (clamped == position_) {
        return false;
    }
    position_ = clamped;
    return true;
}

void SetRangeForLines(ScrollBarState& bar, int fontSize, int lineCount) {
    // Font 10 and 4 lines give page 60, a maximum of 75 (one line more than the page) and large
    // and small steps of 45 and 15.
    bar.SetPageSize(RoundHalfEven(fontSize * lineCount * 1.5));
    bar.SetMaximum(std::max(bar.PageSize(), RoundHalfEven(fontSize * (lineCount + 1) * 1.5)));
    bar.SetSteps(RoundHalfEven(fontSize * 3 * 1.5), RoundHalfEven(fontSize * 1.5));
}

namespace {

bool IsBlank(const TLyricTextLine& line) {
    return text::Trim(line.Text).empty();
}

}  // namespace

double FollowTarget(const FollowInput& in) {
    const double lineHeight = LineHeight(in.fontSize);
    const int c = in.currentIndex;
    // Puts the current line at half the separator's height: index 3, font 10 and separatorY 200
    // give 45 - 100 = -55.
    double target = lineHeight * c - in.separatorY / 2;
    if (!in.smooth || in.lines == nullptr) {
        return target;
    }
    const auto& lines = *in.lines;
    const int n = static_cast<int>(lines.size());
    if (c < 0 || c >= n - 1) {
        return target;
    }
    double from = lines[c].TimeMs;
    double to = lines[c + 1].TimeMs;
    if (c < n - 2 && IsBlank(lines[c + 1])) {
        // The line before a pause moves on until the middle of the pause.
        to = from + RoundHalfEven((lines[c + 2].TimeMs - from) / 2);
    } else if (c > 0 && IsBlank(lines[c])) {
        // A blank line's motion starts at that same middle.
        from = lines[c - 1].TimeMs +
               RoundHalfEven((static_cast<double>(lines[c + 1].TimeMs) - lines[c - 1].TimeMs) / 2);
    }
    if (from < to) {
        // Moves one line height in proportion to the elapsed time: from 1000 to 3000 ms, at 2000
        // ms this adds half of 15.
        target += lineHeight * (in.positionMs - from) / (to - from);
    }
    return target;
}

double LimitOffset(double target, const ScrollBarState& bar) {
    const double limit = static_cast<double>(bar.Maximum()) - bar.PageSize() + 1;
    return std::min(target, limit);
}

double CameraSceneScale(int windowWidth, int windowHeight, int viewWidth, int viewHeight) {
    const int side = windowWidth > windowHeight ? viewWidth : viewHeight;
    return side > 0 ? 488.0 / side : 1.0;
}

}  // namespace zelvaro::layout
