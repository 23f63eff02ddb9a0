#include "host/core/spectrum/capture_clock.h"

#include <algorithm>

namespace zelvaro::host {

void CaptureClock::Arrived(std::int64_t endNs, std::int64_t spanNs, std::int64_t nowNs) {
    const std::lock_guard lock(mutex_);
    last_ = Arrival{endNs, std::max<std::int64_t>(spanNs, 0), nowNs};
}

void CaptureClock::Reset() {
    const std::lock_guard lock(mutex_);
    last_.reset();
}

std::optional<std::int64_t> CaptureClock::HeardEndNs(std::int64_t nowNs,
                                                     std::int64_t staleNs) const {
    const std::lock_guard lock(mutex_);
    if (!last_ || nowNs - last_->atNs > staleNs) {
        return std::nullopt;
    }
    // Each buffer starts where the one before ended, and the answer stays within the
    // newest one: so it never goes back in time, whether a buffer comes early or late.
    const std::int64_t since = std::max<std::int64_t>(nowNs - last_->atNs, 0);
    return std::min(last_->endNs - last_->spanNs + since, last_->endNs);
}

}  // namespace zelvaro::host
