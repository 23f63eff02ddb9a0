#pragma once
// Spectrum rows by the stream time their block ends at, one every kStepNs: the
// capture's streaming thread adds the rows of each buffer as it arrives (in one go,
// while the analyzer's tables are in the cache), and each frame the GUI thread only
// takes the row of the heard position.
//
// Add and Clear run on the streaming thread (Clear also on the GUI thread once the
// stream has stopped); Take on the GUI thread.

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>

#include "host/core/spectrum/spectrum_analyzer.h"

namespace zelvaro::host {

class RowTimeline {
public:
    using Row = std::array<std::uint8_t, SpectrumAnalyzer::kBins>;
    // The frame pace of the visualization: a row for every frame.
    static constexpr std::int64_t kStepNs = 10'000'000;
    // Rows older than this behind the newest are dropped.
    static constexpr std::int64_t kKeepNs = 1'000'000'000;

    // Calls rowFor(endNs, row) for every step the stream passes when it grows from
    // fromNs to toNs (fromNs < endNs <= toNs) and keeps the row it fills.
    template <typename RowFor>
    void AddSteps(std::int64_t fromNs, std::int64_t toNs, RowFor&& rowFor) {
        for (std::int64_t endNs = (fromNs / kStepNs + 1) * kStepNs; endNs <= toNs;
             endNs += kStepNs) {
            Row row{};
            rowFor(endNs, std::span<std::uint8_t>(row));
            Add(endNs, row);
        }
    }
    void Add(std::int64_t endNs, const Row& row);
    void Clear();

    // Fills `out` with the row of the newest block that ends at or before heardNs (the
    // oldest kept when all end later); false, with `out` untouched, when there is none.
    bool Take(std::int64_t heardNs, std::span<std::uint8_t> out) const;

private:
    struct TimedRow {
        std::int64_t endNs = 0;
        Row row{};
    };
    mutable std::mutex mutex_;
    std::deque<TimedRow> rows_;  // oldest first, ends rising
};

}  // namespace zelvaro::host
