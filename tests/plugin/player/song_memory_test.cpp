#include "plugin/core/player/song_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "shared/platform/tick_counter.h"
#include "tests/support/fake_player.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

class SongMemoryTest : public ::testing::Test {
protected:
    SongMemoryTest() {
        ::setenv("ZELVARO_RUNTIME_DIR", (runtime / "rt").c_str(), 1);
        player = std::make_unique<testing::FakePlayer>();
        player->playlist = {{"/music/a.mp3", "Artist - First.mp3"},
                            {"/music/b.mp3", "Artist - Second.mp3"}};
        player->state = 1;
        player->lengthSec = 200;
        memory.PlayerWindow = FindPlayerWindow();
        memory.SetSongChangeCallback([this] { ++songChanges; });
    }

    // One poll with the player at `rawMs` and the tick counter at `tick`.
    void PollAt(std::uint32_t tick, std::int32_t rawMs) {
        clock.Set(tick);
        player->positionMs = rawMs;
        memory.SongPoll();
    }
    std::int32_t ClockAt(std::uint32_t tick) {
        clock.Set(tick);
        return memory.SongPositionMs();
    }

    testing::TempDir runtime;
    ManualTickSource clock{1'000'000};
    ScopedTickSource scopedClock{clock};
    std::unique_ptr<testing::FakePlayer> player;
    SongMemory memory;
    int songChanges = 0;
};

