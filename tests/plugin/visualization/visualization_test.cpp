// The field of cubes as numbers: construction, bin values, both styles, the pace of
// updates, beat detection and which cube shows which bin.

#include "plugin/core/visualization/visualization.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace zelvaro {
namespace {

using viscolor::kBlue;
using viscolor::kDarkBrown;
using viscolor::kDarkWood;
using viscolor::kRed;
using viscolor::Towards;

constexpr VisualizationSettings kScrolling{40, 0, false};
constexpr VisualizationSettings kPlain{40, 1, false};

std::array<unsigned char, 576> Spectrum(int (*value)(int bin)) {
    std::array<unsigned char, 576> s{};
    for (int i = 0; i < 576; ++i) {
        s[static_cast<std::size_t>(i)] = static_cast<unsigned char>(value(i));
    }
    return s;
}

void ExpectColor(scene::Color actual, scene::Color expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5);
    EXPECT_NEAR(actual.g, expected.g, 1e-5);
    EXPECT_NEAR(actual.b, expected.b, 1e-5);
    EXPECT_NEAR(actual.a, expected.a, 1e-5);
}

TEST(VisualizationTest, RadiusIsKeptWithinZeroToEighteen) {
    VisualizationClock clock;
    const struct {
        int asked, radius, cubes;
    } cases[] = {{-3, 0, 1}, {0, 0, 1}, {3, 3, 49}, {18, 18, 1369}, {19, 18, 1369}};
    for (const auto& c : cases) {
        const TVisualization v(c.asked, clock);
        EXPECT_EQ(v.Radius(), c.radius) << c.asked;
        EXPECT_EQ(v.CubeCount(), c.cubes) << c.asked;
        EXPECT_FLOAT_EQ(v.Gain(), 1.0f);
    }
}

TEST(VisualizationTest, CubesStandOnAGridColouredTowardsTheCorners) {
    VisualizationClock clock;
    const TVisualization v(3, clock);
    EXPECT_FLOAT_EQ(v.Spacing(), 10.0f);
    EXPECT_FLOAT_EQ(v.CubeEdge(), 0.4f * 10 / 30);
    // Cube k = (d + r)(2r + 1) + (e + r): d along x, e along y.
    const scene::Vec3 first = v.CubePosition(0);
    EXPECT_FLOAT_EQ(first.x, -3 * 10 / 50.0f);
    EXPECT_FLOAT_EQ(first.y, -3 * 10 / 50.0f);
    const scene::Vec3 k9 = v.CubePosition(9);  // d = -2, e = -1
    EXPECT_FLOAT_EQ(k9.x, -2 * 0.2f);
    EXPECT_FLOAT_EQ(k9.y, -1 * 0.2f);
    EXPECT_FLOAT_EQ(v.CubeZScale(24), 1.0f);
    ExpectColor(v.CubeDiffuse(24), kDarkBrown);                                // the centre
    ExpectColor(v.CubeDiffuse(48), Towards(kDarkBrown, kDarkWood, 2.0f / 3));  // a corner
    // Radius 0: one cube at the centre, dark brown.
    const TVisualization single(0, clock);
    EXPECT_FLOAT_EQ(single.CubePosition(0).x, 0);
    ExpectColor(single.CubeDiffuse(0), kDarkBrown);
}

TEST(VisualizationTest, BinValuesAreRoundedAndKeptWithinOneTo255) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        unsigned char byte;
        float gain, factor;
        int value;
    } cases[] = {
        {100, 1.0f, 1, 100}, {100, 1.1f, 1, 110}, {3, 0.5f, 1, 2},     {0, 1.0f, 1, 1},
        {0, 1.0f, 2, 1},     {200, 1.0f, 2, 255}, {255, 1.1f, 1, 255}, {10, 0.0f, 1, 1},
        {10, nan, 1, 1},     {10, -5.0f, 1, 1},   {40, 2.0f, 2, 160},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TVisualization::BinValue(c.byte, c.gain, c.factor), c.value)
            << int{c.byte} << " x " << c.gain << " x " << c.factor;
    }
}

TEST(VisualizationTest, WithoutASourceOrInSilenceEveryBinReadsOne) {
    VisualizationClock clock;
    const auto silence = Spectrum([](int) { return 0; });
    for (const unsigned char* source :
         {static_cast<const unsigned char*>(nullptr), silence.data()}) {
        for (const VisualizationSettings& style : {kScrolling, kPlain}) {
            TVisualization v(2, clock);
            clock.lastUpdateTick = 0;
            ASSERT_TRUE(v.Update(source, style, 1000));
            for (int k = 0; k < v.CubeCount(); ++k) {
                if (style.VisStyle == 0 && k % v.Side() != 0) {
                    continue;  // older rows are still empty in the scrolling style
                }
                EXPECT_FLOAT_EQ(v.CubeZScale(k), 1.0f / 30) << k;
                ExpectColor(v.CubeDiffuse(k), Towards(kDarkBrown, kRed, 1.0f / 250));
            }
        }
    }
}

