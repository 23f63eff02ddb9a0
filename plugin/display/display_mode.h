#pragma once
// The display window shows one mode at a time: the lyrics, or the timing editor's view.
// A mode is one object that the window hands its frame, resize, scene-clock and input
// events to; the window keeps what every mode shares (the song cycle, the status label,
// window moving and sizing) for itself.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdint>

namespace zelvaro {

namespace scene {
class Camera;
}

// The values are the ones the window has always reported (0 right after creation).
enum class DisplayMode : std::uint8_t { Created = 0, Lyrics = 1, Edit = 3 };

class DisplayModeView {
public:
    virtual ~DisplayModeView() = default;

    // The camera whose scene the view shows in this mode.
    [[nodiscard]] virtual scene::Camera* Camera() = 0;
    // The window became this mode.
    virtual void Enter() {}
    // The window's size (or the scroll bar's visibility) changed: lay the mode out.
    virtual void Resize() {}
    // One step of the scene clock (seconds since the last step, and in total).
    virtual void Progress(double /*deltaTime*/, double /*newTime*/) {}
    // Once per frame, after the scene clock.
    virtual void FrameUpdate() {}

    // Input over the view or the window. A mode that returns false leaves the event to
    // the lyrics view, which stays in charge of input in every mode.
    virtual bool MouseMove(QMouseEvent* /*event*/) { return false; }
    virtual bool MouseDown(QMouseEvent* /*event*/) { return false; }
    virtual bool DoubleClick(QMouseEvent* /*event*/) { return false; }
    // One notch of the wheel with nothing held, down or up.
    virtual bool WheelNotch(bool /*down*/) { return false; }
    virtual bool KeyDown(QKeyEvent* /*event*/) { return false; }
    // The scroll bar moved (by the user or by a program step).
    virtual void ScrollChanged() {}

protected:
    DisplayModeView() = default;
    DisplayModeView(const DisplayModeView&) = default;
    DisplayModeView& operator=(const DisplayModeView&) = default;
};

}  // namespace zelvaro
