/*
 * Tests GetTickCount against the real clock and against a ManualTickSource. ScopedTickSource
 * installs that source in place of the system one for its scope and restores the system one when
 * the scope ends.
 */
#include "shared/platform/tick_counter.h"

#include <gtest/gtest.h>

#include <thread>

namespace zelvaro {
namespace {

TEST(TickCounter, SystemCounterMovesForward) {
    const std::uint32_t a = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Unsigned subtraction keeps the difference right even if the counter wraps between the reads.
    // The bounds allow for a late wake-up but not for a stalled or jumping clock.
    const std::uint32_t elapsed = GetTickCount() - a;
    EXPECT_GE(elapsed, 15u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(TickCounter, ManualSourceReplacesTheSystemOneWhileInstalled) {
    // Starting 0x10 below the 32-bit limit makes the Advance of 0x20 cross zero: 0xFFFFFFF0 + 0x20
    // wraps to 0x10.
    ManualTickSource manual(0xFFFFFFF0u);
    {
        ScopedTickSource scoped(manual);
        EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
        manual.Advance(0x20);
        // It wraps like the 32-bit system counter; differences stay right.
        EXPECT_EQ(GetTickCount(), 0x10u);
        EXPECT_EQ(GetTickCount() - 0xFFFFFFF0u, 0x20u);
    }
    EXPECT_EQ(&CurrentTickSource() == &manual, false);
}

}  // namespace
}  // namespace zelvaro
