#include "plugin/scene/scene_viewer.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <bit>
#include <cmath>

#include "plugin/scene/frame_log.h"
#include "plugin/scene/scene_picker.h"
#include "shared/platform/tick_counter.h"

namespace zelvaro::scene {

namespace {

// How long past its refresh slot a look waits for a frame step before drawing anyway.
constexpr int kStepBackstopMs = 100;
// How long past the next beat's time a look waits for the beat before drawing anyway.
constexpr int kBeatBackstopMs = 20;

}  // namespace

// The native window the scene is drawn into. It never takes the keyboard (the keys stay
// with the widgets around it) and hands every mouse event to the viewer widget, from
// where unhandled ones go on to its parents as any widget's would.
class SceneViewer::Surface : public QWindow {
public:
    explicit Surface(SceneViewer& owner) : owner_(owner) {
        setSurfaceType(QSurface::OpenGLSurface);
        setFlag(Qt::WindowDoesNotAcceptFocus);
    }

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel: {
                const std::unique_ptr<QEvent> copy(static_cast<QInputEvent*>(event)->clone());
                QCoreApplication::sendEvent(&owner_, copy.get());
                event->setAccepted(copy->isAccepted());
                return true;
            }
            default:
                return QWindow::event(event);
        }
    }

    void exposeEvent(QExposeEvent*) override {
        // Shown, uncovered or resized: the window's contents must be drawn again.
        if (owner_.Present()) {
            ++owner_.exposed_;
        }
    }

private:
    SceneViewer& owner_;
};

SceneViewer::SceneViewer(QWidget* parent) : QWidget(parent) {
    format_.setDepthBufferSize(24);
    format_.setSwapInterval(1);
    surface_ = new Surface(*this);
    surface_->setFormat(format_);
    container_ = QWidget::createWindowContainer(surface_, this);
    container_->setFocusPolicy(Qt::NoFocus);
    container_->setGeometry(rect());
    setMouseTracking(true);
    counterStart_ = GetTickCount();
    lookTimer_.setSingleShot(true);
    lookTimer_.setTimerType(Qt::PreciseTimer);
    connect(&lookTimer_, &QTimer::timeout, this, &SceneViewer::DrawIfChanged);
    // Removed again when the viewer goes.
    QCoreApplication::instance()->installEventFilter(this);
}

SceneViewer::~SceneViewer() {
    if (context_ && MakeCurrent()) {
        ReleaseGl();
        DoneCurrent();
    }
}

void SceneViewer::SetVSync(bool on) {
    format_.setSwapInterval(on ? 1 : 0);
    surface_->setFormat(format_);
}

bool SceneViewer::EnsureContext() {
    if (context_) {
        return context_->isValid();
    }
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(format_);
    if (!context_->create()) {
        return false;
    }
    offscreen_ = std::make_unique<QOffscreenSurface>(screen());
    offscreen_->setFormat(context_->format());
    offscreen_->create();
    return true;
}

bool SceneViewer::MakeCurrent() {
    if (!EnsureContext()) {
        return false;
    }
    if (surface_->handle()) {
        return context_->makeCurrent(surface_);
    }
    return offscreen_->isValid() && context_->makeCurrent(offscreen_.get());
}

void SceneViewer::DoneCurrent() {
    if (context_) {
        context_->doneCurrent();
    }
}

