#pragma once
// The widget that shows a scene: it draws the scene of its current camera when that
// scene reports a change that alters the picture (and whenever the window system asks),
// at most once per refresh of the screen, counts frames for a frame rate, and answers
// which object lies under a pixel and where a pixel lies in the scene.
// Pixel coordinates are the widget's: x to the right, y downward from the top left.
//
// The picture is drawn straight into a native OpenGL window that fills the widget, not
// into an offscreen buffer the widget's window composes on every frame: with software
// OpenGL that composition cost as much as drawing the scene. The widget forwards the
// mouse from that window, so to the rest of the program it is an ordinary widget.

#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "plugin/core/scene/color.h"
#include "plugin/scene/camera.h"
#include "plugin/scene/scene.h"
#include "plugin/scene/scene_renderer.h"

class QOffscreenSurface;
class QOpenGLContext;

namespace zelvaro::scene {

class SceneViewer : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SceneViewer)

public:
    explicit SceneViewer(QWidget* parent = nullptr);
    ~SceneViewer() override;

    // Vertical sync (on by default); takes effect only before the widget is first shown.
    void SetVSync(bool on);
    // Makes the view's OpenGL context current (created on first use), on the view's
    // window once that exists, else on an offscreen surface; false without OpenGL.
    bool MakeCurrent();
    void DoneCurrent();
    // Draws the current scene into an image of the view's size now (for tests and
    // screenshots; counts as a frame drawn, not presented); null without OpenGL.
    [[nodiscard]] QImage GrabFrame();

    // The camera decides the scene shown; null shows only the background.
    void SetCamera(Camera* camera);
    [[nodiscard]] Camera* GetCamera() const { return camera_.Get(); }
    [[nodiscard]] Color BackgroundColor() const { return background_; }
    void SetBackgroundColor(Color color);

    [[nodiscard]] Viewport ViewSize() const { return {width(), height()}; }

    // The topmost object drawn at the pixel, or null.
    [[nodiscard]] SceneObject* PickAt(double x, double y) const;
    // The scene point under a pixel on the camera's near plane (for an orthogonal camera
    // every depth gives the same x and y).
    [[nodiscard]] std::optional<Vec3> ScreenToWorld(double x, double y) const;
    // The scene point under a pixel on the plane z = `z`; nothing when the line of sight
    // runs parallel to it.
    [[nodiscard]] std::optional<Vec3> ScreenToWorldAtZ(double x, double y, float z) const;
    [[nodiscard]] std::optional<WindowPoint> WorldToScreen(Vec3 point) const;

    // Frames drawn per second since the last reset (0 before any time has passed).
    [[nodiscard]] double FramesPerSecond() const;
    [[nodiscard]] std::uint64_t FramesSinceReset() const { return frames_; }
    void ResetFrameCounter();
    // Frames that reached the screen since creation, and those of them the window system
    // asked for (the window was shown, uncovered or resized) rather than a scene change.
    [[nodiscard]] std::uint64_t PresentedFrames() const { return presented_; }
    [[nodiscard]] std::uint64_t ExposedFrames() const { return exposed_; }

    // For an owner that changes the scene in regular frame steps (the display's, every
    // few milliseconds): the step is done. A change that waits for the next refresh slot
    // is then drawn right after the first step past the slot, with all that step changed,
    // instead of by a timer between two steps, which would show a state one step old.
    //
    // `beat`: the step ran a regular animation of the owner's (the cube field's update,
    // every few tens of milliseconds). While beats come at most kMaxBeatIntervalMs
    // apart, changes wait for the next beat and are drawn with it: the animation and a
    // lyric line that moved a pixel in between cost one frame, not two. A change waits at
    // most a beat interval and a little. Input does not wait: for kInputWindowMs after
    // a key, a mouse button, a mouse move or the wheel anywhere in the program (the view,
    // its scroll bar and menus, the preferences dialog) or a resize of the view, changes
    // are drawn at the next refresh slot, so that what the input starts (a seek the next
    // poll of the player finds, a layout redone a little later) shows at once too.
    void FrameStepDone(bool beat = false);
    static constexpr int kMaxBeatIntervalMs = 100;
    static constexpr int kInputWindowMs = 250;
    // Input the program's event filter does not see (tests).
    void InputArrived();

    // Draws one frame into the bound framebuffer now; the view's context must be current
    // (for benchmarks and tests; normal drawing follows the scene's change notice).
    void RenderFrame();
    [[nodiscard]] std::size_t CachedTextCount() const { return renderer_.CachedTextCount(); }

signals:
    // The mouse over the view, for the window to route (moves arrive without a button
    // held too). The events then take their normal course: a handler may accept or
    // ignore them, and wheel events the viewer leaves unhandled go on to the window.
    void MouseMoved(QMouseEvent* event);
    void MousePressed(QMouseEvent* event);
    void MouseReleased(QMouseEvent* event);
    void MouseDoubleClicked(QMouseEvent* event);
    void WheelTurned(QWheelEvent* event);

protected:
    bool event(QEvent* event) override;
    // Watches the whole program's input (see FrameStepDone).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Surface;

    bool EnsureContext();
    // Draws the scene into the native window and shows it, when the window is on the
    // screen; true when it did.
    bool Present();
    void ReleaseGl();
    // The scene reported a change: look at it at the next refresh slot, or with the next
    // beat while beats come.
    void ScheduleLook();
    [[nodiscard]] bool BeatsCome() const;
    // Draws if the picture would differ from the one drawn last.
    void DrawIfChanged();
    [[nodiscard]] std::uint64_t Signature() const;
    [[nodiscard]] int RefreshIntervalMs() const;

    QSurfaceFormat format_;
    Surface* surface_ = nullptr;  // owned by its container, a child of this widget
    QWidget* container_ = nullptr;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    SceneRenderer renderer_;
    ObjectRef<Camera> camera_;
    Scene::Subscription subscription_;
    Color background_{0, 0, 0, 1};
    std::uint32_t counterStart_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t presented_ = 0;
    std::uint64_t exposed_ = 0;
    QTimer lookTimer_;
    bool lookPending_ = false;
    bool steppedByOwner_ = false;  // FrameStepDone has been called
    QElapsedTimer sinceBeat_;      // invalid before the first beat
    qint64 beatIntervalMs_ = 0;    // between the last two beats
    bool lookWaitsForBeat_ = false;
    QElapsedTimer sinceInput_;  // invalid before the first input
    QElapsedTimer sinceDrawn_;  // invalid before the first frame
    std::optional<std::uint64_t> drawnSignature_;
};

}  // namespace zelvaro::scene
