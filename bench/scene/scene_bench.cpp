// Cost of drawing one frame of the lyrics display: 200 lyric lines as head-up-display
// texts at 745 x 326 pixels with the buttons and a cube field, on whatever OpenGL the X
// server offers (llvmpipe under Xvfb). The baseline draws the same texts with QPainter
// every frame, as a renderer without the text texture cache would.
//
// Needs a display (run under xvfb-run); without one every benchmark is skipped.
// Reports p50_ms and p99_ms of the per-frame time besides the mean.
#include <benchmark/benchmark.h>

#include <QtGui/qopengl.h>
#include <QApplication>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/display_app.h"
#include "plugin/scene/bitmap_font.h"
#include "plugin/scene/camera.h"
#include "plugin/scene/cube.h"
#include "plugin/scene/hud_text.h"
#include "plugin/scene/light_source.h"
#include "plugin/scene/scene.h"
#include "plugin/scene/scene_group.h"
#include "plugin/scene/scene_viewer.h"
#include "plugin/scene/torus.h"

namespace zelvaro::scene {
namespace {

constexpr int kWidth = 745;
constexpr int kHeight = 326;
constexpr int kLines = 200;
constexpr float kLineHeight = 19 * 1.5f;  // FontSize 19
constexpr float kSeparatorY = kHeight - 162.0f;

struct Display {
    Scene scene;
    Camera* camera = nullptr;
    HudText* container = nullptr;
    std::shared_ptr<BitmapFont> font = BitmapFont::Create("Lucida Console", 25);
    std::unique_ptr<SceneViewer> viewer;

    Display() {
        auto* light = scene.Root().AddNewChild<LightSource>();
        light->SetPosition({0, -20, 50});
        auto* target = scene.Root().AddNewChild<SceneGroup>();
        auto* vis = scene.Root().AddNewChild<SceneGroup>();
        vis->SetDirection({0.0576081f, 0.649586f, 0.758103f});
        vis->SetUp({-0.14633f, 0.756657f, -0.637227f});
        vis->SetScale(0.5f);
        vis->SetPosition({0, -0.36f, 0});
        const int r = 6;
        const float s = 70.0f / (2 * r + 1);
        for (int d = -r; d <= r; ++d) {
            for (int e = -r; e <= r; ++e) {
                auto* c = vis->AddNewChild<Cube>();
                const float edge = 0.4f * s / 30;
                c->SetSize(edge, edge, edge);
                c->SetPosition({d * s / 50, e * s / 50, 0});
                c->SetScale({1, 1, static_cast<float>(1 + (d * d + e * e) % 20) / 30});
            }
        }
        container = scene.Root().AddNewChild<HudText>();
        container->SetPosition({200, 0, 0});
        for (int i = 0; i < kLines; ++i) {
            auto* t = container->AddNewChild<HudText>();
            t->SetFont(font);
            t->SetText(QString("Line %1 of the song, with a few words to draw").arg(i));
            t->SetAlignment(HudAlignment::Center);
            t->SetModulateColor({0.75f, 0.75f, 0.75f, 1});
            t->SetPosition({kWidth / 2.0f, 5 + i * kLineHeight, 0});
        }
        auto small = BitmapFont::Create("Comic Sans MS", 11);
        auto* sep = scene.Root().AddNewChild<HudText>();
        sep->SetFont(small);
        sep->SetText("___");
        sep->SetAlignment(HudAlignment::Center);
        sep->SetPosition({kWidth / 2.0f, kSeparatorY, 0});
        auto* buttons = scene.Root().AddNewChild<SceneGroup>();
        buttons->SetScale(0.1f);
        buttons->SetPosition({-1.45f, -0.6f, 10});
        for (int i = 0; i < 5; ++i) {
            auto* t = buttons->AddNewChild<Torus>();
            t->SetShape(0.4f, 0.08f, 15, 8);
            t->SetX(1.2f * i);
        }
        camera = scene.Root().AddNewChild<Camera>();
        camera->SetStyle(CameraStyle::Orthogonal);
        camera->SetPosition({0, 0, 100});
        camera->SetDepthOfView(1000);
        camera->SetSceneScale(488.0f / kWidth);
        camera->SetTarget(target);

        viewer = std::make_unique<SceneViewer>();
        viewer->SetVSync(false);
        viewer->resize(kWidth, kHeight);
        viewer->SetCamera(camera);
        viewer->show();
        (void)QTest::qWaitForWindowExposed(viewer.get());
    }