TEST_F(SongMemoryTest, NewTitleRunsTheSongChangeOnceAndReadsTheSong) {
    PollAt(1'000'000, 0);
    EXPECT_EQ(songChanges, 1);
    EXPECT_EQ(memory.CurrentSongTitle(), "Artist - First");
    EXPECT_EQ(memory.CurrentSongFileName(), "/music/a.mp3");
    EXPECT_EQ(memory.SongLengthMs(), -1);  // read lazily at the next poll
    PollAt(1'000'100, 100);
    EXPECT_EQ(memory.SongLengthMs(), 200'000);
    EXPECT_EQ(songChanges, 1);

    // The same title again (the next entry carries it too) is no song change.
    player->playlist[1].title = "Artist - First.ogg";
    player->index = 1;
    PollAt(1'000'200, 0);
    EXPECT_EQ(songChanges, 1);
    player->playlist[1].title = "Artist - Second.mp3";
    PollAt(1'000'300, 0);
    EXPECT_EQ(songChanges, 2);
    EXPECT_EQ(memory.CurrentSongFileName(), "/music/b.mp3");
}

TEST_F(SongMemoryTest, ClockRunsOnTicksBetweenPollsAndStandsStillWhilePaused) {
    PollAt(1'000'000, 0);
    EXPECT_EQ(ClockAt(1'000'050), 50);
    PollAt(1'001'000, 1000);  // a jump of 1000 from the last raw 0: follow it
    EXPECT_EQ(ClockAt(1'001'040), 1040);
    PollAt(1'001'100, 1100);  // within 500 of the last raw: ticks alone count
    EXPECT_EQ(ClockAt(1'001'100), 1100);

    // Paused: the raw position stays; the clock stands still across polls.
    player->state = 3;
    PollAt(1'001'200, 1100);
    const std::int32_t frozen = ClockAt(1'001'200);
    PollAt(1'002'000, 1100);
    PollAt(1'003'000, 1100);
    EXPECT_EQ(ClockAt(1'003'000), frozen);
    // Resumed: it runs on from the same value.
    PollAt(1'003'100, 1200);
    EXPECT_EQ(ClockAt(1'003'150), frozen + 150);
}

// The display's own pattern: it reads the clock at every frame (10 ms) and polls the
// player every 110 ms. `advance` moves the player's position by the ticks that pass;
// `check` sees the clock after every frame, beside the player's position.
struct DisplayPattern {
    static constexpr std::uint32_t kFrameMs = 10;
    static constexpr std::uint32_t kPollEveryMs = 110;
};

TEST_F(SongMemoryTest, PauseWithFrameReadsHoldsTheClockAndResumesFromTheSameValue) {
    std::uint32_t tick = 1'000'000;
    std::int32_t playerMs = 5'000;  // a line a second; paused at line 10
    bool playing = true;
    std::uint32_t sincePoll = 0;
    const auto run = [&](std::uint32_t durationMs, const auto& check) {
        for (std::uint32_t t = 0; t < durationMs; t += DisplayPattern::kFrameMs) {
            tick += DisplayPattern::kFrameMs;
            playerMs += playing ? static_cast<std::int32_t>(DisplayPattern::kFrameMs) : 0;
            sincePoll += DisplayPattern::kFrameMs;
            if (sincePoll >= DisplayPattern::kPollEveryMs) {
                sincePoll = 0;
                PollAt(tick, playerMs);
            }
            check(ClockAt(tick));
        }
    };
    PollAt(tick, playerMs);
    std::int32_t furthest = 0;  // from the player, at any frame
    const auto track = [&](std::int32_t clockMs) {
        furthest = std::max(furthest, std::abs(clockMs - playerMs));
    };
    run(5'000, track);
    EXPECT_LE(furthest, 110);

    playing = false;
    const std::int32_t pausedAt = playerMs;
    std::int32_t frozen = ClockAt(tick);
    std::uint32_t elapsed = 0;
    std::int32_t movedWhilePaused = 0;
    run(30'000, [&](std::int32_t clockMs) {
        // Once a poll has seen the player stand, the clock stands too.
        elapsed += DisplayPattern::kFrameMs;
        if (elapsed > 2 * DisplayPattern::kPollEveryMs) {
            movedWhilePaused = std::max(movedWhilePaused, std::abs(clockMs - frozen));
        } else {
            frozen = clockMs;
        }
    });
    EXPECT_EQ(movedWhilePaused, 0);
    // The first poll after the pause may still see the position move; the second stops it.
    EXPECT_LE(std::abs(frozen - pausedAt), 2 * 110);

    // Played on: the clock runs from where it stood, so three seconds later it shows
    // line 13 (within the two polls it may have run ahead), not line 30.
    playing = true;
    furthest = 0;
    run(3'000, track);
    EXPECT_LE(furthest, 2 * 110);
    EXPECT_EQ(ClockAt(tick) / 1000, 13);
}

TEST_F(SongMemoryTest, EveryPollPullsADriftedClockBackToThePlayer) {
    // A player whose position runs faster or slower than the tick counter moves by less
    // than the threshold per poll, so only the drift check brings the clock back.
    struct Case {
        const char* name;
        std::int32_t rawPerPoll;
    };
    const Case cases[] = {{"player faster", 300}, {"player slower", 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongMemory fresh;
        fresh.PlayerWindow = memory.PlayerWindow;
        std::uint32_t tick = 2'000'000;
        std::int32_t raw = 60'000;
        for (int poll = 0; poll < 100; ++poll) {
            clock.Set(tick);
            player->positionMs = raw;
            fresh.SongPoll();
            const std::int32_t off = std::abs(fresh.SongPositionMs() - raw);
            if (off > 500) {
                ADD_FAILURE() << "poll " << poll << ": the clock is " << off << " ms off";
                break;
            }
            tick += 100;
            raw += c.rawPerPoll;
        }
    }
}

TEST_F(SongMemoryTest, SeeksAboveTheThresholdAreFollowedSmallOnesAreNot) {
    PollAt(1'000'000, 0);
    PollAt(1'001'000, 1000);
    PollAt(1'001'100, 1100);
    PollAt(1'001'200, 1650);  // +550: followed
    EXPECT_EQ(ClockAt(1'001'200), 1650);
    PollAt(1'001'300, 1900);  // +250 against ticks of 100: the clock keeps its own time
    EXPECT_EQ(ClockAt(1'001'300), 1750);
}

TEST_F(SongMemoryTest, StaleClockResumesInsteadOfJumpingAhead) {
    PollAt(1'000'000, 0);
    PollAt(1'001'000, 1000);
    // Two seconds of ticks without any reading while the raw position moved by 400.
    PollAt(1'003'000, 1400);
    EXPECT_EQ(ClockAt(1'003'000), 1000);
    // A raw jump of more than 500 resets to the raw position instead.
    PollAt(1'006'000, 2000);
    EXPECT_EQ(ClockAt(1'006'000), 2000);
}

TEST_F(SongMemoryTest, ClockSurvivesTheTickCounterWrapping) {
    clock.Set(0xFFFFFF00u);
    player->positionMs = 1000;
    memory.SongPoll();
    PollAt(0xFFFFFF00u + 100, 1100);
    clock.Set(0x00000100u);  // wrapped: 0x200 ticks after the first poll
    EXPECT_EQ(memory.SongPositionMs(), 1000 + 0x200);
}

TEST_F(SongMemoryTest, NoPlayerEmptyPlaylistAndAVanishedPlayer) {
    player->playlist.clear();
    PollAt(1'000'000, 5000);
    EXPECT_EQ(songChanges, 0);  // empty title, as stored
    EXPECT_EQ(ClockAt(1'000'000), -1);

    player->playlist = {{"/music/a.mp3", "Song.mp3"}};
    PollAt(1'000'200, 3000);
    EXPECT_EQ(songChanges, 1);
    player->Vanish();
    PollAt(1'000'300, 3000);
    EXPECT_EQ(songChanges, 2);  // the title is now empty
    EXPECT_EQ(memory.CurrentSongTitle(), "");
    EXPECT_EQ(ClockAt(1'000'300), -1);
    PollAt(1'000'400, 3000);
    EXPECT_EQ(memory.SongLengthMs(), -1);
    EXPECT_FALSE(IsPlayerRunning());
}

TEST_F(SongMemoryTest, CommandsReachThePlayerAndStartPlaybackFirstWhereNeeded) {
    player->state = 0;
    PlayerForward5s(memory.PlayerWindow);
    EXPECT_EQ(player->commands, (std::vector<std::int64_t>{40045, 40060}));
    player->commands.clear();
    PlayerBack5s(memory.PlayerWindow);  // now playing: no extra play
    EXPECT_EQ(player->commands, (std::vector<std::int64_t>{40061}));
    player->commands.clear();
    player->state = 3;
    PlayerSeek(memory.PlayerWindow, 12'345);
    EXPECT_EQ(player->commands, (std::vector<std::int64_t>{40045, -12'345}));
    player->commands.clear();
    PlayerPrevious(), PlayerPlay(), PlayerPause(), PlayerStop(), PlayerNext();
    PlayerVolumeUp(), PlayerVolumeDown();
    EXPECT_EQ(player->commands,
              (std::vector<std::int64_t>{40044, 40045, 40046, 40047, 40048, 40058, 40059}));
}

}  // namespace
}  // namespace zelvaro
