// Where the heard sample lies between the capture's buffers.
#include "host/core/spectrum/capture_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace zelvaro::host {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kStale = 250 * kMs;

TEST(CaptureClock, MovesOnBetweenBuffersAndStopsAtTheNewestSample) {
    CaptureClock clock;
    EXPECT_EQ(clock.HeardEndNs(0, kStale), std::nullopt) << "nothing arrived yet";
    // A 100 ms buffer ending at stream time 300 ms arrives at 1000 ms.
    clock.Arrived(300 * kMs, 100 * kMs, 1000 * kMs);
    const struct {
        std::int64_t nowMs;
        std::int64_t heardMs;
    } rows[] = {
        {1000, 200},  // on arrival: one period behind the newest sample
        {1010, 210},  // then on with the time between frames
        {1070, 270}, {1100, 300},
        {1180, 300},  // the next buffer is late: held at the newest sample
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nowMs);
        EXPECT_EQ(clock.HeardEndNs(r.nowMs * kMs, kStale), r.heardMs * kMs);
    }
    // It arrives and the clock goes on from where it stood.
    clock.Arrived(400 * kMs, 100 * kMs, 1190 * kMs);
    EXPECT_EQ(clock.HeardEndNs(1190 * kMs, kStale), 300 * kMs);
    EXPECT_EQ(clock.HeardEndNs(1220 * kMs, kStale), 330 * kMs);
    // One that comes early moves it on to its own start, never back.
    clock.Arrived(500 * kMs, 100 * kMs, 1250 * kMs);
    EXPECT_EQ(clock.HeardEndNs(1250 * kMs, kStale), 400 * kMs);
}

TEST(CaptureClock, AStalledCaptureIsNotHeardAndAResetStartsAfresh) {
    CaptureClock clock;
    clock.Arrived(500 * kMs, 100 * kMs, 1000 * kMs);
    EXPECT_EQ(clock.HeardEndNs(1250 * kMs, kStale), 500 * kMs);
    EXPECT_EQ(clock.HeardEndNs(1251 * kMs, kStale), std::nullopt);
    // A new capture counts its stream from 0 again.
    clock.Reset();
    EXPECT_EQ(clock.HeardEndNs(1300 * kMs, kStale), std::nullopt);
    clock.Arrived(100 * kMs, 100 * kMs, 1300 * kMs);
    EXPECT_EQ(clock.HeardEndNs(1300 * kMs, kStale), 0);
}

}  // namespace
}  // namespace zelvaro::host