    // What the lyric layout does each frame: place the lines at a scroll offset and show
    // those between the top and the separator. With `all`, every line is packed into the
    // view instead, so all 200 are drawn.
    void Place(float offset, bool all) {
        for (int i = 0; i < kLines; ++i) {
            auto* t = static_cast<HudText*>(container->Child(i));
            const float y = all ? 5 + static_cast<float>(i % 6) * kLineHeight + offset * 0.01f
                                : 5 - offset + i * kLineHeight;
            t->SetY(y);
            t->SetVisible(all || (y > 2 && y < kSeparatorY - 10));
        }
    }
};

void ReportPercentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) {
        return;
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
}

template <class Frame>
void RunFrames(benchmark::State& state, Display& d, Frame&& frame) {
    std::vector<double> ms;
    ms.reserve(100000);
    d.viewer->MakeCurrent();
    float offset = 0;
    for (auto _ : state) {
        offset = offset >= 5000 ? 0 : offset + 0.7f;
        const auto start = std::chrono::steady_clock::now();
        frame(offset);
        glFinish();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    d.viewer->DoneCurrent();
    ReportPercentiles(state, ms);
}

// The layer's own drawing, lines placed as the layout places them (about ten visible).
void BM_Frame200Lines_Scrolling(benchmark::State& state) {
    if (!bench::StartDisplayApp(state)) {
        return;
    }
    Display d;
    RunFrames(state, d, [&](float offset) {
        d.Place(offset, false);
        d.viewer->RenderFrame();
    });
}
BENCHMARK(BM_Frame200Lines_Scrolling)->UseManualTime()->Unit(benchmark::kMillisecond);

// Worst case: all 200 lines inside the view.
void BM_Frame200Lines_AllDrawn(benchmark::State& state) {
    if (!bench::StartDisplayApp(state)) {
        return;
    }
    Display d;
    RunFrames(state, d, [&](float offset) {
        d.Place(offset, true);
        d.viewer->RenderFrame();
    });
}
BENCHMARK(BM_Frame200Lines_AllDrawn)->UseManualTime()->Unit(benchmark::kMillisecond);

// Baseline: the same lines laid out and rasterised with QPainter every frame over the
// 3D scene (the texts themselves hidden from the scene renderer).
void RunQPainterBaseline(benchmark::State& state, bool all) {
    if (!bench::StartDisplayApp(state)) {
        return;
    }
    Display d;
    std::unique_ptr<QOpenGLPaintDevice> device;  // made once the context is current
    RunFrames(state, d, [&](float offset) {
        d.Place(offset, all);
        d.container->SetVisible(false);
        d.viewer->RenderFrame();
        d.container->SetVisible(true);
        if (!device) {
            device = std::make_unique<QOpenGLPaintDevice>(QSize(kWidth, kHeight));
        }
        QPainter painter(device.get());
        painter.setFont(d.font->Font());
        painter.setPen(QColor::fromRgbF(0.75f, 0.75f, 0.75f));
        for (int i = 0; i < kLines; ++i) {
            const auto* t = static_cast<HudText*>(d.container->Child(i));
            if (t->Visible()) {
                const PixelRect r = t->DrawnRect();
                painter.drawText(QRect(r.left, r.top, r.width, r.height), Qt::AlignCenter,
                                 t->Text());
            }
        }
    });
}

void BM_Baseline_Frame200Lines_Scrolling_QPainter(benchmark::State& state) {
    RunQPainterBaseline(state, false);
}
BENCHMARK(BM_Baseline_Frame200Lines_Scrolling_QPainter)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Baseline_Frame200Lines_AllDrawn_QPainter(benchmark::State& state) {
    RunQPainterBaseline(state, true);
}
BENCHMARK(BM_Baseline_Frame200Lines_AllDrawn_QPainter)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A whole widget repaint as the plug-in sees it: the frame plus Qt handing the picture
// to the window.
void BM_Repaint200Lines_Scrolling(benchmark::State& state) {
    if (!bench::StartDisplayApp(state)) {
        return;
    }
    Display d;
    std::vector<double> ms;
    ms.reserve(100000);
    float offset = 0;
    for (auto _ : state) {
        offset = offset >= 5000 ? 0 : offset + 0.7f;
        const auto start = std::chrono::steady_clock::now();
        d.Place(offset, false);
        d.viewer->repaint();
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    ReportPercentiles(state, ms);
}
BENCHMARK(BM_Repaint200Lines_Scrolling)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvaro::scene
