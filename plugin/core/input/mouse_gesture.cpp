/*
 * Turns a right-button stroke into text and the text into an action: Start sets the anchor and
 * clears the text, each AddPoint while active may add one direction letter, End hands the text
 * over and stops listening, and ActionForGesture maps a finished text to a command.
 */
#include "plugin/core/input/mouse_gesture.h"

#include <cstdlib>

namespace zelvaro {

void MouseGestureRecognizer::Start(int x, int y) {
    active_ = true;
    anchorX_ = x;
    anchorY_ = y;
    points_ = 0;
    text_.clear();
}

void MouseGestureRecognizer::AddPoint(int x, int y) {
    // A stroke held for very long stops listening rather than growing without end.
    if (!active_ || points_ >= kMaxPoints) {
        return;
    }
    ++points_;
    const int dx = x - anchorX_;
    const int dy = y - anchorY_;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    if (ax < kStepPixels && ay < kStepPixels) {
        return;
    }
    anchorX_ = x;
    anchorY_ = y;
    const int larger = ax > ay ? ax : ay;
    const int smaller = ax > ay ? ay : ax;
    char step = 0;
    // The step is diagonal when the smaller distance is at least a quarter of the larger: dx 8, dy
    // 2 gives 4 * 2 >= 8, so '3' for down-right, while dy 1 would give 'R'.
    if (4 * smaller >= larger) {
        step = dy > 0 ? (dx < 0 ? '1' : '3') : (dx < 0 ? '7' : '9');
    } else if (ax > ay) {
        step = dx < 0 ? 'L' : 'R';
    } else {
        step = dy < 0 ? 'U' : 'D';
    }
    if (text_.empty() || text_.back() != step) {
        text_ += step;
    }
}

std::string MouseGestureRecognizer::End() {
    active_ = false;
    return std::move(text_);
}

GestureAction ActionForGesture(const std::string& text) {
    if (text == "DR" || text == "D3R") {
        return GestureAction::CloseWindow;
    }
    if (text == "R" || text == "3R") {
        return GestureAction::Next;
    }
    if (text == "L" || text == "3L") {
        return GestureAction::Previous;
    }
    if (text == "U" || text == "3U") {
        return GestureAction::Play;
    }
    if (text == "D" || text == "3D") {
        return GestureAction::Pause;
    }
    return GestureAction::None;
}

}  // namespace zelvaro
