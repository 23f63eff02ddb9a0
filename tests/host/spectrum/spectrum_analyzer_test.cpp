#include "host/core/spectrum/spectrum_analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace zelvaro::host {
namespace {

constexpr int kRate = 44100;

std::vector<float> Tone(double hz, double amplitude) {
    std::vector<float> v(SpectrumAnalyzer::kBlock);
    for (int i = 0; i < SpectrumAnalyzer::kBlock; ++i) {
        v[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate));
    }
    return v;
}

// Frequency at the centre of row value i.
double BinHz(int i) {
    return (i + 1) * static_cast<double>(kRate) / SpectrumAnalyzer::kBlock;
}

std::array<std::uint8_t, 576> Row(const std::vector<float>& samples) {
    SpectrumAnalyzer a;
    std::array<std::uint8_t, 576> row{};
    row.fill(99);
    a.Compute(samples, kRate, row);
    return row;
}

TEST(SpectrumAnalyzer, SilenceGivesZeros) {
    const auto row = Row(std::vector<float>(SpectrumAnalyzer::kBlock, 0.0f));
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](auto v) { return v == 0; }));
    // Noise far below the floor (about -100 dBFS) is silence too.
    std::vector<float> hiss(SpectrumAnalyzer::kBlock);
    for (int i = 0; i < SpectrumAnalyzer::kBlock; ++i) {
        hiss[i] = (i % 2 == 0 ? 1e-5f : -1e-5f) * static_cast<float>(i % 7) / 7.0f;
    }
    const auto quiet = Row(hiss);
    EXPECT_LE(*std::max_element(quiet.begin(), quiet.end()), 5);
}

TEST(SpectrumAnalyzer, ASineLightsItsBinAtTheDocumentedLevel) {
    struct Case {
        int bin;
        double amplitude;
        int expected;  // 255 * (dB + 66 + tilt) / 66
    } cases[] = {
        {4, 1.0, 255},                                               // 0 dBFS, 191 Hz
        {4, 0.1, static_cast<int>(std::lround(255 * 46.0 / 66))},    // -20 dBFS
        {20, 0.01, static_cast<int>(std::lround(255 * 26.0 / 66))},  // -40 dBFS, 804 Hz
        // 8.1 kHz, -40 dBFS: lifted by 3 dB per octave above 1 kHz.
        {210, 0.01,
         static_cast<int>(std::lround(255 * (26.0 + 3 * std::log2(BinHz(210) / 1000)) / 66))},
    };
    for (const auto& c : cases) {
        const auto row = Row(Tone(BinHz(c.bin), c.amplitude));
        const auto peak = std::max_element(row.begin(), row.end()) - row.begin();
        EXPECT_EQ(peak, c.bin) << c.bin;
        EXPECT_NEAR(row[c.bin], c.expected, 2) << c.bin << " at " << c.amplitude;
        // The Hann window keeps the tone out of bins a few steps away.
        EXPECT_LT(row[c.bin + 4], row[c.bin] / 2) << c.bin;
    }
}

TEST(SpectrumAnalyzer, EveryLevelOfTheRangeLandsOnItsStep) {
    // 0 to -66 dBFS in 0.7 dB steps at 191 Hz (no tilt): each value within one step of
    // 255 * (dB + 66) / 66, and a louder tone never reads lower.
    int previous = -1;
    for (double db = -65.8; db <= 0.0; db += 0.7) {
        const auto row = Row(Tone(BinHz(4), std::pow(10.0, db / 20)));
        EXPECT_NEAR(row[4], 255 * (db + 66) / 66, 1.0) << db;
        EXPECT_GE(row[4], previous) << db;
        previous = row[4];
    }
}

// The documented mapping worked out in double precision with a direct DFT: the row
// must give the same byte for every bin, except where the exact value lies so near a
// half step that float rounding may fall either way.
TEST(SpectrumAnalyzer, EveryBinMatchesTheDocumentedMapping) {
    constexpr int n = SpectrumAnalyzer::kBlock;
    std::vector<double> window(n);
    std::vector<double> cosine(n);
    std::vector<double> sine(n);
    double windowSum = 0;
    for (int i = 0; i < n; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
        windowSum += window[i];
        cosine[i] = std::cos(2 * std::numbers::pi * i / n);
        sine[i] = std::sin(2 * std::numbers::pi * i / n);
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    int compared = 0;
    for (const double scale : {0.9, 0.02, 0.0006}) {
        std::vector<float> block(n);
        for (int i = 0; i < n; ++i) {
            block[i] = static_cast<float>(
                scale *
                (0.5 * noise(random) + 0.4 * std::sin(2 * std::numbers::pi * 3000 * i / kRate)));
        }
        const auto row = Row(block);
        for (int bin = 0; bin < SpectrumAnalyzer::kBins; ++bin) {
            const int k = bin + 1;
            double re = 0;
            double im = 0;
            for (int i = 0; i < n; ++i) {
                const double x = block[i] * window[i];
                re += x * cosine[(static_cast<long>(k) * i) % n];
                im -= x * sine[(static_cast<long>(k) * i) % n];
            }
            const double power = (re * re + im * im) * std::pow(2 / windowSum, 2);
            const double hz = BinHz(bin);
            const double tilt = hz > 1000 ? 3 * std::log2(hz / 1000) : 0.0;
            const double value =
                power > 1e-14
                    ? std::clamp((10 * std::log10(power) + tilt + 66) * 255 / 66, 0.0, 255.0)
                    : 0.0;
            const double fraction = value - std::floor(value);
            if (std::abs(fraction - 0.5) < 0.02) {
                continue;  // a tie, either way is right
            }
            const auto expected = static_cast<int>(std::min(std::floor(value + 0.5), 255.0));
            EXPECT_EQ(row[bin], expected) << "bin " << bin << " at " << scale << ": " << value;
            ++compared;
        }
    }
    EXPECT_GT(compared, 3 * SpectrumAnalyzer::kBins * 9 / 10);
}

TEST(SpectrumAnalyzer, ShortBlocksAndBadRatesGiveZeros) {
    SpectrumAnalyzer a;
    std::array<std::uint8_t, 576> row{};
    row.fill(9);
    const auto tone = Tone(1000, 0.5);
    a.Compute(std::span<const float>(tone).first(100), kRate, row);
    EXPECT_EQ(*std::max_element(row.begin(), row.end()), 0);
    row.fill(9);
    a.Compute(tone, 0, row);
    EXPECT_EQ(*std::max_element(row.begin(), row.end()), 0);
    // A block holding a NaN or an infinity has no level anywhere.
    for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        auto broken = tone;
        broken[500] = bad;
        row.fill(9);
        a.Compute(broken, kRate, row);
        EXPECT_EQ(*std::max_element(row.begin(), row.end()), 0) << bad;
    }
}

}  // namespace
}  // namespace zelvaro::host
