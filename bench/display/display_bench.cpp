// Cost of one frame of the display window: FrameTick (player poll every 100 ms, the
// lyric layout's highlight, smooth scroll and visibility) plus drawing the frame, with
// 200 time-stamped lyric lines at 745 x 326 on whatever OpenGL the X server offers
// (llvmpipe under Xvfb). The module asks for a frame every 10 ms, so p99 should stay
// below that. Baseline in the same run: drawing the same frame without FrameTick.
// The "WithCubeField" frames add the largest field of cubes (radius 18, 1,369 cubes),
// updated at every frame from a spectrum that changes every frame: the field should
// add less than 3 ms at p50.
//
// Needs a display (run under xvfb-run); without one every benchmark is skipped.
#include <benchmark/benchmark.h>

#include <QtGui/qopengl.h>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/support/display_app.h"
#include "plugin/display/display_window.h"
#include "plugin/display/spectrum_source.h"
#include "shared/platform/tick_counter.h"
#include "shared/vis/vis_api.h"
#include "tests/support/fake_player.h"

namespace zelvaro {
namespace {

namespace fs = std::filesystem;

constexpr int kLines = 200;

struct Bench {
    fs::path dir;
    ManualTickSource ticks{1000};
    ScopedTickSource scope{ticks};
    SongMemory song;
    std::unique_ptr<testing::FakePlayer> player;
    std::unique_ptr<DisplayWindow> form;
    winampVisModule module{};
    bool field = false;

    explicit Bench(bool withField) : field(withField) {
        char pattern[] = "/tmp/zelvaro-display-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
        const fs::path lyrics = dir / "Plugins" / "Zelvaro" / "lyrics";
        fs::create_directories(lyrics);
        std::ofstream(dir / "Plugins" / "Zelvaro" / "Settings.ini")
            << "[Lyrics]\nSearchInternet=0\n[Display]\nShowVisualization=" << (withField ? 1 : 0)
            << "\n[Visualization]\nVisRadius=18\nUpdateTimeMs=0\n";
        std::ofstream lrc(lyrics / "Bench Band - Long Song.lrc");
        for (int i = 0; i < kLines; ++i) {
            const int ms = i * 2500;
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "[%02d:%02d.%02d]", ms / 60000, ms / 1000 % 60,
                          ms % 1000 / 10);
            lrc << stamp << (i % 9 == 8 ? "" : "Line of the song, with a few words to draw")
                << "\n";
        }
        lrc.close();
        player = std::make_unique<testing::FakePlayer>();
        player->playlist = {{"/nowhere/Long Song.mp3", "Bench Band - Long Song"}};
        player->state = 1;
        player->lengthSec = kLines * 5 / 2;

        DisplayEnvironment env;
        env.song = &song;
        env.pluginsDirectory = (dir / "Plugins").string() + "/";
        form = std::make_unique<DisplayWindow>(std::move(env));
        form->Viewer().SetVSync(false);
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
        form->resize(745, 326);
        form->Relayout();
        Tick();
    }
    ~Bench() {
        SetSpectrumSource(nullptr);
        form.reset();
        player.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // 10 ms of song and clock, then the frame tick, and a new spectrum as Render leaves.
    void Tick() {
        ticks.Advance(10);
        player->positionMs = (player->positionMs + 10) % (kLines * 2500);
        form->FrameTick();
        const unsigned phase = ticks.Now() / 10;
        for (unsigned i = 0; i < 576; ++i) {
            module.spectrumData[0][i] = static_cast<unsigned char>((i * 7 + phase * 13) % 256);
        }
        SetSpectrumSource(field ? &module : nullptr);
    }
};

template <class Frame>
void RunFrames(benchmark::State& state, bool withField, Frame&& frame) {
    if (!bench::StartDisplayApp(state)) {
        return;
    }
    Bench b(withField);
    std::vector<double> ms;
    ms.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame(b);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))];
    };
    if (!ms.empty()) {
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
    }
}

void Draw(Bench& b) {
    b.form->Viewer().MakeCurrent();
    b.form->Viewer().RenderFrame();
    glFinish();
    b.form->Viewer().DoneCurrent();
}

void BM_FrameTickAndDraw200Lines(benchmark::State& state) {
    RunFrames(state, false, [](Bench& b) {
        b.Tick();
        Draw(b);
    });
}
BENCHMARK(BM_FrameTickAndDraw200Lines)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FrameTickAndDraw200LinesWithCubeField(benchmark::State& state) {
    RunFrames(state, true, [](Bench& b) {
        b.Tick();
        Draw(b);
    });
}
BENCHMARK(BM_FrameTickAndDraw200LinesWithCubeField)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FrameTickOnly200Lines(benchmark::State& state) {
    RunFrames(state, false, [](Bench& b) { b.Tick(); });
}
BENCHMARK(BM_FrameTickOnly200Lines)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FrameTickOnly200LinesWithCubeField(benchmark::State& state) {
    RunFrames(state, true, [](Bench& b) { b.Tick(); });
}
BENCHMARK(BM_FrameTickOnly200LinesWithCubeField)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Baseline_DrawOnly200Lines(benchmark::State& state) {
    RunFrames(state, false, [](Bench& b) { Draw(b); });
}
BENCHMARK(BM_Baseline_DrawOnly200Lines)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvaro
