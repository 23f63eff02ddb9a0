/*
 * Keeps recent decoded audio as mono chunks stamped with stream times. Push mixes each buffer
 * down, appends it, then trims chunks too old behind the newest and chunks left ahead after a
 * backward jump. CopyEndingAt fills a block of samples ending at a given time from whichever
 * chunks overlap it. One mutex guards the chunks, the spare buffers and the last format, shared by
 * the pushing and reading threads. Buffers of dropped chunks are kept in spare_ and reused by
 * later pushes.
 */
#include "host/core/spectrum/sample_tap.h"

#include <algorithm>
#include <cmath>

namespace zelvaro::host {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// Truncates toward zero: 441 frames at 44100 Hz give 10,000,000 ns.
std::int64_t FramesToNs(std::int64_t frames, int rate) {
    return frames * kNsPerSecond / rate;
}

}  // namespace

SampleTap::SampleTap(std::int64_t keepNs) : keepNs_(keepNs) {}

void SampleTap::Push(std::int64_t startNs, int rate, int channels, const float* interleaved,
                     std::size_t frames) {
    // Rejected input leaves the stored format and chunks as they were.
    if (rate <= 0 || channels <= 0 || frames == 0 || interleaved == nullptr) {
        return;
    }
    std::lock_guard lock(mutex_);
    // Each accepted push records its format, so LastFormat reports the newest buffer's.
    format_ = {rate, channels};
    std::vector<float> mono;
    // A spare buffer is reused so that a push does not allocate anew.
    if (!spare_.empty()) {
        mono = std::move(spare_.back());
        spare_.pop_back();
    }
    mono.resize(frames);
    // Channels are averaged, so a stereo frame of 0.5 and -0.1 becomes 0.2.
    const float scale = 1.0f / static_cast<float>(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) {
            sum += interleaved[f * channels + c];
        }
        mono[f] = sum * scale;
    }
    // For example, 1024 frames at 48000 Hz end 21,333,333 ns after startNs.
    const std::int64_t endNs = startNs + FramesToNs(static_cast<std::int64_t>(frames), rate);
    chunks_.push_back({startNs, endNs, rate, std::move(mono)});
    const std::int64_t newest = endNs;
    // At least one chunk always stays. A chunk goes once its end lies more than keepNs before the
    // newest end.
    while (chunks_.size() > 1 && newest - chunks_.front().endNs > keepNs_) {
        spare_.push_back(std::move(chunks_.front().samples));
        chunks_.pop_front();
    }
    // A stream that jumped backwards (a new segment without a flush) leaves chunks
    // from the future; they can never be heard, so they go.
    while (chunks_.size() > 1 && chunks_.front().startNs > startNs) {
        spare_.push_back(std::move(chunks_.front().samples));
        chunks_.pop_front();
    }
}

void SampleTap::Clear() {
    std::lock_guard lock(mutex_);
    for (auto& c : chunks_) {
        spare_.push_back(std::move(c.samples));
    }
    chunks_.clear();
}

SampleTap::Format SampleTap::LastFormat() const {
    std::lock_guard lock(mutex_);
    return format_;
}

std::optional<std::int64_t> SampleTap::NewestEndNs() const {
    std::lock_guard lock(mutex_);
    if (chunks_.empty()) {
        return std::nullopt;
    }
    return chunks_.back().endNs;
}

bool SampleTap::CopyEndingAt(std::int64_t endNs, std::span<float> out) const {
    // Zeroing first means gaps and every false return leave zeros in out.
    std::fill(out.begin(), out.end(), 0.0f);
    const auto n = static_cast<std::int64_t>(out.size());
    if (n == 0) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // The rate of the block is the rate of the newest chunk that starts before endNs.
    const Chunk* anchor = nullptr;
    // The newest chunk starting before endNs sets the rate. Chunks of other rates are passed over
    // below, so a rate change leaves zeros in part of the block.
    for (auto it = chunks_.rbegin(); it != chunks_.rend(); ++it) {
        if (it->startNs < endNs) {
            anchor = &*it;
            break;
        }
    }
    if (anchor == nullptr) {
        return false;
    }
    const int rate = anchor->rate;
    // For example, 1024 samples at 44100 Hz start 23,219,954 ns before endNs.
    const std::int64_t startNs = endNs - FramesToNs(n, rate);
    bool any = false;
    for (const auto& c : chunks_) {
        if (c.rate != rate || c.endNs <= startNs || c.startNs >= endNs) {
            continue;
        }
        // First output index whose time lies at or after the chunk's start.
        std::int64_t j = 0;
        if (c.startNs > startNs) {
            // Ceiling division finds the first slot at or after the chunk's start. A chunk
            // starting 50,000 ns into a 48000 Hz block gives ceil(2.4) = 3.
            j = ((c.startNs - startNs) * rate + kNsPerSecond - 1) / kNsPerSecond;
        }
        const std::int64_t tj = startNs + FramesToNs(j, rate);
        // The chunk sample nearest that slot's time, rounded. Slots and samples then advance
        // together until either runs out.
        std::int64_t k = ((tj - c.startNs) * rate + kNsPerSecond / 2) / kNsPerSecond;
        const auto size = static_cast<std::int64_t>(c.samples.size());
        for (; j < n && k < size; ++j, ++k) {
            out[static_cast<std::size_t>(j)] = c.samples[static_cast<std::size_t>(k)];
            any = true;
        }
    }
    // True once any chunk supplied at least one sample.
    return any;
}

}  // namespace zelvaro::host
