/*
 * Turns spectrum bytes into the heights (zScale_) and colours (diffuse_) of a square field of
 * cubes, and optionally into an ambient colour. The VisualizationClock shared with the caller
 * gates how often Update runs. Style 0 keeps a row of bin values per step in history_, newest in
 * row 0; other styles map bins straight onto the cubes.
 */
#include "plugin/core/visualization/visualization.h"

#include <algorithm>
#include <cmath>

namespace zelvaro {

// Linear blend of each channel: t 0 gives a, t 1 gives b. t is not clamped.
scene::Color viscolor::Towards(scene::Color a, scene::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// The radius is clamped before Side() and CubeCount() are used, so every per-cube array is sized
// from the clamped value; heights start at 1.
TVisualization::TVisualization(int radius, VisualizationClock& clock)
    : radius_(std::clamp(radius, 0, kMaxRadius)), clock_(clock) {
    const auto count = static_cast<std::size_t>(CubeCount());
    zScale_.assign(count, 1.0f);
    diffuse_.resize(count);
    // Lighter towards the field's corners; the single cube of radius 0 is dark brown.
    const float corner = 3.0f * static_cast<float>(radius_ * radius_);
    for (int d = -radius_; d <= radius_; ++d) {
        for (int e = -radius_; e <= radius_; ++e) {
            const int k = (d + radius_) * Side() + (e + radius_);
            // t is the squared distance from the centre over 3·radius². For radius 2, the centre
            // has t 0 and the corner (2,2) has 8/12 ≈ 0.67, so no cube reaches the full dark-wood
            // colour.
            const float t = corner > 0 ? static_cast<float>(d * d + e * e) / corner : 0.0f;
            diffuse_[static_cast<std::size_t>(k)] =
                viscolor::Towards(viscolor::kDarkBrown, viscolor::kDarkWood, t);
        }
    }
}

float TVisualization::Spacing() const {
    return 70.0f / static_cast<float>(Side());
}

float TVisualization::CubeEdge() const {
    return 0.4f * Spacing() / 30.0f;
}

// Inverts the constructor's index k = (d+radius)·Side() + (e+radius), which puts the centre cube
// at the origin.
scene::Vec3 TVisualization::CubePosition(int k) const {
    const int d = k / Side() - radius_;
    const int e = k % Side() - radius_;
    const float step = Spacing() / 50.0f;
    return {static_cast<float>(d) * step, static_cast<float>(e) * step, 0};
}

// Example: byte 200 with gain 1 and factor 2 rounds to 400 and is capped at 255; byte 0 gives 1.
int TVisualization::BinValue(unsigned char byte, float gain, float factor) {
    const float v = std::round(static_cast<float>(byte) * gain * factor);
    // A gain driven to extremes by key presses must not leave the 1..255 range (nor
    // turn into a NaN, which no comparison would catch).
    if (!(v >= 1.0f)) {
        return 1;
    }
    return v > 255.0f ? 255 : static_cast<int>(v);
}

void TVisualization::SetCube(int k, float value) {
    // A value of 30 gives scale 1, and the colour reaches red at 250.
    zScale_[static_cast<std::size_t>(k)] = value / 30.0f;
    diffuse_[static_cast<std::size_t>(k)] =
        viscolor::Towards(viscolor::kDarkBrown, viscolor::kRed, value / 250.0f);
}

bool TVisualization::Update(const unsigned char* spectrum, const VisualizationSettings& settings,
                            std::uint32_t now) {
    // Unsigned tick arithmetic, so the 49.7-day wrap of the counter changes nothing.
    const std::uint32_t since = now - clock_.lastUpdateTick;
    // A negative UpdateTimeMs disables the gate. Example: UpdateTimeMs 40, last tick 1000 and now
    // 1030 give since 30, so nothing is updated.
    if (settings.UpdateTimeMs >= 0 && since <= static_cast<std::uint32_t>(settings.UpdateTimeMs)) {
        return false;
    }
    // A null spectrum makes every bin read as 1.
    const auto byte = [spectrum](int bin) -> unsigned char { return spectrum ? spectrum[bin] : 1; };
    const int side = Side();
    float sum = 0;
    const bool scrolling = settings.VisStyle == 0;
    if (scrolling) {
        // In this style the clock is reset only when rows shift. Between shifts, each call past
        // UpdateTimeMs rewrites row 0 in place.
        if (since > kShiftIntervalMs) {
            clock_.lastUpdateTick = now;
            for (int row = side - 1; row >= 1; --row) {
                history_[static_cast<std::size_t>(row)] =
                    history_[static_cast<std::size_t>(row - 1)];
            }
        }
        for (int i = 0; i < side; ++i) {
            const int v = BinValue(byte(i), gain_, 1.0f);
            history_[0][static_cast<std::size_t>(i)] = static_cast<float>(v);
            sum += static_cast<float>(v);
        }
    } else {
        clock_.lastUpdateTick = now;
        for (int i = 0; i < side; ++i) {
            sum += static_cast<float>(BinValue(byte(i), gain_, 2.0f));
        }
    }
    // Without beat detection the ambient colour keeps its last value. Example: a mean of 75 gives
    // t 0.5 towards blue.
    if (settings.VisEnableBeatDetection) {
        const float level = sum / static_cast<float>(side);
        ambient_ = viscolor::Towards(viscolor::kDarkBrown, viscolor::kBlue, level / 150.0f);
    }
    if (scrolling) {
        for (int row = 0; row < side; ++row) {
            for (int column = 0; column < side; ++column) {
                // Cube side·column+row sits at d = column−radius and e = row−radius, so bins run
                // along d and age along e.
                SetCube(side * column + row, History(row, column));
            }
        }
    } else {
        for (int k = 0; k < CubeCount(); ++k) {
            // Bins repeat every kBins cubes across the field.
            SetCube(k, static_cast<float>(BinValue(byte(k % kBins), gain_, 1.0f)));
        }
    }
    return true;
}

}  // namespace zelvaro
