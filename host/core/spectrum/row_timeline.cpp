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
    // The first row that ends after heardNs; the one before it is the answer.
    auto it = std::upper_bound(rows_.begin(), rows_.end(), heardNs,
                               [](std::int64_t t, const TimedRow& r) { return t < r.endNs; });
    if (it != rows_.begin()) {
        --it;
    }
    std::copy_n(it->row.begin(), std::min(out.size(), it->row.size()), out.begin());
    return true;
}

}  // namespace zelvaro::host
