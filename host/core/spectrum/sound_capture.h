#pragma once
// The spectrum of what the sound server plays, for a player that plays elsewhere: a
// GStreamer capture (by default the monitor of the default output, through pulsesrc,
// which PulseAudio and PipeWire's Pulse server both serve) feeds a sample tap, and
// the same analyzer as the built-in player's makes a row for every 10 ms of each
// buffer as it arrives; every frame takes the row of the sample being heard (see
// CaptureClock). The default capture period is 100 ms: ten buffers a second keep the
// sound server's client threads mostly asleep, and the clock moves the row on between
// them at every frame.
//
// A capture that cannot start or fails later is said once through `report`; the row is
// then all zeros, as it is when no sample has arrived for a while.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/core/player/player_control.h"
#include "host/core/spectrum/capture_clock.h"
#include "host/core/spectrum/row_timeline.h"
#include "host/core/spectrum/sample_tap.h"
#include "host/core/spectrum/spectrum_analyzer.h"

namespace zelvaro::host {

class SoundCapture final : public SpectrumSource {
public:
    // The source part of a gst-launch description.
    static constexpr const char* kDefaultSource =
        "pulsesrc device=@DEFAULT_MONITOR@ client-name=zelvaro latency-time=100000 "
        "buffer-time=400000";
    // Samples older than this are not heard any more: the row goes to zeros.
    static constexpr std::int64_t kStaleMs = 250;

    // source: a gst-launch description of the source part (for example
    // "audiotestsrc is-live=true wave=sine freq=1000"); the converter and sink are
    // added here.
    SoundCapture(std::string source, std::function<void(const std::string&)> report);
    ~SoundCapture() override;
    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

    // Starts capturing; false (said once) when it cannot. A capture that has failed is
    // not tried again.
    bool Start();
    // Stops capturing (a monitor stream left open would keep the sound server's output
    // awake).
    void Stop();
    [[nodiscard]] bool Running() const { return running_; }

    void FillSpectrum(std::span<std::uint8_t> row) override;
    [[nodiscard]] SampleTap::Format StreamFormat() const override { return tap_.LastFormat(); }

private:
    struct Pipeline;

    void Fail(const std::string& why);
    void ProcessEvents();

    std::string source_;
    std::function<void(const std::string&)> report_;
    bool running_ = false;
    bool failed_ = false;
    SampleTap tap_;
    // The streaming thread's while a pipeline runs.
    SpectrumAnalyzer analyzer_;
    std::vector<float> block_;
    RowTimeline rows_;
    CaptureClock clock_;
    std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace zelvaro::host