TEST(VisualizationTest, UpdatesComeNoFasterThanTheUpdateTime) {
    VisualizationClock clock;
    TVisualization v(1, clock);
    const auto s = Spectrum([](int) { return 60; });
    EXPECT_TRUE(v.Update(s.data(), kPlain, 1000));
    EXPECT_FALSE(v.Update(s.data(), kPlain, 1040));  // not later than last + 40
    EXPECT_TRUE(v.Update(s.data(), kPlain, 1041));
    // The counter wraps after 49.7 days; the pace does not notice.
    clock.lastUpdateTick = 0xFFFFFFF0u;
    EXPECT_FALSE(v.Update(s.data(), kPlain, 0x10u));
    EXPECT_TRUE(v.Update(s.data(), kPlain, 0x20u));
}

TEST(VisualizationTest, ScrollingShiftsAtMostEvery30MsAndRecomputesTheNewestRow) {
    VisualizationClock clock;
    TVisualization v(2, clock);
    const VisualizationSettings fast{10, 0, false};
    auto first = Spectrum([](int bin) { return 10 + bin; });
    auto second = Spectrum([](int bin) { return 100 + bin; });
    ASSERT_TRUE(v.Update(first.data(), fast, 1000));
    EXPECT_FLOAT_EQ(v.History(0, 3), 13);
    EXPECT_FLOAT_EQ(v.History(1, 3), 0);
    // 15 ms later: past the update time, not past 30 ms: the newest row only.
    ASSERT_TRUE(v.Update(second.data(), fast, 1015));
    EXPECT_FLOAT_EQ(v.History(0, 3), 103);
    EXPECT_FLOAT_EQ(v.History(1, 3), 0);
    // The shift counts from the last one (1000), not from the last frame.
    ASSERT_TRUE(v.Update(first.data(), fast, 1031));
    EXPECT_FLOAT_EQ(v.History(0, 3), 13);
    EXPECT_FLOAT_EQ(v.History(1, 3), 103);
    // The newest row is at the grid's -y edge, bin 0 at -x: cube (2r + 1) x column + row.
    const int side = v.Side();
    EXPECT_FLOAT_EQ(v.CubePosition(side * 0 + 0).x, -2 * v.Spacing() / 50);
    EXPECT_FLOAT_EQ(v.CubePosition(side * 3 + 0).y, -2 * v.Spacing() / 50);
    EXPECT_FLOAT_EQ(v.CubeZScale(side * 3 + 0), 13.0f / 30);
    EXPECT_FLOAT_EQ(v.CubeZScale(side * 3 + 1), 103.0f / 30);
    ExpectColor(v.CubeDiffuse(side * 3 + 1), Towards(kDarkBrown, kRed, 103.0f / 250));
}

TEST(VisualizationTest, PlainShowsBinKMod255AndSumsWithFactorTwo) {
    VisualizationClock clock;
    TVisualization v(18, clock);
    const auto s = Spectrum([](int bin) { return bin % 100 + 1; });
    const VisualizationSettings beat{40, 7, true};  // any style but 0 is plain
    ASSERT_TRUE(v.Update(s.data(), beat, 500));
    EXPECT_FLOAT_EQ(v.CubeZScale(254), 55.0f / 30);  // bin 254
    EXPECT_FLOAT_EQ(v.CubeZScale(255), 1.0f / 30);   // bin 0 again
    EXPECT_FLOAT_EQ(v.CubeZScale(300), 46.0f / 30);  // bin 45
    // Beat level: bins 0..36 with factor 2, averaged.
    float sum = 0;
    for (int i = 0; i < 37; ++i) {
        sum += static_cast<float>(2 * (i + 1));
    }
    ExpectColor(v.Ambient(), Towards(kDarkBrown, kBlue, sum / 37 / 150));
}

TEST(VisualizationTest, BeatColourIsNotClampedAndRadiusZeroUsesItsOneBin) {
    VisualizationClock clock;
    TVisualization loud(0, clock);
    const auto full = Spectrum([](int bin) { return bin == 0 ? 255 : 0; });
    ASSERT_TRUE(loud.Update(full.data(), {40, 0, true}, 100));
    EXPECT_FLOAT_EQ(loud.CubeZScale(0), 255.0f / 30);
    const scene::Color ambient = loud.Ambient();
    EXPECT_GT(ambient.b, 1.0f);  // past blue
    EXPECT_LT(ambient.r, 0.0f);
    ExpectColor(ambient, Towards(kDarkBrown, kBlue, 255.0f / 150));
    // Without beat detection the ambient colour stays as it was.
    TVisualization quiet(0, clock);
    ASSERT_TRUE(quiet.Update(full.data(), kScrolling, 200));
    ExpectColor(quiet.Ambient(), viscolor::kDefaultAmbient);
}

TEST(VisualizationTest, GainScalesEveryBin) {
    VisualizationClock clock;
    TVisualization v(0, clock);
    const auto s = Spectrum([](int) { return 100; });
    v.SetGain(1.1f * 1.1f);
    ASSERT_TRUE(v.Update(s.data(), kPlain, 100));
    EXPECT_FLOAT_EQ(v.CubeZScale(0), 121.0f / 30);
}

}  // namespace
}  // namespace zelvaro
