// Cost of one visualization frame's spectrum: pick the block at the playback position
// from the tap, window it, FFT, scale to 576 bytes. Goal: under 1 % of one core at
// 100 frames per second, that is under 100 us per frame.
//
//   BM_FrameFromTap        tap lookup + analyzer (the host's work per frame)
//   BM_PlayerFillSpectrum  the same through a live player (adds the position query)
//   BM_BaselineNaiveDft    baseline: the same 576 bins by a direct DFT
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

#include "host/core/player/player.h"
#include "host/core/spectrum/sample_tap.h"
#include "host/core/spectrum/spectrum_analyzer.h"
#include "tests/host/support/test_audio.h"

namespace zelvaro::host {
namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kNs = 1'000'000'000;

double Music(double t, int channel) {
    const double beat = std::fmod(t, 0.5);
    const double kick = std::sin(2 * std::numbers::pi * (50 + 80 * std::exp(-beat * 30)) * beat) *
                        std::exp(-beat * 8);
    const double chord = 0.1 * (std::sin(2 * std::numbers::pi * 220 * t) +
                                std::sin(2 * std::numbers::pi * 277.2 * t) +
                                std::sin(2 * std::numbers::pi * 329.6 * t + channel));
    return 0.6 * kick + chord;
}

// Four seconds of stereo music in decoder-sized chunks.
void FillTap(SampleTap& tap) {
    std::vector<float> chunk(1024 * 2);
    for (int c = 0; c < 4 * kRate / 1024; ++c) {
        for (int f = 0; f < 1024; ++f) {
            const double t = static_cast<double>(c * 1024 + f) / kRate;
            chunk[f * 2] = static_cast<float>(Music(t, 0));
            chunk[f * 2 + 1] = static_cast<float>(Music(t, 1));
        }
        tap.Push(static_cast<std::int64_t>(c) * 1024 * kNs / kRate, kRate, 2, chunk.data(), 1024);
    }
}

void BM_FrameFromTap(benchmark::State& state) {
    SampleTap tap;
    FillTap(tap);
    SpectrumAnalyzer analyzer;
    std::vector<float> block(SpectrumAnalyzer::kBlock);
    std::array<std::uint8_t, 576> row{};
    std::int64_t pos = kNs / 2;
    for (auto _ : state) {
        tap.CopyEndingAt(pos, block);
        analyzer.Compute(block, kRate, row);
        benchmark::DoNotOptimize(row.data());
        pos += 10'000'000;  // 10 ms later
        if (pos > 3 * kNs) {
            pos = kNs / 2;
        }
    }
}
BENCHMARK(BM_FrameFromTap);

void BM_PlayerFillSpectrum(benchmark::State& state) {
    zelvaro::testing::TempDir dir;
    const auto wav = dir.File("music.wav");
    zelvaro::testing::WriteWav(wav, 60, Music);
    PlayerOptions options;
    options.audioSink = "fakesink";
    Player player({wav}, options);
    player.Play();
    std::array<std::uint8_t, 576> row{};
    for (int i = 0; i < 200 && player.PositionMs() < 300; ++i) {
        player.ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (auto _ : state) {
        player.FillSpectrum(row);
        benchmark::DoNotOptimize(row.data());
    }
    state.counters["lit_bins"] =
        static_cast<double>(std::count_if(row.begin(), row.end(), [](auto v) { return v > 0; }));
}
BENCHMARK(BM_PlayerFillSpectrum)->MinTime(1.0);

void BM_BaselineNaiveDft(benchmark::State& state) {
    SampleTap tap;
    FillTap(tap);
    std::vector<float> block(SpectrumAnalyzer::kBlock);
    tap.CopyEndingAt(kNs, block);
    std::array<std::uint8_t, 576> row{};
    const int n = SpectrumAnalyzer::kBlock;
    for (auto _ : state) {
        for (int k = 1; k <= 576; ++k) {
            double re = 0, im = 0;
            for (int i = 0; i < n; ++i) {
                const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
                const double a = 2 * std::numbers::pi * k * i / n;
                re += block[i] * w * std::cos(a);
                im -= block[i] * w * std::sin(a);
            }
            const double db = 10 * std::log10((re * re + im * im) * 4 / (n * n / 4.0) + 1e-20);
            row[k - 1] = static_cast<std::uint8_t>(std::clamp((db + 66) * 255 / 66, 0.0, 255.0));
        }
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_BaselineNaiveDft);

}  // namespace
}  // namespace zelvaro::host
