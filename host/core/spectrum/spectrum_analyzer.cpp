#include "host/core/spectrum/spectrum_analyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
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

}  // namespace

struct SpectrumAnalyzer::Fft {
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    fftwf_plan plan = nullptr;
    std::vector<float> window;
    float amplitudeScale = 0.0f;  // 2 / sum(window)
    int tiltRate = 0;             // rate the tilt table was made for
    std::vector<float> tiltDb;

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
    for (int i = 0; i < kBlock; ++i) {
        f.in[i] = samples[i] * f.window[i];
    }
    fftwf_execute(f.plan);
    const std::size_t bins = std::min<std::size_t>(row.size(), kBins);
    const float scale2 = f.amplitudeScale * f.amplitudeScale;
    // Power below this gives 0 even before the tilt, so its log is skipped.
    constexpr float kSilentPower = 1e-14f;
    for (std::size_t i = 0; i < bins; ++i) {
        const float re = f.out[i + 1][0];
        const float im = f.out[i + 1][1];
        const float power = (re * re + im * im) * scale2;
        if (!(power > kSilentPower)) {  // also catches NaN
            continue;
        }
        const float db = 10.0f * std::log10(power) + f.tiltDb[i];
        const float v = (db - kFloorDb) * (255.0f / -kFloorDb);
        // Rounded to the nearest value; 255.5 truncates to 255.
        row[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
    }
}

}  // namespace zelvaro::host
