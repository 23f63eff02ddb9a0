/*
 * Checks how lyric timestamps in "m:ss.hh" text convert to and from milliseconds. Parsing reports
 * every malformed input once through a callback that gets a where-text. The cases show that the
 * parts read before a bad part still count.
 */
#include "plugin/core/lyrics/lyrics_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvaro {
namespace {

TEST(LyricsTimeFromString, ReadsAndLogsBadParts) {
    const struct {
        const char* text;
        std::int32_t ms;
        bool logged;
    } cases[] = {
        {"1:23.45", 83450, false},
        {"0:00.00", 0, false},
        {"12:05.09", 725090, false},
        {"1:2x.45", 60000, true},
        {"1:23.4x", 83000, true},
        {"123", 0, true},
        {"", 0, true},
        {"x:23.45", 0, true},
        {"1:23", 83000, true},
        {"99999999999:00.00", 0, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        const std::int32_t ms = LyricsTimeFromString(
            c.text, [&log](std::string_view where, std::string_view) { log.emplace_back(where); });
        // For example, "1:2x.45" keeps its one minute, 60000, and "1:23.4x" keeps 83000, while an
        // unreadable minute gives 0.
        EXPECT_EQ(ms, c.ms) << c.text;
        EXPECT_EQ(!log.empty(), c.logged) << c.text;
        if (!log.empty()) {
            EXPECT_EQ(log[0], std::string("TFormMain.LyricsTimeFromString[") + c.text + "]");
        }
    }
}

TEST(LyricsTimeToString, MinutesSecondsHundredths) {
    EXPECT_EQ(LyricsTimeToString(83450), "1:23.45");
    EXPECT_EQ(LyricsTimeToString(0), "0:00.00");
    // 5009 ms shows as ".00", not ".01": the 9 ms below a hundredth are dropped, not rounded.
    EXPECT_EQ(LyricsTimeToString(5009), "0:05.00");
    EXPECT_EQ(LyricsTimeToString(725090), "12:05.09");
    // 3599990 ms is 59:59.99, and an empty callback is passed because this text is expected to
    // parse cleanly.
    EXPECT_EQ(LyricsTimeFromString(LyricsTimeToString(3599990), {}), 3599990);
}

}  // namespace
}  // namespace zelvaro
