#include "plugin/core/layout/lyric_layout.h"

#include <gtest/gtest.h>

namespace zelvaro::layout {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const struct {
        double in;
        int out;
    } cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},      {12.5, 12},    {13.5, 14},
                 {-0.5, 0}, {-1.5, -2}, {28.4999, 28}, {28.5001, 29}, {-7.6, -8}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    }
}

TEST(ScrollBarState, RangeForLines) {
    ScrollBarState bar;
    // Empty lyrics: page 0, maximum one line height.
    SetRangeForLines(bar, 19, 0);
    EXPECT_EQ(bar.PageSize(), 0);
    EXPECT_EQ(bar.Maximum(), RoundHalfEven(19 * 1.5));  // 28.5 -> 28
    EXPECT_EQ(bar.Maximum(), 28);
    EXPECT_EQ(bar.LargeChange(), RoundHalfEven(19 * 4.5));
    EXPECT_EQ(bar.SmallChange(), 28);

    // 20 lines of 20 points: a page larger than the old maximum is ignored, the
    // maximum then grows to 21 lines.
    SetRangeForLines(bar, 20, 20);
    EXPECT_EQ(bar.Maximum(), 630);
    EXPECT_EQ(bar.PageSize(), 0);
    SetRangeForLines(bar, 20, 20);
    EXPECT_EQ(bar.PageSize(), 600);
    EXPECT_EQ(bar.PositionLimit(), 31);
}

TEST(ScrollBarState, PositionsStayWithinTheRange) {
    ScrollBarState bar;  // 0..80, page 10, position 12 as created
    EXPECT_EQ(bar.Position(), 12);
    EXPECT_EQ(bar.PositionLimit(), 71);
    EXPECT_TRUE(bar.SetPosition(500));
    EXPECT_EQ(bar.Position(), 71);
    EXPECT_FALSE(bar.SetPosition(71));
    EXPECT_TRUE(bar.SetPosition(-40));
    EXPECT_EQ(bar.Position(), 0);
    bar.SetMaximum(20);
    EXPECT_EQ(bar.PositionLimit(), 11);
    bar.SetPageSize(0);
    EXPECT_EQ(bar.PositionLimit(), 20);
}

TEST(LineY, PlacesLinesByOffset) {
    EXPECT_DOUBLE_EQ(LineY(0, 0, 19), 5);
    EXPECT_DOUBLE_EQ(LineY(3, 0, 20), 95);
    EXPECT_DOUBLE_EQ(LineY(10, 165, 20), 140);
    EXPECT_DOUBLE_EQ(LineY(1, 12.25, 20), 22.75);
}

TEST(LineVisible, BetweenTopAndTenAboveTheSeparator) {
    EXPECT_FALSE(LineVisible(2, 300));
    EXPECT_TRUE(LineVisible(2.01, 300));
    EXPECT_TRUE(LineVisible(289.9, 300));
    EXPECT_FALSE(LineVisible(290, 300));
}

std::vector<TLyricTextLine> EvenLines(int count) {
    std::vector<TLyricTextLine> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back({"line " + std::to_string(i), i * 10000});
    }
    return lines;
}

TEST(FollowTarget, SmoothBetweenTwoLines) {
    const auto lines = EvenLines(30);
    FollowInput in{&lines, 10, 20, 300, 105000, true};
    EXPECT_DOUBLE_EQ(FollowTarget(in), 165);  // 30 x 10 - 150 + 15
    EXPECT_DOUBLE_EQ(LineY(10, FollowTarget(in), 20), 140);

    in.smooth = false;
    EXPECT_DOUBLE_EQ(FollowTarget(in), 150);
    // Before the first stamp the list shows from the top.
    in.currentIndex = -1;
    EXPECT_LT(FollowTarget(in), 0);
    // The last line does not move on.
    in = {&lines, 29, 20, 300, 400000, true};
    EXPECT_DOUBLE_EQ(FollowTarget(in), 30 * 29 - 150);
}

TEST(FollowTarget, BlankLineSpreadsTheMotionOverThePause) {
    const std::vector<TLyricTextLine> lines = {{"first", 10000}, {"  ", 14000}, {"third", 20000}};
    const auto offset = [&lines](int current, std::int32_t ms) {
        return FollowTarget({&lines, current, 20, 300, ms, true}) + 150;
    };
    // The first line moves from 10 000 to the middle of the pause, 15 000.
    EXPECT_DOUBLE_EQ(offset(0, 12000), 12);
    EXPECT_DOUBLE_EQ(offset(0, 14000), 24);
    // The blank line counts from the same middle: 24 on either side of the change.
    EXPECT_DOUBLE_EQ(offset(1, 14000), 24);
    EXPECT_DOUBLE_EQ(offset(1, 16000), 30 + 6);
}

TEST(LimitOffset, StopsAtTheEndOfTheList) {
    ScrollBarState bar;
    bar.SetMaximum(630);
    bar.SetPageSize(300);
    EXPECT_DOUBLE_EQ(LimitOffset(165, bar), 165);
    EXPECT_DOUBLE_EQ(LimitOffset(900.5, bar), 331);
}

TEST(CameraSceneScale, ByWidthWhenWiderElseByHeight) {
    EXPECT_DOUBLE_EQ(CameraSceneScale(745, 326, 734, 326), 488.0 / 734);
    EXPECT_DOUBLE_EQ(CameraSceneScale(300, 500, 289, 500), 488.0 / 500);
    EXPECT_DOUBLE_EQ(CameraSceneScale(400, 400, 389, 400), 488.0 / 400);
}

}  // namespace
}  // namespace zelvaro::layout
