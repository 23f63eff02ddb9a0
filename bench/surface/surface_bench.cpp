// What one presented frame costs on two OpenGL surfaces, counting everything the
// process spends (software OpenGL rasterises on threads of its own): the viewer widget,
// which draws straight into a native window, and as the baseline a QOpenGLWidget, which
// draws into a framebuffer object that the window composes with its other widgets on
// every frame. Both sit in a 745 x 326 window beside a scroll bar and draw the same
// scene: 30 lyric lines and a field of 1,369 cubes. Every iteration moves the lines by a
// pixel and waits until the frame is on the screen.
//
// Needs a display (run under xvfb-run); without one every benchmark is skipped.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QOpenGLWidget>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/display_app.h"
#include "plugin/scene/bitmap_font.h"
#include "plugin/scene/camera.h"
#include "plugin/scene/cube_field.h"
#include "plugin/scene/hud_text.h"
#include "plugin/scene/light_source.h"
#include "plugin/scene/scene.h"
#include "plugin/scene/scene_group.h"
#include "plugin/scene/scene_renderer.h"
#include "plugin/scene/scene_viewer.h"

namespace zelvaro::scene {
namespace {

constexpr int kWidth = 745;
constexpr int kHeight = 326;
constexpr int kRadius = 18;

struct LyricScene {
    Scene scene;
    Camera* camera = nullptr;
    std::vector<HudText*> lines;
    float offset = 0;

    LyricScene() {
        auto* light = scene.Root().AddNewChild<LightSource>();
        light->SetPosition({0, -20, 50});
        auto* target = scene.Root().AddNewChild<SceneGroup>();
        auto* vis = scene.Root().AddNewChild<SceneGroup>();
        vis->SetDirection({0.0576081f, 0.649586f, 0.758103f});
        vis->SetUp({-0.14633f, 0.756657f, -0.637227f});
        vis->SetScale(0.02f);
        vis->SetPosition({0, -0.35f, 0});
        auto* field = vis->AddNewChild<CubeField>();
        std::vector<Vec3> centres;
        for (int i = -kRadius; i <= kRadius; ++i) {
            for (int j = -kRadius; j <= kRadius; ++j) {
                centres.push_back({static_cast<float>(i), static_cast<float>(j), 0});
            }
        }
        field->Build(centres, 0.8f);
        for (std::size_t k = 0; k < centres.size(); ++k) {
            field->SetCube(k, 1.0f + static_cast<float>(k % 7), {0.2f, 0.5f, 0.9f, 1});
        }
        field->Changed();
        camera = scene.Root().AddNewChild<Camera>();
        camera->SetStyle(CameraStyle::Orthogonal);
        camera->SetPosition({0, 0, 100});
        camera->SetDepthOfView(1000);
        camera->SetSceneScale(488.0f / kWidth);
        camera->SetTarget(target);
        auto font = BitmapFont::Create("Lucida Console", 25);
        for (int i = 0; i < 30; ++i) {
            auto* t = scene.Root().AddNewChild<HudText>();
            t->SetFont(font);
            t->SetText(QString("Line %1 of the song, with a few words to draw").arg(i));
            t->SetAlignment(HudAlignment::Center);
            t->SetModulateColor({0.75f, 0.75f, i == 4 ? 0.0f : 0.75f, 1});
            lines.push_back(t);
        }
        Step();
    }

    // Moves every line up by one pixel (and back to the top after a while).
    void Step() {
        offset = offset > 200 ? 0 : offset + 1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i]->SetPosition(
                {kWidth / 2.0f, static_cast<float>(i) * 37.0f + 5.0f - offset, 0});
            lines[i]->SetVisible(lines[i]->Position().y > 2 && lines[i]->Position().y < 154);
        }
    }
};

// The window: the surface on the left, a scroll bar on the right, as the display has.
std::unique_ptr<QWidget> MakeWindow(QWidget* surface) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(surface, 1);
    auto* bar = new QScrollBar(Qt::Vertical);
    bar->setFixedWidth(11);
    layout->addWidget(bar);
    window->resize(kWidth, kHeight);
    window->show();
    return window;
}

// Waits until the window is on the screen and its first frames are done.
bool Settled(benchmark::State& state, QWidget& window) {
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("window not shown");
        return false;
    }
    QTest::qWait(200);
    return true;
}

template <class Present>
void RunFrames(benchmark::State& state, LyricScene& s, Present present) {
    for (auto _ : state) {
        s.Step();
        present();
    }
}

void BM_ViewerWidget(benchmark::State& state) {
    if (!bench::StartDisplayApp(state)) {
        return;
    }
    LyricScene s;
    auto* viewer = new SceneViewer;
    viewer->SetCamera(s.camera);
    const auto window = MakeWindow(viewer);
    if (!Settled(state, *window)) {
        return;
    }
    RunFrames(state, s, [viewer] {
        const std::uint64_t before = viewer->PresentedFrames();
        (void)QTest::qWaitFor([&] { return viewer->PresentedFrames() > before; }, 1000);
    });
}
BENCHMARK(BM_ViewerWidget)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

class ComposedWidget : public QOpenGLWidget {
public:
    explicit ComposedWidget(LyricScene& s) : scene_(s) {
        QSurfaceFormat f = format();
        f.setDepthBufferSize(24);
        setFormat(f);
        connect(this, &QOpenGLWidget::frameSwapped, [this] { ++presented; });
    }
    ~ComposedWidget() override {
        makeCurrent();
        renderer_.ReleaseResources();
        doneCurrent();
    }
    std::uint64_t presented = 0;

protected:
    void paintGL() override {
        renderer_.Render(scene_.camera, {width(), height()}, {0, 0, 0, 1}, devicePixelRatioF());
    }

private:
    LyricScene& scene_;
    SceneRenderer renderer_;
};

void BM_Baseline_ComposedGlWidget(benchmark::State& state) {
    if (!bench::StartDisplayApp(state)) {
        return;
    }
    LyricScene s;
    auto* composed = new ComposedWidget(s);
    const auto window = MakeWindow(composed);
    if (!Settled(state, *window)) {
        return;
    }
    RunFrames(state, s, [composed] {
        const std::uint64_t before = composed->presented;
        composed->update();
        (void)QTest::qWaitFor([&] { return composed->presented > before; }, 1000);
    });
}
BENCHMARK(BM_Baseline_ComposedGlWidget)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvaro::scene
