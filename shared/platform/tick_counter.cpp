/*
 * Serves a process-wide 32-bit millisecond tick from a replaceable source that defaults to the
 * monotonic clock. ScopedTickSource swaps a source in and puts the previous one back, so nested
 * guards must end in reverse order.
 */
#include "shared/platform/tick_counter.h"

#include <time.h>

namespace zelvaro {
namespace {

const SystemTickSource kSystemTicks;
const TickSource* g_source = &kSystemTicks;

}  // namespace

std::uint32_t SystemTickSource::Now() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computed in 64 bits so the multiply cannot overflow before the cut to 32.
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);  // keep the low 32 bits: the counter wraps
}

std::uint32_t GetTickCount() {
    return g_source->Now();
}

const TickSource& CurrentTickSource() {
    return *g_source;
}

ScopedTickSource::ScopedTickSource(const TickSource& source) : previous_(g_source) {
    g_source = &source;
}

ScopedTickSource::~ScopedTickSource() {
    g_source = previous_;
}

}  // namespace zelvaro
