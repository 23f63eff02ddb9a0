/*
 * Checks that PlayerWindow turns message-style calls into Player queries and commands: WM_USER
 * with the query code in lParam and its argument in wParam, and WM_COMMAND with the command id in
 * wParam. SetUp builds a two-entry player at volume 50 with a tagged first entry, then the window
 * over it. Query and Command wrap HandleMessage and also check that numeric queries carry no
 * string and commands answer 0.
 */
#include "host/core/player/player_window.h"

#include "shared/msg/message_constants.h"
#include "shared/player/player_access.h"

#include <gtest/gtest.h>

#include "tests/host/player/player_fixture.h"

namespace zelvaro::host {
namespace {

using namespace zelvaro::player_query;
using namespace zelvaro::player_command;
using msg::WM_COMMAND;
using msg::WM_USER;

class PlayerWindowTest : public PlayerFixture {
protected:
    void SetUp() override {
        first = Wav("first.wav", 4.7);
        zelvaro::testing::TagFile(first, "The Band", "Song.Two");
        second = Wav("Second Song.wav", 3);
        player = MakePlayer({first, second}, 50);
        window = std::make_unique<PlayerWindow>(*player);
    }
    std::int64_t Query(std::int64_t code, std::int64_t wParam = 0) {
        const auto r = window->HandleMessage(WM_USER, wParam, code);
        EXPECT_FALSE(r.data) << code;
        return r.result;
    }
    void Command(std::int64_t id) { EXPECT_EQ(window->HandleMessage(WM_COMMAND, id, 0).result, 0); }

    std::string first, second;
    std::unique_ptr<Player> player;
    std::unique_ptr<PlayerWindow> window;
};

TEST_F(PlayerWindowTest, QueriesAnswerFromThePlayer) {
    EXPECT_EQ(Query(kPlayingState), 0);
    EXPECT_EQ(Query(kPosition, 0), 0);
    // With wParam 1 the position query answers the song length instead, here of the 4.7 s first
    // entry.
    EXPECT_EQ(Query(kPosition, 1), 4) << "whole seconds, rounded down";
    EXPECT_EQ(Query(kSeek, 1000), -1);
    EXPECT_EQ(Query(kPlaylistLength), 2);
    EXPECT_EQ(Query(kPlaylistIndex), 0);

    struct StringCase {
        std::int64_t code;
        std::int64_t index;
        std::optional<std::string> expected;
    } strings[] = {
        {kEntryFileName, 0, first},
        {kEntryFileName, 1, second},
        {kEntryTitle, 0, "The Band - Song.Two"},
        {kEntryTitle, 1, "Second Song.wav"},
        {kEntryTitle, 2, std::nullopt},
        {kEntryFileName, -1, std::nullopt},
    };
    for (const auto& s : strings) {
        const auto r = window->HandleMessage(WM_USER, s.index, s.code);
        EXPECT_EQ(r.data, s.expected) << s.code << "/" << s.index;
        // String queries put the text in data and a nonzero result exactly when a string exists;
        // an index past the end or negative gives neither.
        EXPECT_EQ(r.result != 0, s.expected.has_value()) << s.code << "/" << s.index;
    }

    // Codes the window does not handle answer 0.
    for (std::int64_t unknown : {0, 100, 107, 122, 126, 213, 40045}) {
        EXPECT_EQ(Query(unknown), 0) << unknown;
    }
    EXPECT_EQ(window->HandleMessage(0x0010, 0, kPlaylistLength).result, 0) << "not WM_USER";
}

TEST_F(PlayerWindowTest, CommandsDriveThePlayer) {
    Command(kPlay);
    EXPECT_EQ(Query(kPlayingState), 1);
    ASSERT_TRUE(RunUntilPlaying(*player));
    EXPECT_GT(Query(kPosition, 0), 0);
    EXPECT_EQ(Query(kSeek, 2000), 0);
    EXPECT_NEAR(Query(kPosition, 0), 2000, 50);
    Command(kPause);
    // Paused answers 3, playing 1 and stopped 0; a second pause keeps 3.
    EXPECT_EQ(Query(kPlayingState), 3);
    Command(kPause);
    EXPECT_EQ(Query(kPlayingState), 3);
    Command(kPlay);
    EXPECT_EQ(Query(kPlayingState), 1);
    ASSERT_TRUE(RunUntilPlaying(*player, 2050));
    Command(kBack5s);
    // Back 5 s from just over 2 s clamps at the start.
    EXPECT_EQ(Query(kPosition, 0), 0);
    Command(kForward5s);
    EXPECT_NEAR(Query(kPosition, 0), 4700, 50) << "clamped to the song's end";
    ASSERT_TRUE(RunUntil(*player, [&] { return player->CurrentIndex() == 1; }))
        << "the first song ended";

    Command(kNext);
    // Index 1 is the last entry, so Next wraps to 0 and Previous wraps back to 1.
    EXPECT_EQ(Query(kPlaylistIndex), 0);
    Command(kPrevious);
    EXPECT_EQ(Query(kPlaylistIndex), 1);
    Command(kVolumeUp);
    EXPECT_EQ(player->VolumePercent(), 55);
    Command(kVolumeDown);
    Command(kVolumeDown);
    EXPECT_EQ(player->VolumePercent(), 45);
    Command((1 << 16) | kStop);  // a notification code in the high word
    EXPECT_EQ(Query(kPlayingState), 0);
    EXPECT_EQ(Query(kPosition, 0), 0);
    // An unknown command id still answers 0 and leaves the stopped player as it was.
    Command(12345);
    EXPECT_EQ(Query(kPlayingState), 0);
}

}  // namespace
}  // namespace zelvaro::host
