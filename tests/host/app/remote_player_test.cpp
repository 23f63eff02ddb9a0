// The player window answered over the message layer: this test acts as the display
// plug-in, through the same player access functions the plug-in uses, against the
// built player running in its own process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "shared/msg/message_layer.h"
#include "shared/player/player_access.h"
#include "tests/host/support/host_process.h"
#include "tests/host/support/test_audio.h"
#include "tests/host/support/wait.h"

namespace zelvaro::host {
namespace {

namespace query = zelvaro::player_query;
namespace command = zelvaro::player_command;

using Clock = std::chrono::steady_clock;

using zelvaro::testing::Sleep;
using zelvaro::testing::WaitFor;

class RemotePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.Path() / "runtime");
        std::filesystem::permissions(dir.Path() / "runtime", std::filesystem::perms::owner_all);
        runtimeEnv = "ZELVARO_RUNTIME_DIR=" + dir.File("runtime");
        registryEnv = "ZELVARO_REGISTRY=" + dir.File("registry.ini");
        // This process reaches the player through the same directory and registry.
        setenv("ZELVARO_RUNTIME_DIR", dir.File("runtime").c_str(), 1);
        setenv("ZELVARO_REGISTRY", dir.File("registry.ini").c_str(), 1);

        first = dir.File("first.wav");
        zelvaro::testing::WriteWav(first, 8, zelvaro::testing::Sine(440));
        zelvaro::testing::TagFile(first, "The Band", "First Song");
        second = dir.File("Second Song.wav");
        zelvaro::testing::WriteWav(second, 6, zelvaro::testing::Sine(660));
        last = dir.File("last.wav");
        zelvaro::testing::WriteWav(last, 1.2, zelvaro::testing::Sine(880));
    }

    std::unique_ptr<zelvaro::testing::HostProcess> Start() {
        auto host = std::make_unique<zelvaro::testing::HostProcess>(
            ZELVARO_HOST_EXE, std::vector<std::string>{"--no-vis", first, second, last},
            std::vector<std::string>{runtimeEnv, registryEnv, "ZELVARO_AUDIO_SINK=fakesink"},
            dir.File("stderr.txt"));
        EXPECT_TRUE(WaitFor([] { return FindPlayerWindow() != msg::kNoWindow; }));
        return host;
    }

    static std::int32_t Query(std::int64_t code, std::int64_t wParam = 0) {
        return SendPlayerQuery(FindPlayerWindow(), code, wParam);
    }

    zelvaro::testing::TempDir dir;
    std::string runtimeEnv, registryEnv;
    std::string first, second, last;
};

TEST_F(RemotePlayerTest, AnswersThePlugInsQueriesAndCommands) {
    auto host = Start();
    const WindowHandle w = FindPlayerWindow();
    ASSERT_NE(w, msg::kNoWindow);
    EXPECT_EQ(msg::WindowProcessId(w), static_cast<std::uint32_t>(host->Pid()));

    // It recorded where it lives.
    EXPECT_EQ(LocatePlayerExecutable().executable,
              std::filesystem::canonical(ZELVARO_HOST_EXE).string());
    EXPECT_EQ(PlayerDirectory(),
              std::filesystem::canonical(ZELVARO_HOST_EXE).parent_path().string() + "/");

    EXPECT_EQ(PlayerEntryTitle(w), "The Band - First Song");
    EXPECT_EQ(PlayerEntryFileName(w), first);
    EXPECT_EQ(Query(query::kPlaylistLength), 3);
    EXPECT_EQ(PlayerLengthSec(w), 8);
    ASSERT_TRUE(WaitFor([&] { return PlayerPositionMs(w) >= 200; }));
    EXPECT_TRUE(PlayerIsPlaying(w));

    // The position advances with the clock.
    const auto t0 = Clock::now();
    const int p0 = PlayerPositionMs(w);
    Sleep(500);
    const int p1 = PlayerPositionMs(w);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_NEAR(p1 - p0, elapsed, 100);

    // Pause freezes it, and a second pause keeps it frozen.
    SendPlayerCommand(command::kPause);
    EXPECT_EQ(Query(query::kPlayingState), 3);
    EXPECT_FALSE(PlayerIsPlaying(w));
    const int frozen = PlayerPositionMs(w);
    Sleep(300);
    SendPlayerCommand(command::kPause);
    EXPECT_EQ(PlayerPositionMs(w), frozen);
    SendPlayerCommand(command::kPlay);
    EXPECT_TRUE(PlayerIsPlaying(w));

    // A seek lands within 50 ms.
    EXPECT_EQ(Query(query::kSeek, 5000), 0);
    const int landed = PlayerPositionMs(w);
    EXPECT_GE(landed, 5000);
    EXPECT_LE(landed, 5050);
    Sleep(200);
    EXPECT_NEAR(PlayerPositionMs(w), 5200, 80);

    // Volume commands are taken without disturbing the song.
    SendPlayerCommand(command::kVolumeDown);
    SendPlayerCommand(command::kVolumeUp);
    EXPECT_TRUE(PlayerIsPlaying(w));

    // Next and previous, wrapping at both ends.
    SendPlayerCommand(command::kNext);
    EXPECT_EQ(Query(query::kPlaylistIndex), 1);
    EXPECT_EQ(PlayerEntryTitle(w), "Second Song");
    SendPlayerCommand(command::kPrevious);
    SendPlayerCommand(command::kPrevious);
    EXPECT_EQ(Query(query::kPlaylistIndex), 2);
    EXPECT_EQ(PlayerEntryFileName(w), last);

    // The last song ends: the player stops there.
    ASSERT_TRUE(WaitFor([&] { return Query(query::kPlayingState) == 0; }, 5000));
    EXPECT_EQ(Query(query::kPlaylistIndex), 2);
    EXPECT_EQ(PlayerPositionMs(w), 0);
    EXPECT_EQ(Query(query::kSeek, 100), -1);

    // Strings out of range and unknown codes answer 0 with no data.
    const auto none = msg::SendMessage(w, msg::WM_USER, 3, query::kEntryTitle);
    EXPECT_TRUE(none.answered);
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.data.empty());
    EXPECT_EQ(Query(999), 0);

    host->Stop();
    const auto run = host->Wait();
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(FindPlayerWindow(), msg::kNoWindow) << "its window went with it";
}

}  // namespace
}  // namespace zelvaro::host

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
