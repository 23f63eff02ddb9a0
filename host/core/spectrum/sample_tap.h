#pragma once
// The decoded samples of the last few seconds, as a mono mix with their stream times,
// so that the spectrum can be taken from the samples heard at the playback position
// rather than from whatever the decoder happens to be working on.
//
// Push runs on the decoder's streaming thread; Copy on the GUI thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace zelvaro::host {

class SampleTap {
public:
    struct Format {
        int rate = 44100;
        int channels = 2;
    };

    // keepNs: how much audio to keep; the decoder runs ahead of the output by up to
    // the sink's buffering plus its queue, so this must exceed that.
    explicit SampleTap(std::int64_t keepNs = 4'000'000'000);

    // Interleaved float frames whose first frame has stream time startNs.
    void Push(std::int64_t startNs, int rate, int channels, const float* interleaved,
              std::size_t frames);
    // Forgets every sample (after a seek, a stop or a change of song).
    void Clear();

    // Fills `out` with the mono samples that end at stream time endNs (the last sample
    // lies just before endNs). Samples the tap does not hold read as 0. False, with
    // `out` all zeros, when no stored sample falls into that span.
    bool CopyEndingAt(std::int64_t endNs, std::span<float> out) const;

    [[nodiscard]] Format LastFormat() const;
    // Stream time just after the newest stored sample; nothing while the tap is empty.
    [[nodiscard]] std::optional<std::int64_t> NewestEndNs() const;

private:
    struct Chunk {
        std::int64_t startNs = 0;
        std::int64_t endNs = 0;  // worked out once: every block copy passes every chunk
        int rate = 0;
        std::vector<float> samples;
    };

    std::int64_t keepNs_;
    mutable std::mutex mutex_;
    std::deque<Chunk> chunks_;
    std::vector<std::vector<float>> spare_;  // buffers of dropped chunks, reused
    Format format_;
};

}  // namespace zelvaro::host
