// Rows by the stream time their block ends at.
#include "host/core/spectrum/row_timeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace zelvaro::host {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// A row that tells which step it was made for.
void Mark(std::int64_t endNs, std::span<std::uint8_t> row) {
    row[0] = static_cast<std::uint8_t>(endNs / RowTimeline::kStepNs);
}

int Taken(const RowTimeline& rows, std::int64_t heardNs) {
    RowTimeline::Row row{};
    row[0] = 255;
    return rows.Take(heardNs, row) ? row[0] : -1;
}

TEST(RowTimeline, MakesARowForEveryStepABufferPasses) {
    RowTimeline rows;
    std::vector<std::int64_t> made;
    const auto record = [&](std::int64_t endNs, std::span<std::uint8_t> row) {
        made.push_back(endNs / kMs);
        Mark(endNs, row);
    };
    rows.AddSteps(0, 23 * kMs, record);         // a buffer of 23 ms
    rows.AddSteps(23 * kMs, 46 * kMs, record);  // and the next
    rows.AddSteps(46 * kMs, 48 * kMs, record);  // one that passes no step
    EXPECT_EQ(made, (std::vector<std::int64_t>{10, 20, 30, 40}));
    const struct {
        std::int64_t heardMs;
        int row;
    } cases[] = {
        {5, 1},                               // before the first row: the oldest
        {10, 1},                              // a row counts from the moment its block ends
        {19, 1}, {20, 2}, {45, 4}, {900, 4},  // past the newest: the newest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heardMs);
        EXPECT_EQ(Taken(rows, c.heardMs * kMs), c.row);
    }
    // A stream that skipped ahead leaves a gap: rows are no longer a step apart.
    rows.AddSteps(100 * kMs, 133 * kMs, record);
    for (const auto& [heardMs, row] :
         {std::pair{45, 4}, {105, 4}, {110, 11}, {125, 12}, {500, 13}}) {
        EXPECT_EQ(Taken(rows, heardMs * kMs), row) << heardMs;
    }
}

TEST(RowTimeline, ForgetsOldRowsAndAStreamThatStartsAgain) {
    RowTimeline rows;
    EXPECT_EQ(Taken(rows, 0), -1) << "nothing to take yet";
    rows.AddSteps(0, 1500 * kMs, Mark);
    EXPECT_EQ(Taken(rows, 400 * kMs), 50) << "rows over a second behind are gone";
    EXPECT_EQ(Taken(rows, 1200 * kMs), 120);
    rows.AddSteps(0, 20 * kMs, Mark);  // a new stream from 0
    EXPECT_EQ(Taken(rows, 1200 * kMs), 2);
    rows.Clear();
    EXPECT_EQ(Taken(rows, 10 * kMs), -1);
}

}  // namespace
}  // namespace zelvaro::host
