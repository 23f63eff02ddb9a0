// The display's input arithmetic: which ring button a window pixel hits, mouse strokes
// as text and what they ask for, and where the wheel scrolls the lyrics.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/core/input/button_strip.h"
#include "plugin/core/input/mouse_gesture.h"
#include "plugin/core/input/wheel_scroll.h"

namespace zelvaro {
namespace {

TEST(ButtonStripTest, SlotsByWindowPixel) {
    constexpr int kHeight = 326;
    const struct {
        int x, y;
        std::optional<StripButton> button;
    } cases[] = {
        {0, 300, StripButton::Previous},
        {30, 300, StripButton::Previous},
        {31, 300, StripButton::Play},
        {45, 300, StripButton::Play},
        {60, 325, StripButton::Play},
        {61, 300, StripButton::Pause},
        {91, 300, StripButton::Stop},
        {120, 300, StripButton::Stop},
        {121, 300, StripButton::Next},
        {150, 300, StripButton::Next},
        {151, 300, std::nullopt},
        {45, kHeight - 40, std::nullopt},  // the strip's edge
        {45, kHeight - 39, StripButton::Play},
        {-1, 300, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripButtonAt(c.x, c.y, kHeight), c.button) << c.x << "," << c.y;
    }
    EXPECT_TRUE(InStripArea(150, 300, kHeight));
    EXPECT_FALSE(InStripArea(151, 300, kHeight));
    EXPECT_FALSE(InStripArea(10, kHeight - 40, kHeight));
}

std::string Stroke(std::vector<std::pair<int, int>> points) {
    MouseGestureRecognizer g;
    g.Start(points.front().first, points.front().second);
    for (std::size_t i = 1; i < points.size(); ++i) {
        g.AddPoint(points[i].first, points[i].second);
    }
    return g.End();
}

// A straight stroke from (0, 0) in `steps` samples to (dx, dy).
std::vector<std::pair<int, int>> Line(int dx, int dy, int steps = 20,
                                      std::pair<int, int> from = {0, 0}) {
    std::vector<std::pair<int, int>> points{from};
    for (int i = 1; i <= steps; ++i) {
        points.emplace_back(from.first + dx * i / steps, from.second + dy * i / steps);
    }
    return points;
}

TEST(MouseGestureTest, StrokesBecomeTextWithoutRepeats) {
    EXPECT_EQ(Stroke(Line(100, 0)), "R");
    EXPECT_EQ(Stroke(Line(-100, 0)), "L");
    EXPECT_EQ(Stroke(Line(0, -100)), "U");
    EXPECT_EQ(Stroke(Line(0, 100)), "D");
    EXPECT_EQ(Stroke(Line(-80, 80)), "1");
    EXPECT_EQ(Stroke(Line(80, 80)), "3");
    EXPECT_EQ(Stroke(Line(-80, -80)), "7");
    EXPECT_EQ(Stroke(Line(80, -80)), "9");
    // The quarter rule: 28 across for 100 down is diagonal, 24 across is not.
    EXPECT_EQ(Stroke({{0, 0}, {7, 25}}), "3");
    EXPECT_EQ(Stroke({{0, 0}, {6, 25}}), "D");
    // Down, then right: two letters however many samples each part has.
    auto down = Line(0, 100);
    auto right = Line(100, 0, 30, {0, 100});
    down.insert(down.end(), right.begin() + 1, right.end());
    EXPECT_EQ(Stroke(down), "DR");
    // Under 7 pixels is no stroke at all.
    EXPECT_EQ(Stroke(Line(6, 6, 6)), "");
}

TEST(MouseGestureTest, StrokesAskForTheirActions) {
    const struct {
        const char* text;
        GestureAction action;
    } cases[] = {
        {"DR", GestureAction::CloseWindow}, {"D3R", GestureAction::CloseWindow},
        {"R", GestureAction::Next},         {"3R", GestureAction::Next},
        {"L", GestureAction::Previous},     {"3L", GestureAction::Previous},
        {"U", GestureAction::Play},         {"3U", GestureAction::Play},
        {"D", GestureAction::Pause},        {"3D", GestureAction::Pause},
        {"RD", GestureAction::None},        {"", GestureAction::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActionForGesture(c.text), c.action) << c.text;
    }
}

TEST(WheelScrollTest, TwentyPixelsButNotPastTheLastPage) {
    layout::ScrollBarState bar;
    bar.SetMaximum(300);
    bar.SetPageSize(100);
    ASSERT_TRUE(bar.SetPosition(150));
    EXPECT_EQ(WheelScrollPosition(bar, true), 170);
    EXPECT_EQ(WheelScrollPosition(bar, false), 130);
    ASSERT_TRUE(bar.SetPosition(195));
    EXPECT_EQ(WheelScrollPosition(bar, true), 201);  // maximum - page + 1
    ASSERT_TRUE(bar.SetPosition(5));
    EXPECT_EQ(WheelScrollPosition(bar, false), -15);  // the bar keeps it at 0
}

}  // namespace
}  // namespace zelvaro
