// The follow mode's spectrum source: with test sources in place of the sound server,
// and with the default source on a sound server of the test's own.
#include "host/core/spectrum/sound_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/support/private_sound_server.h"
#include "tests/host/support/test_audio.h"

namespace zelvaro::host {
namespace {

using Row = std::array<std::uint8_t, SpectrumAnalyzer::kBins>;

bool AnyNonZero(const Row& row) {
    return std::any_of(row.begin(), row.end(), [](auto v) { return v != 0; });
}

// Fills the row until it shows something (or five seconds pass).
Row FirstSound(SoundCapture& capture) {
    Row row{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        capture.FillSpectrum(row);
        if (AnyNonZero(row)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return row;
}

// A tone of `hz` sampled at `rate`: the row peaks at its bin and is dark far from it.
::testing::AssertionResult IsTone(const Row& row, double hz, int rate) {
    // Row value i is FFT bin i + 1, (i + 1) * rate / 1152 Hz.
    const int expected = static_cast<int>(std::lround(hz * 1152 / rate)) - 1;
    const auto peak = static_cast<int>(std::max_element(row.begin(), row.end()) - row.begin());
    const int far = row[static_cast<std::size_t>(expected + 40)];
    if (std::abs(peak - expected) <= 1 && row[static_cast<std::size_t>(peak)] > 200 && far < 60) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "peak " << int{row[static_cast<std::size_t>(peak)]} << " at " << peak
           << ", expected at " << expected << "; " << far << " 40 bins above";
}

// The capture shows a clean tone of `hz` within five seconds: the first rows after the
// start are taken from a block that is only partly captured yet (the rest reads as
// silence), and on a busy machine a player may underrun now and then (a click sounds
// in every bin).
::testing::AssertionResult ShowsTone(SoundCapture& capture, double hz) {
    Row row{};
    ::testing::AssertionResult tone = ::testing::AssertionFailure() << "nothing heard";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!tone && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        capture.FillSpectrum(row);
        if (AnyNonZero(row)) {
            tone = IsTone(row, hz, capture.StreamFormat().rate);
        }
    }
    return tone;
}

TEST(SoundCapture, ASinePeaksInItsBin) {
    const struct {
        const char* source;
        double hz;
        int rate;
    } rows[] = {
        {"audiotestsrc is-live=true wave=sine freq=1000 volume=0.8", 1000, 44100},
        {"audiotestsrc is-live=true wave=sine freq=5000 volume=0.8 ! audio/x-raw,rate=48000", 5000,
         48000},
        // Not live: the capture's sink paces it by the clock.
        {"audiotestsrc wave=sine freq=300 volume=0.8", 300, 44100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.source);
        std::vector<std::string> said;
        SoundCapture capture(r.source, [&](const std::string& l) { said.push_back(l); });
        ASSERT_TRUE(capture.Start());
        EXPECT_TRUE(ShowsTone(capture, r.hz));
        EXPECT_EQ(capture.StreamFormat().rate, r.rate);
        EXPECT_TRUE(said.empty());
    }
}

TEST(SoundCapture, TheDefaultSourceHearsWhatTheServerPlays) {
    zelvaro::testing::TempDir dir;
    if (zelvaro::testing::ProgramOnPath("pulseaudio").empty()) {
        GTEST_SKIP() << "needs pulseaudio for a sound server of the test's own";
    }
    zelvaro::testing::PrivateSoundServer server(dir.Path());
    ASSERT_EQ(server.Problem(), "");
    server.Use();
    const auto sine = server.PlaySine(2000);
    std::vector<std::string> said;
    SoundCapture capture(SoundCapture::kDefaultSource,
                         [&](const std::string& l) { said.push_back(l); });
    ASSERT_TRUE(capture.Start()) << (said.empty() ? "" : said[0]);
    // The monitor gives silence until the player's stream runs.
    ASSERT_TRUE(AnyNonZero(FirstSound(capture))) << "nothing heard from the server's output";
    EXPECT_TRUE(ShowsTone(capture, 2000));
    EXPECT_TRUE(said.empty());
    capture.Stop();
    unsetenv("PULSE_SERVER");
}

TEST(SoundCapture, TheRowMovesOnBetweenLongBuffers) {
    // Noise in buffers of 150 ms: frames 20 ms apart see different samples, although
    // most pairs fall within one buffer. A pair with a silent row (the capture stalled
    // on a loaded machine) tells nothing and is not counted.
    SoundCapture capture("audiotestsrc is-live=true wave=white-noise samplesperbuffer=6615",
                         [](const std::string&) {});
    ASSERT_TRUE(capture.Start());
    ASSERT_TRUE(AnyNonZero(FirstSound(capture)));
    int pairs = 0;
    int moved = 0;
    for (int i = 0; i < 50 && pairs < 10; ++i) {
        Row before{};
        Row after{};
        capture.FillSpectrum(before);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        capture.FillSpectrum(after);
        if (AnyNonZero(before) && AnyNonZero(after)) {
            ++pairs;
            moved += before != after ? 1 : 0;
        }
    }
    ASSERT_EQ(pairs, 10);
    EXPECT_GE(moved, 6) << "the row changes only when a buffer arrives";
}

TEST(SoundCapture, StopsAndStartsAgain) {
    std::vector<std::string> said;
    SoundCapture capture("audiotestsrc is-live=true wave=sine freq=1000",
                         [&](const std::string& l) { said.push_back(l); });
    ASSERT_TRUE(capture.Start());
    ASSERT_TRUE(AnyNonZero(FirstSound(capture)));
    capture.Stop();
    EXPECT_FALSE(capture.Running());
    Row row{};
    row.fill(7);
    capture.FillSpectrum(row);
    EXPECT_FALSE(AnyNonZero(row)) << "nothing is heard from a stopped capture";
    ASSERT_TRUE(capture.Start());
    EXPECT_TRUE(AnyNonZero(FirstSound(capture)));
    EXPECT_TRUE(said.empty());
}

TEST(SoundCapture, ASourceThatEndsLeavesZerosAndSaysSoOnce) {
    std::vector<std::string> said;
    SoundCapture capture("audiotestsrc is-live=true wave=sine num-buffers=5",
                         [&](const std::string& l) { said.push_back(l); });
    ASSERT_TRUE(capture.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Row row{};
    for (int i = 0; i < 3; ++i) {
        row.fill(7);
        capture.FillSpectrum(row);
        EXPECT_FALSE(AnyNonZero(row));
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("the source ended"), std::string::npos) << said[0];
}

TEST(SoundCapture, WithoutASoundServerTheRowIsZerosAndThatIsSaidOnce) {
    // A server address that leads nowhere stands in for a machine without one.
    setenv("PULSE_SERVER", "unix:/nonexistent/zelvaro-test/native", 1);
    std::vector<std::string> said;
    SoundCapture capture(SoundCapture::kDefaultSource,
                         [&](const std::string& l) { said.push_back(l); });
    EXPECT_FALSE(capture.Start());
    EXPECT_FALSE(capture.Start());
    Row row{};
    row.fill(7);
    capture.FillSpectrum(row);
    EXPECT_FALSE(AnyNonZero(row));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with("no sound server to capture the spectrum from")) << said[0];
    // With the reason the sound library gave, not a bare "cannot start".
    EXPECT_EQ(said[0].find("it cannot start"), std::string::npos) << said[0];
    unsetenv("PULSE_SERVER");
}

TEST(SoundCapture, ABadDescriptionIsNamedInTheMessage) {
    std::vector<std::string> said;
    SoundCapture capture("nosuchelement-zelvaro freq=3",
                         [&](const std::string& l) { said.push_back(l); });
    EXPECT_FALSE(capture.Start());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("nosuchelement-zelvaro"), std::string::npos) << said[0];
}

}  // namespace
}  // namespace zelvaro::host
