#include "plugin/scene/scene_viewer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QSurfaceFormat>
#include <algorithm>
#include <bit>
#include <cmath>

#include "plugin/scene/frame_log.h"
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
    lookTimer_.setSingleShot(true);
    lookTimer_.setTimerType(Qt::PreciseTimer);
    connect(&lookTimer_, &QTimer::timeout, this, &SceneViewer::DrawIfChanged);
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        ++presented_;
        if (FrameLogEnabled()) {
            LogPresentedFrame(paintRenderStart_, paintStart_, paintEnd_, MonotonicMicros());
        }
    });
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
        subscription_ = camera->OwnerScene()->Subscribe([this] { ScheduleLook(); });
    }
    ScheduleLook();
}

void SceneViewer::SetBackgroundColor(Color color) {
    background_ = color;
    ScheduleLook();
}

int SceneViewer::RefreshIntervalMs() const {
    const QScreen* s = screen();
    const double hz = s ? s->refreshRate() : 0.0;
    // Screens that report nothing sensible are taken for 60 Hz ones.
    return static_cast<int>(1000.0 / (hz >= 20.0 && hz <= 500.0 ? hz : 60.0));
}

void SceneViewer::ScheduleLook() {
    if (lookPending_) {
        return;
    }
    lookPending_ = true;
    // A change right after a quiet spell is drawn at once; a stream of changes at most
    // once a refresh.
    const qint64 elapsed = sinceDrawn_.isValid() ? sinceDrawn_.elapsed() : RefreshIntervalMs();
    const qint64 wait = RefreshIntervalMs() - elapsed;
    if (wait > 0) {
        lookTimer_.start(static_cast<int>(wait));
        return;
    }
    // Queued at normal priority, the look runs when the frame step that changed the
    // scene is done but before the window's low-priority repaint request: a scroll bar
    // moved in the same step is then drawn in the same frame.
    QMetaObject::invokeMethod(this, &SceneViewer::DrawIfChanged, Qt::QueuedConnection);
}

std::uint64_t SceneViewer::Signature() const {
    std::uint64_t hash =
        SignatureMix(static_cast<std::uint64_t>(width()), static_cast<std::uint64_t>(height()));
    hash = SignatureMix(hash, std::bit_cast<std::uint64_t>(devicePixelRatioF()));
    for (const float c : {background_.r, background_.g, background_.b, background_.a}) {
        hash = SignatureMix(hash, std::bit_cast<std::uint32_t>(c));
    }
    const Camera* camera = camera_.Get();
    hash = SignatureMix(hash, reinterpret_cast<std::uintptr_t>(camera));
    if (camera) {
        // The camera draws nothing itself but decides the view, shown or not.
        hash = SignatureMix(hash, camera->DrawnState());
        if (const Scene* scene = camera->OwnerScene()) {
            hash = SignatureMix(hash, scene->DrawnSignature());
        }
    }
    return hash;
}

void SceneViewer::DrawIfChanged() {
    lookPending_ = false;
    lookTimer_.stop();
    if (drawnSignature_ && *drawnSignature_ == Signature()) {
        // The changes cancelled out: the picture on the screen is still right.
        if (Camera* camera = camera_.Get(); camera && camera->OwnerScene()) {
            camera->OwnerScene()->ClearChanged();
        }
        return;
    }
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
    const bool timed = FrameLogEnabled();
    if (timed) {
        paintRenderStart_ = LastRenderStart();
        paintStart_ = MonotonicMicros();
    }
    RenderFrame();
    if (timed) {
        // The scene's own share of the frame: software OpenGL rasterises on a flush.
        context()->functions()->glFinish();
        paintEnd_ = MonotonicMicros();
    }
    drawnSignature_ = Signature();
    sinceDrawn_.start();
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
