#pragma once
// TVisualization: the state and arithmetic of the field of cubes under the lyrics. A
// square grid of (2r + 1) x (2r + 1) cubes, each stretched along its z axis by one
// spectrum value and coloured from dark brown towards red by it. In the "Scrolling"
// style one edge of the grid shows the newest spectrum and older ones move across it
// row by row; in the "Plain" style every cube shows one bin of the current frame. With
// beat detection the whole field's ambient colour goes towards blue with the average
// level.
//
// Everything here is plain numbers, so that it can be checked without a display; the
// scene side (TCubeVisualization) copies heights and colours onto the drawn cubes.

#include <array>
#include <cstdint>
#include <vector>

#include "plugin/core/scene/color.h"
#include "plugin/core/scene/scene_math.h"

namespace zelvaro {

// The settings an update step reads.
struct VisualizationSettings {
    std::int32_t UpdateTimeMs = 40;
    std::int32_t VisStyle = 0;  // 0 "Scrolling"; anything else "Plain"
    bool VisEnableBeatDetection = false;
};

// The tick of the last update step. One for the display, not for each field: a field
// built anew after a radius change goes on with the same pace.
struct VisualizationClock {
    std::uint32_t lastUpdateTick = 0;
};

namespace viscolor {
inline constexpr scene::Color kDarkBrown{0.36f, 0.25f, 0.20f, 1};
inline constexpr scene::Color kDarkWood{0.52f, 0.37f, 0.26f, 1};
inline constexpr scene::Color kRed{1, 0, 0, 1};
inline constexpr scene::Color kBlue{0, 0, 1, 1};
// The material's ambient colour until beat detection sets it.
inline constexpr scene::Color kDefaultAmbient{0.2f, 0.2f, 0.2f, 1};

// From `a` towards `b` by `t`, component by component; `t` is not clamped.
[[nodiscard]] scene::Color Towards(scene::Color a, scene::Color b, float t);
}  // namespace viscolor

class TVisualization {
public:
    static constexpr int kMaxRadius = 18;
    static constexpr int kHistorySize = 38;
    // Spectrum bytes the field reads: bins 0 to 254.
    static constexpr int kBins = 255;
    // Scrolling moves the history on at most this often.
    static constexpr std::uint32_t kShiftIntervalMs = 30;

    // A radius above 18 is taken as 18, one below 0 as 0. The gain starts at 1.
    TVisualization(int radius, VisualizationClock& clock);
    virtual ~TVisualization() = default;
    TVisualization(const TVisualization&) = delete;
    TVisualization& operator=(const TVisualization&) = delete;

    // One update step at tick `now` from the host's first spectrum row (576 bytes, or
    // null before the host published one: every bin then reads 1). True when the step
    // ran (the cubes changed); false when it came too soon after the last one.
    virtual bool Update(const unsigned char* spectrum, const VisualizationSettings& settings,
                        std::uint32_t now);

    // A spectrum byte times the gain and `factor`, rounded, kept within 1..255.
    [[nodiscard]] static int BinValue(unsigned char byte, float gain, float factor);

    [[nodiscard]] int Radius() const { return radius_; }
    // Cubes along one side: 2r + 1.
    [[nodiscard]] int Side() const { return 2 * radius_ + 1; }
    [[nodiscard]] int CubeCount() const { return Side() * Side(); }
    [[nodiscard]] float Gain() const { return gain_; }
    void SetGain(float gain) { gain_ = gain; }

    // Distance between cube centres, and a cube's edge, in the group's units.
    [[nodiscard]] float Spacing() const;
    [[nodiscard]] float CubeEdge() const;
    // Cube k = (d + r)(2r + 1) + (e + r) stands at (d, e) x spacing / 50.
    [[nodiscard]] scene::Vec3 CubePosition(int k) const;
    // How far cube k is stretched along z (1 until the first update).
    [[nodiscard]] float CubeZScale(int k) const { return zScale_[static_cast<std::size_t>(k)]; }
    [[nodiscard]] scene::Color CubeDiffuse(int k) const {
        return diffuse_[static_cast<std::size_t>(k)];
    }
    // The ambient colour every cube shares.
    [[nodiscard]] scene::Color Ambient() const { return ambient_; }
    // Age `row` (0 newest), bin `column`.
    [[nodiscard]] float History(int row, int column) const {
        return history_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }

private:
    void SetCube(int k, float value);

    int radius_;
    float gain_ = 1.0f;
    VisualizationClock& clock_;
    std::array<std::array<float, kHistorySize>, kHistorySize> history_{};
    std::vector<float> zScale_;
    std::vector<scene::Color> diffuse_;
    scene::Color ambient_ = viscolor::kDefaultAmbient;
};

}  // namespace zelvaro
