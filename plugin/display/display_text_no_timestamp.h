#pragma once
// TDisplayTextNoTimestamp: the lyric lines of the display window. One HUD text per lyric
// line under the window's container text, tied to the window's scroll bar; timed lyrics
// get a highlighted current line that is kept in the middle of the area above the
// separator, untimed lyrics stand still from the top. In the lyrics display mode the
// window routes its resize, scroll bar, frame and input events here.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdint>

#include "plugin/scene/scene_object.h"

namespace zelvaro {

class TFormMain;

class TDisplayTextNoTimestamp {
public:
    // The grey of a line, and the blue of the highlighted one (grey minus blue: yellow).
    static constexpr float kLineGrey = 0.75f;
    static constexpr float kHighlightBlue = 0.0f;
    static constexpr int kMinFontSize = 14;
    static constexpr int kMaxFontSize = 30;

    explicit TDisplayTextNoTimestamp(TFormMain& form) : form_(form) {}
    TDisplayTextNoTimestamp(const TDisplayTextNoTimestamp&) = delete;
    TDisplayTextNoTimestamp& operator=(const TDisplayTextNoTimestamp&) = delete;

    std::int32_t CurrentIndex = 0;
    std::int32_t HighlightedIndex = 0;
    scene::ObjectRef<scene::SceneObject> HoverObject;
    scene::ObjectRef<scene::SceneObject> PressedObject;
    std::int32_t MouseX = 0;
    std::int32_t MouseY = 0;
    float PressPitch = 0;
    float PressTurn = 0;

    void BuildLines();
    void PlaceLines(float offset);
    void FollowSong();
    void ChangeTextSize(bool larger);
    void ArrangeDisplay();
    void ScrollBarChanged();
    void DisplayProgress(double deltaTime, double newTime);

    // Input in the lyrics display mode; each hands the event on to the window's own
    // handling after its own work.
    void MouseMove(QMouseEvent* event);
    void MouseDown(QMouseEvent* event);
    void DoubleClick(QMouseEvent* event);
    void MouseWheel(QWheelEvent* event);
    void KeyDown(QKeyEvent* event);

    // The separator's y in the viewer.
    [[nodiscard]] float SeparatorY() const;

private:
    TFormMain& form_;
};

}  // namespace zelvaro
