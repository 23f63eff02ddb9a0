#pragma once
// A one-shot timer on the program's tick counter, checked by the display window at every
// frame. The display's delays (hiding the status label, the deferred relayout, the pause
// of automatic scrolling after a user scroll) run on the same clock as the song, so a
// test that drives the clock by hand drives them too.

#include <cstdint>

#include "shared/platform/tick_counter.h"

namespace zelvaro {

class FrameTimer {
public:
    explicit FrameTimer(std::uint32_t intervalMs) : interval_(intervalMs) {}

    [[nodiscard]] std::uint32_t Interval() const { return interval_; }
    [[nodiscard]] bool IsActive() const { return active_; }
    // (Re)starts the count from now.
    void Start() {
        started_ = GetTickCount();
        active_ = true;
    }
    void Stop() { active_ = false; }
    // True once when the interval has passed since the start; the timer then stops.
    bool Expire() {
        if (!active_ || GetTickCount() - started_ < interval_) {
            return false;
        }
        active_ = false;
        return true;
    }

private:
    std::uint32_t interval_;
    std::uint32_t started_ = 0;
    bool active_ = false;
};

}  // namespace zelvaro
