#include "host/core/spectrum/spectrum_analyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <vector>

namespace zelvaro::host {
namespace {

// FFTW's planner is not thread-safe; plans are made under this lock.
std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

// log2 of a positive finite float, within 3e-6 (a hundred-thousandth of a row step),
// without a branch or a library call, so that the loop over the bins vectorizes: the
// rows of a capture are made ten at a time and the log was half of each.
float FastLog2(float x) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    // Split x into 2^e * m with m in [2/3, 4/3), where the polynomial is fitted.
    const std::uint32_t shifted = bits - 0x3f2aaaabu;  // the bits of 2/3
    const auto e = static_cast<float>(static_cast<std::int32_t>(shifted) >> 23);
    const float t = std::bit_cast<float>(bits - (shifted & 0xff800000u)) - 1.0f;
    // Least-squares fit of log2(1 + t) on [-1/3, 1/3].
    const float p =
        t *
        (1.44273184f +
         t * (-0.721403697f +
              t * (0.478298786f + t * (-0.357703166f + t * (0.333583018f + t * -0.284405332f)))));
    return e + p;
}

// The two loops over whole blocks, on arrays that cannot overlap, so that they vectorize
// at -O2 as well.
void Windowed(const float* __restrict samples, const float* __restrict window,
              float* __restrict in) {
    for (int i = 0; i < SpectrumAnalyzer::kBlock; ++i) {
        in[i] = samples[i] * window[i];
    }
}

// Each bin's row value (0..255.5, truncated by the caller) from its interleaved complex
// FFT output.
void Levels(const float* __restrict spectrum, float scale2, const float* __restrict tiltDb,
            float* __restrict level) {
    // Power below this gives 0 even before the tilt; such bins (and NaN) read 0.
    constexpr float kSilentPower = 1e-14f;
    constexpr float kDbPerLog2 = 3.0102999566f;  // 10 log10(2)
    constexpr float kFloorDb = SpectrumAnalyzer::kFloorDb;
    for (int i = 0; i < SpectrumAnalyzer::kBins; ++i) {
        const float re = spectrum[2 * i];
        const float im = spectrum[2 * i + 1];
        const float power = (re * re + im * im) * scale2;
        const bool heard = power > kSilentPower;  // false for NaN too
        const float db = kDbPerLog2 * FastLog2(heard ? power : 1.0f) + tiltDb[i];
        float v = (db - kFloorDb) * (255.0f / -kFloorDb);
        v = v > 0.0f ? v : 0.0f;  // plain selects, not std::clamp: they vectorize
        v = v < 255.0f ? v : 255.0f;
        // Rounded to the nearest value; 255.5 truncates to 255.
        level[i] = heard ? v + 0.5f : 0.0f;
    }
}

}  // namespace

struct SpectrumAnalyzer::Fft {
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan plan = nullptr;
    std::vector<float> window;
    float amplitudeScale = 0.0f;  // 2 / sum(window)
    int tiltRate = 0;             // rate the tilt table was made for
    std::vector<float> tiltDb;
    std::vector<float> level = std::vector<float>(kBins);

    Fft() {
        in = fftwf_alloc_real(kBlock);
        out = fftwf_alloc_complex(kBlock / 2 + 1);
        std::lock_guard lock(PlannerMutex());
        plan = fftwf_plan_dft_r2c_1d(kBlock, in, out, FFTW_ESTIMATE);
        window.resize(kBlock);
        double sum = 0.0;
        for (int i = 0; i < kBlock; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kBlock);
            window[i] = static_cast<float>(w);
            sum += w;
        }
        amplitudeScale = static_cast<float>(2.0 / sum);
    }
    ~Fft() {
        {
            std::lock_guard lock(PlannerMutex());
            fftwf_destroy_plan(plan);
        }
        fftwf_free(out);
        fftwf_free(in);
    }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    void MakeTilt(int rate) {
        tiltRate = rate;
        tiltDb.resize(kBins);
        for (int i = 0; i < kBins; ++i) {
            const double f = static_cast<double>(i + 1) * rate / kBlock;
            tiltDb[i] = f > 1000.0 ? static_cast<float>(3.0 * std::log2(f / 1000.0)) : 0.0f;
        }
    }
};

SpectrumAnalyzer::SpectrumAnalyzer() : fft_(std::make_unique<Fft>()) {}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::Compute(std::span<const float> samples, int rate,
                               std::span<std::uint8_t> row) {
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    if (samples.size() < static_cast<std::size_t>(kBlock) || rate <= 0) {
        return;
    }
    auto& f = *fft_;
    if (f.tiltRate != rate) {
        f.MakeTilt(rate);
    }
    Windowed(samples.data(), f.window.data(), f.in);
    fftwf_execute(f.plan);
    Levels(&f.out[1][0], f.amplitudeScale * f.amplitudeScale, f.tiltDb.data(), f.level.data());
    const std::size_t bins = std::min<std::size_t>(row.size(), kBins);
    for (std::size_t i = 0; i < bins; ++i) {
        row[i] = static_cast<std::uint8_t>(f.level[i]);
    }
}

}  // namespace zelvaro::host
