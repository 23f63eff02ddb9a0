#pragma once
// Right-button strokes as text. From the press to the release each mouse position is
// compared with the point where the stroke last turned: a move of at least 7 pixels
// along x or y is one step, diagonal when the smaller distance is at least a quarter of
// the larger (the keypad digit pointing that way: 1 down-left, 3 down-right, 7 up-left,
// 9 up-right), else L, R, U or D. A step in the same direction as the one before adds
// nothing. Window pixels: y grows downward.

#include <string>

namespace zelvaro {

class MouseGestureRecognizer {
public:
    static constexpr int kStepPixels = 7;
    static constexpr int kMaxPoints = 1000;

    void Start(int x, int y);
    [[nodiscard]] bool Active() const { return active_; }
    void AddPoint(int x, int y);
    // Ends the stroke and gives its text (empty when it never moved far enough).
    std::string End();

private:
    bool active_ = false;
    int anchorX_ = 0;
    int anchorY_ = 0;
    int points_ = 0;
    std::string text_;
};

// What a recognised stroke asks for.
enum class GestureAction { None, CloseWindow, Next, Previous, Play, Pause };
[[nodiscard]] GestureAction ActionForGesture(const std::string& text);

}  // namespace zelvaro
