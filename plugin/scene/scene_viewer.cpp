#include "plugin/scene/scene_viewer.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <cmath>

#include "plugin/scene/scene_picker.h"
#include "shared/platform/tick_counter.h"

namespace zelvaro::scene {

SceneViewer::SceneViewer(QWidget* parent) : QOpenGLWidget(parent) {
    QSurfaceFormat f = format();
    f.setDepthBufferSize(24);
    f.setSwapInterval(1);
    setFormat(f);
    setMouseTracking(true);
    counterStart_ = GetTickCount();
}

SceneViewer::~SceneViewer() {
    if (context()) {
        // The base class destroys the context after this object's members are gone.
        disconnect(context(), nullptr, this, nullptr);
        makeCurrent();
        ReleaseGl();
        doneCurrent();
    }
}

void SceneViewer::SetVSync(bool on) {
    QSurfaceFormat f = format();
    f.setSwapInterval(on ? 1 : 0);
    setFormat(f);
}

void SceneViewer::SetCamera(Camera* camera) {
    camera_ = camera;
    subscription_ = {};
    if (camera && camera->OwnerScene()) {
        subscription_ = camera->OwnerScene()->Subscribe([this] { update(); });
    }
    update();
}

void SceneViewer::SetBackgroundColor(Color color) {
    background_ = color;
    update();
}

SceneObject* SceneViewer::PickAt(double x, double y) const {
    const Camera* camera = camera_.Get();
    return camera ? PickObjectAt(*camera, ViewSize(), x, y) : nullptr;
}

std::optional<Vec3> SceneViewer::ScreenToWorld(double x, double y) const {
    const Camera* camera = camera_.Get();
    if (!camera) {
        return std::nullopt;
    }
    const auto inverse = Inverted(camera->ViewProjection(ViewSize()));
    if (!inverse) {
        return std::nullopt;
    }
    return UnprojectFromWindow(*inverse, {x, y, 0}, ViewSize());
}

std::optional<Vec3> SceneViewer::ScreenToWorldAtZ(double x, double y, float z) const {
    const Camera* camera = camera_.Get();
    if (!camera) {
        return std::nullopt;
    }
    const auto inverse = Inverted(camera->ViewProjection(ViewSize()));
    if (!inverse) {
        return std::nullopt;
    }
    const auto nearPoint = UnprojectFromWindow(*inverse, {x, y, 0}, ViewSize());
    const auto farPoint = UnprojectFromWindow(*inverse, {x, y, 1}, ViewSize());
    if (!nearPoint || !farPoint) {
        return std::nullopt;
    }
    const Vec3 ray = *farPoint - *nearPoint;
    if (std::abs(ray.z) < 1e-9f) {
        return std::nullopt;
    }
    const float t = (z - nearPoint->z) / ray.z;
    Vec3 p = *nearPoint + ray * t;
    p.z = z;
    return p;
}

std::optional<WindowPoint> SceneViewer::WorldToScreen(Vec3 point) const {
    const Camera* camera = camera_.Get();
    if (!camera) {
        return std::nullopt;
    }
    return ProjectToWindow(camera->ViewProjection(ViewSize()), point, ViewSize());
}

double SceneViewer::FramesPerSecond() const {
    const std::uint32_t elapsedMs = GetTickCount() - counterStart_;
    return elapsedMs == 0 ? 0.0 : static_cast<double>(frames_) * 1000.0 / elapsedMs;
}

void SceneViewer::ResetFrameCounter() {
    frames_ = 0;
    counterStart_ = GetTickCount();
}

void SceneViewer::initializeGL() {
    // The context goes away when the widget moves to another window; its textures with it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        ReleaseGl();
        doneCurrent();
    });
}

void SceneViewer::RenderFrame() {
    renderer_.Render(camera_.Get(), ViewSize(), background_, devicePixelRatioF());
}

void SceneViewer::paintGL() {
    RenderFrame();
    ++frames_;
    if (Camera* camera = camera_.Get(); camera && camera->OwnerScene()) {
        camera->OwnerScene()->ClearChanged();
    }
}

void SceneViewer::mouseMoveEvent(QMouseEvent* event) {
    QOpenGLWidget::mouseMoveEvent(event);
    emit MouseMoved(event);
}

void SceneViewer::mousePressEvent(QMouseEvent* event) {
    QOpenGLWidget::mousePressEvent(event);
    emit MousePressed(event);
}

void SceneViewer::mouseReleaseEvent(QMouseEvent* event) {
    QOpenGLWidget::mouseReleaseEvent(event);
    emit MouseReleased(event);
}

void SceneViewer::mouseDoubleClickEvent(QMouseEvent* event) {
    QOpenGLWidget::mouseDoubleClickEvent(event);
    emit MouseDoubleClicked(event);
}

void SceneViewer::wheelEvent(QWheelEvent* event) {
    event->ignore();  // unless a handler takes it, the window sees it too
    emit WheelTurned(event);
}

void SceneViewer::ReleaseGl() {
    renderer_.ReleaseResources();
}

}  // namespace zelvaro::scene
