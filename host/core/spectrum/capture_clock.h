#pragma once
// Where in a captured stream the sample being heard lies, between buffers.
//
// A capture hands its samples over in buffers of one capture period, each as the sound
// server has mixed it; the speaker plays them about one period later, taking the
// output's latency for the one the capture asked for (the server runs its output with
// the lowest latency any of its clients asks for; a player that asks for less makes
// the rows lag what is heard by the difference). So the sample heard at `now` is
// one period behind the newest buffer's end, plus the time since that buffer arrived:
// the heard position moves on smoothly at every frame although buffers come in steps,
// which lets the period be long (few wake-ups) without a coarse spectrum.
//
// Arrived runs on the capture's streaming thread; HeardEndNs on the GUI thread.

#include <cstdint>
#include <mutex>
#include <optional>

namespace zelvaro::host {

class CaptureClock {
public:
    // A buffer that ends at stream time endNs and spans spanNs arrived at nowNs (a
    // steady clock).
    void Arrived(std::int64_t endNs, std::int64_t spanNs, std::int64_t nowNs);
    // Forgets every arrival (the capture stopped; its stream times start again at 0).
    void Reset();

    // The stream time just after the sample heard at nowNs: never past the newest
    // captured sample. The buffers of one capture follow each other without a gap. Nothing
    // when no buffer arrived, or the newest one arrived more than staleNs ago (the
    // capture stalled: what it has is not being heard any more).
    [[nodiscard]] std::optional<std::int64_t> HeardEndNs(std::int64_t nowNs,
                                                         std::int64_t staleNs) const;

private:
    struct Arrival {
        std::int64_t endNs = 0;
        std::int64_t spanNs = 0;
        std::int64_t atNs = 0;
    };
    mutable std::mutex mutex_;
    std::optional<Arrival> last_;
};

}  // namespace zelvaro::host
