#pragma once
// One spectrum row for the visualization from a block of mono samples.
//
// Block: 1152 samples (2 x 576), Hann window, one real FFT (FFTW, single precision).
// Row value i (0..575) is FFT bin i + 1, frequency (i + 1) * rate / 1152 (the DC bin
// is left out, so every value moves with the music); at 44.1 kHz that is 38 Hz per
// value, covering 38 Hz .. 22 kHz.
//
// Scaling: a = 2 |X| / sum(window), so a full-scale sine reads 1.0 (0 dBFS). Music's
// level falls with frequency, so values above 1 kHz are lifted by 3 dB per octave
// (treble at 8 kHz gains 9 dB). The level in dB is mapped linearly from -66 dB (value
// 0) to 0 dB (value 255) and clamped; silence, and anything below -66 dB, is 0.

#include <cstdint>
#include <memory>
#include <span>

namespace zelvaro::host {

class SpectrumAnalyzer {
public:
    static constexpr int kBlock = 1152;
    static constexpr int kBins = 576;
    static constexpr float kFloorDb = -66.0f;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // samples: kBlock mono samples, oldest first; rate: their sample rate.
    void Compute(std::span<const float> samples, int rate, std::span<std::uint8_t> row);

private:
    struct Fft;
    std::unique_ptr<Fft> fft_;
};

}  // namespace zelvaro::host
