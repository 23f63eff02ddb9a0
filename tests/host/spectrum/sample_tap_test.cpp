/*
 * Tests SampleTap, which holds pushed chunks of interleaved samples stamped with their start time
 * and rate, and copies the mono mix of the frames that end at a given stream time. Each test
 * pushes chunks with Push(start, rate, channels, data, frames), then reads them back with
 * CopyEndingAt. That call zero-fills the frames it does not hold and returns false when it holds
 * none of them.
 */
#include "host/core/spectrum/sample_tap.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvaro::host {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// Stereo frames whose mono mix is the frame's number (left n - 1, right n + 1).
std::vector<float> Numbered(int first, int count) {
    std::vector<float> v;
    for (int i = 0; i < count; ++i) {
        v.push_back(static_cast<float>(first + i - 1));
        v.push_back(static_cast<float>(first + i + 1));
    }
    return v;
}

TEST(SampleTap, CopiesTheMonoSamplesThatEndAtTheGivenTime) {
    SampleTap tap;
    // 1000 Hz: frame n has stream time n ms. Two chunks, frames 0..99 and 100..199.
    auto a = Numbered(0, 100);
    auto b = Numbered(100, 100);
    tap.Push(0, 1000, 2, a.data(), 100);
    tap.Push(100 * kMs, 1000, 2, b.data(), 100);

    std::vector<float> out(10);
    // At 1000 Hz, 105 ms is frame 105, so the ten frames read are 95..104: five from each chunk.
    ASSERT_TRUE(tap.CopyEndingAt(105 * kMs, out));
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(out[i], 95 + i) << i;  // frames 95..104, across the chunk edge
    }
    EXPECT_EQ(tap.LastFormat().rate, 1000);
    EXPECT_EQ(tap.LastFormat().channels, 2);
}

TEST(SampleTap, MissingSamplesReadAsZeroAndNoSamplesAtAllIsReported) {
    SampleTap tap;
    std::vector<float> out(10, 7.0f);
    EXPECT_FALSE(tap.CopyEndingAt(5 * kMs, out));
    EXPECT_EQ(out, std::vector<float>(10, 0.0f));

    auto a = Numbered(100, 5);  // frames 100..104 only
    tap.Push(100 * kMs, 1000, 2, a.data(), 5);
    ASSERT_TRUE(tap.CopyEndingAt(103 * kMs, out));  // frames 93..102
    // Frames 93..99 come before the only chunk and read as zero, yet the call still succeeds
    // because frames 100..102 are held.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(out[i], 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(out[7], 100);
    EXPECT_FLOAT_EQ(out[9], 102);
    EXPECT_FALSE(tap.CopyEndingAt(500 * kMs, out)) << "far past the data";

    tap.Clear();
    EXPECT_FALSE(tap.CopyEndingAt(103 * kMs, out));
}

TEST(SampleTap, KeepsOnlyTheConfiguredSpanAndDropsChunksFromBeforeAJumpBack) {
    // With a 50 ms span, chunks pushed up to 200 ms no longer include the one covering 0..20 ms.
    SampleTap tap(50 * kMs);
    for (int c = 0; c < 10; ++c) {
        auto v = Numbered(c * 20, 20);
        tap.Push(c * 20 * kMs, 1000, 2, v.data(), 20);
    }
    std::vector<float> out(5);
    EXPECT_FALSE(tap.CopyEndingAt(20 * kMs, out)) << "the oldest chunks are gone";
    EXPECT_TRUE(tap.CopyEndingAt(200 * kMs, out));

    // A new segment that starts earlier: chunks after it can never be heard.
    auto v = Numbered(0, 20);
    tap.Push(0, 1000, 2, v.data(), 20);
    // Passes whether the call fails or returns other samples: only the old frame 199 coming back
    // at 200 ms would fail it.
    EXPECT_FALSE(tap.CopyEndingAt(200 * kMs, out) && out[4] == 199.0f);
    ASSERT_TRUE(tap.CopyEndingAt(10 * kMs, out));
    EXPECT_FLOAT_EQ(out[4], 9);
}

TEST(SampleTap, IgnoresEmptyOrMalformedPushes) {
    SampleTap tap;
    float x = 1;
    // Each push has a zero rate, zero channels, null data or zero frames, so none of them adds
    // samples.
    tap.Push(0, 0, 2, &x, 1);
    tap.Push(0, 1000, 0, &x, 1);
    tap.Push(0, 1000, 1, nullptr, 1);
    tap.Push(0, 1000, 1, &x, 0);
    std::vector<float> out(4);
    EXPECT_FALSE(tap.CopyEndingAt(kMs, out));
}

}  // namespace
}  // namespace zelvaro::host
