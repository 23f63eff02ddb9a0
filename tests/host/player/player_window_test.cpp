#include "host/core/player/player_window.h"

#include <gtest/gtest.h>

#include "tests/host/player/player_fixture.h"

namespace zelvaro::host {
namespace {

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
        const auto r = window->HandleMessage(kWmUser, wParam, code);
        EXPECT_FALSE(r.data) << code;
        return r.result;
    }
    void Command(std::int64_t id) { EXPECT_EQ(window->HandleMessage(kWmCommand, id, 0).result, 0); }

    std::string first, second;
    std::unique_ptr<Player> player;
    std::unique_ptr<PlayerWindow> window;
};

TEST_F(PlayerWindowTest, QueriesAnswerFromThePlayer) {
    EXPECT_EQ(Query(kQueryPlayState), 0);
    EXPECT_EQ(Query(kQueryPosition, 0), 0);
    EXPECT_EQ(Query(kQueryPosition, 1), 4) << "whole seconds, rounded down";
    EXPECT_EQ(Query(kQuerySeek, 1000), -1);
    EXPECT_EQ(Query(kQueryEntryCount), 2);
    EXPECT_EQ(Query(kQueryEntryIndex), 0);

    struct StringCase {
        std::int64_t code;
        std::int64_t index;
        std::optional<std::string> expected;
    } strings[] = {
        {kQueryFileName, 0, first},
        {kQueryFileName, 1, second},
        {kQueryTitle, 0, "The Band - Song.Two"},
        {kQueryTitle, 1, "Second Song.wav"},
        {kQueryTitle, 2, std::nullopt},
        {kQueryFileName, -1, std::nullopt},
    };
    for (const auto& s : strings) {
        const auto r = window->HandleMessage(kWmUser, s.index, s.code);
        EXPECT_EQ(r.data, s.expected) << s.code << "/" << s.index;
        EXPECT_EQ(r.result != 0, s.expected.has_value()) << s.code << "/" << s.index;
    }

    for (std::int64_t unknown : {0, 100, 107, 122, 126, 213, 40045}) {
        EXPECT_EQ(Query(unknown), 0) << unknown;
    }
    EXPECT_EQ(window->HandleMessage(0x0010, 0, kQueryEntryCount).result, 0) << "not WM_USER";
}

TEST_F(PlayerWindowTest, CommandsDriveThePlayer) {
    Command(kCommandPlay);
    EXPECT_EQ(Query(kQueryPlayState), 1);
    ASSERT_TRUE(RunUntilPlaying(*player));
    EXPECT_GT(Query(kQueryPosition, 0), 0);
    EXPECT_EQ(Query(kQuerySeek, 2000), 0);
    EXPECT_NEAR(Query(kQueryPosition, 0), 2000, 50);
    Command(kCommandPause);
    EXPECT_EQ(Query(kQueryPlayState), 3);
    Command(kCommandPause);
    EXPECT_EQ(Query(kQueryPlayState), 3);
    Command(kCommandPlay);
    EXPECT_EQ(Query(kQueryPlayState), 1);
    ASSERT_TRUE(RunUntilPlaying(*player, 2050));
    Command(kCommandBack5s);
    EXPECT_EQ(Query(kQueryPosition, 0), 0);
    Command(kCommandForward5s);
    EXPECT_NEAR(Query(kQueryPosition, 0), 4700, 50) << "clamped to the song's end";
    ASSERT_TRUE(RunUntil(*player, [&] { return player->CurrentIndex() == 1; }))
        << "the first song ended";

    Command(kCommandNext);
    EXPECT_EQ(Query(kQueryEntryIndex), 0);
    Command(kCommandPrevious);
    EXPECT_EQ(Query(kQueryEntryIndex), 1);
    Command(kCommandVolumeUp);
    EXPECT_EQ(player->VolumePercent(), 55);
    Command(kCommandVolumeDown);
    Command(kCommandVolumeDown);
    EXPECT_EQ(player->VolumePercent(), 45);
    Command((1 << 16) | kCommandStop);  // a notification code in the high word
    EXPECT_EQ(Query(kQueryPlayState), 0);
    EXPECT_EQ(Query(kQueryPosition, 0), 0);
    Command(12345);
    EXPECT_EQ(Query(kQueryPlayState), 0);
}

}  // namespace
}  // namespace zelvaro::host
