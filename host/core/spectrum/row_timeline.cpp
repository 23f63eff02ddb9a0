#include "host/core/spectrum/row_timeline.h"

#include <algorithm>

namespace zelvaro::host {

void RowTimeline::Add(std::int64_t endNs, const Row& row) {
    const std::lock_guard lock(mutex_);
    // A stream that starts again counts from 0: what it had before is not heard.
    if (!rows_.empty() && rows_.back().endNs >= endNs) {
        rows_.clear();
    }
    rows_.push_back({endNs, row});
    while (rows_.front().endNs < endNs - kKeepNs) {
        rows_.pop_front();
    }
}

void RowTimeline::Clear() {
    const std::lock_guard lock(mutex_);
    rows_.clear();
}

bool RowTimeline::Take(std::int64_t heardNs, std::span<std::uint8_t> out) const {
    const std::lock_guard lock(mutex_);
    if (rows_.empty()) {
        return false;
    }
    // Rows are a step apart, so the answer's place can be worked out: it is checked,
    // and looked for only when a gap in the stream has moved it. This touches two rows
    // instead of every row a binary search would (each row is a cache line or ten).
    const std::int64_t size = static_cast<std::int64_t>(rows_.size());
    const std::int64_t guess =
        std::clamp<std::int64_t>((heardNs - rows_.front().endNs) / kStepNs, 0, size - 1);
    const auto at = static_cast<std::size_t>(guess);
    const bool placed = (guess == 0 || rows_[at].endNs <= heardNs) &&
                        (guess == size - 1 || rows_[at + 1].endNs > heardNs);
    auto it = rows_.begin() + static_cast<std::ptrdiff_t>(guess);
    if (!placed) {
        // The first row that ends after heardNs; the one before it is the answer.
        it = std::upper_bound(rows_.begin(), rows_.end(), heardNs,
                              [](std::int64_t t, const TimedRow& r) { return t < r.endNs; });
        if (it != rows_.begin()) {
            --it;
        }
    }
    std::copy_n(it->row.begin(), std::min(out.size(), it->row.size()), out.begin());
    return true;
}

}  // namespace zelvaro::host
