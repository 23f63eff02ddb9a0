#include "plugin/core/player/song_memory.h"

#include <gtest/gtest.h>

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