QImage SceneViewer::GrabFrame() {
    if (!MakeCurrent()) {
        return {};
    }
    const qreal ratio = devicePixelRatioF();
    const QSize size(std::max(1, static_cast<int>(std::lround(width() * ratio))),
                     std::max(1, static_cast<int>(std::lround(height() * ratio))));
    QOpenGLFramebufferObject target(size, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!target.bind()) {
        return {};
    }
    RenderFrame();
    ++frames_;
    QImage image = target.toImage();
    target.release();
    image.setDevicePixelRatio(ratio);
    return image;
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

bool SceneViewer::BeatsCome() const {
    return sinceBeat_.isValid() && beatIntervalMs_ > 0 && beatIntervalMs_ <= kMaxBeatIntervalMs &&
           sinceBeat_.elapsed() <= kMaxBeatIntervalMs;
}

void SceneViewer::ScheduleLook() {
    if (lookPending_) {
        return;
    }
    lookPending_ = true;
    const bool inputRecent = sinceInput_.isValid() && sinceInput_.elapsed() < kInputWindowMs;
    lookWaitsForBeat_ = steppedByOwner_ && !inputRecent && BeatsCome();
    if (lookWaitsForBeat_) {
        // The timer only stands in should the beats stop.
        lookTimer_.start(static_cast<int>(beatIntervalMs_ + kBeatBackstopMs));
        return;
    }
    // A change right after a quiet spell is drawn at once; a stream of changes at most
    // once a refresh.
    const qint64 elapsed = sinceDrawn_.isValid() ? sinceDrawn_.elapsed() : RefreshIntervalMs();
    const qint64 wait = RefreshIntervalMs() - elapsed;
    if (wait > 0) {
        // With frame steps the first step past the slot draws; the timer then only stands
        // in should the steps stop.
        lookTimer_.start(static_cast<int>(steppedByOwner_ ? wait + kStepBackstopMs : wait));
        return;
    }
    // Queued, the look runs when the frame step that changed the scene is done: all its
    // changes go into one frame.
    QMetaObject::invokeMethod(this, &SceneViewer::DrawIfChanged, Qt::QueuedConnection);
}

void SceneViewer::FrameStepDone(bool beat) {
    steppedByOwner_ = true;
    if (beat) {
        if (sinceBeat_.isValid()) {
            beatIntervalMs_ = sinceBeat_.elapsed();
        }
        sinceBeat_.start();
    }
    if (!lookPending_ || !lookTimer_.isActive() || (lookWaitsForBeat_ && !beat)) {
        return;
    }
    if (sinceDrawn_.isValid() && sinceDrawn_.elapsed() >= RefreshIntervalMs()) {
        DrawIfChanged();
    } else if (beat) {
        // Input was drawn just before the beat: the beat's changes go with the first step
        // past the refresh slot rather than with the beat after.
        lookWaitsForBeat_ = false;
    }
}

void SceneViewer::InputArrived() {
    sinceInput_.start();
    if (lookPending_ && lookWaitsForBeat_) {
        // A change already waiting for the beat goes with the input's.
        lookPending_ = false;
        lookTimer_.stop();
        ScheduleLook();
    }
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
    Present();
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

void SceneViewer::RenderFrame() {
    renderer_.Render(camera_.Get(), ViewSize(), background_, devicePixelRatioF());
}

bool SceneViewer::Present() {
    // Hidden or not yet shown: the next expose draws the picture of that moment.
    if (!surface_->isExposed() || !EnsureContext() || !context_->makeCurrent(surface_)) {
        return false;
    }
    const bool timed = FrameLogEnabled();
    std::int64_t renderStart = 0;
    std::int64_t paintStart = 0;
    std::int64_t paintEnd = 0;
    if (timed) {
        renderStart = LastRenderStart();
        paintStart = MonotonicMicros();
    }
    RenderFrame();
    if (timed) {
        // The scene's own share of the frame: software OpenGL rasterises on a flush.
        context_->functions()->glFinish();
        paintEnd = MonotonicMicros();
    }
    context_->swapBuffers(surface_);
    drawnSignature_ = Signature();
    sinceDrawn_.start();
    ++frames_;
    ++presented_;
    if (Camera* camera = camera_.Get(); camera && camera->OwnerScene()) {
        camera->OwnerScene()->ClearChanged();
    }
    if (timed) {
        LogPresentedFrame(renderStart, paintStart, paintEnd, MonotonicMicros());
    }
    return true;
}

bool SceneViewer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            InputArrived();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

bool SceneViewer::event(QEvent* event) {
    if (event->type() == QEvent::CursorChange) {
        // The native window shows its own cursor: it follows the widget's.
        if (testAttribute(Qt::WA_SetCursor)) {
            surface_->setCursor(cursor());
        } else {
            surface_->unsetCursor();
        }
    }
    return QWidget::event(event);
}

void SceneViewer::resizeEvent(QResizeEvent* event) {
    InputArrived();  // the user resizing the window; the window system draws it at once too
    QWidget::resizeEvent(event);
    container_->setGeometry(rect());
    ScheduleLook();
}

void SceneViewer::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    emit MouseMoved(event);
}

void SceneViewer::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    emit MousePressed(event);
}

void SceneViewer::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    emit MouseReleased(event);
}

void SceneViewer::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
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
