#include "shared/player/player_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "shared/msg/message_layer.h"
#include "shared/platform/process.h"
#include "shared/platform/user_message.h"
#include "shared/registry/registry_file.h"
#include "tests/support/fake_player.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

class PlayerAccessTest : public ::testing::Test {
protected:
    PlayerAccessTest() {
        ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
        ::setenv("ZELVARO_REGISTRY", (dir / "registry.ini").c_str(), 1);
    }
    testing::TempDir dir;
};

TEST(StripTitleExtension, CutsAtTheLastDotOfTheLastFiveCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"Song.mp3", "Song"},
        {"A.B.C", "A.B"},
        {"Mr. X", "Mr"},
        {"Best Of Vol.2", "Best Of Vol"},
        {"Clip.mpeg4", "Clip.mpeg4"},  // the dot is six characters from the end
        {"No dot", "No dot"},
        {"", ""},
        {".", ""},
        {"Caf\xC3\xA9.ogg", "Caf\xC3\xA9"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.x", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"a.\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "a"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(StripTitleExtension(in), out) << in;
    }
}

TEST_F(PlayerAccessTest, QueriesReachThePlayerWindow) {
    testing::FakePlayer player;
    player.playlist = {{"/m/one.mp3", "One.mp3"}, {"/m/two.mp3", "Two - Song.mp3"}};
    player.index = 1;
    player.state = 3;
    player.positionMs = 4321;
    player.lengthSec = 187;
    const WindowHandle w = FindPlayerWindow();
    ASSERT_EQ(w, player.Handle());
    EXPECT_TRUE(IsPlayerRunning());
    EXPECT_FALSE(PlayerIsPlaying(w));  // paused counts as not playing
    player.state = 1;
    EXPECT_TRUE(PlayerIsPlaying(w));
    EXPECT_EQ(PlayerPositionMs(w), 4321);
    EXPECT_EQ(PlayerLengthSec(w), 187);
    EXPECT_EQ(PlayerEntryFileName(w), "/m/two.mp3");
    EXPECT_EQ(PlayerEntryTitle(w), "Two - Song");

    player.playlist.clear();
    EXPECT_EQ(PlayerPositionMs(w), -1);
    EXPECT_EQ(PlayerLengthSec(w), -1);
    EXPECT_EQ(PlayerEntryTitle(w), "");

    player.Vanish();
    EXPECT_EQ(FindPlayerWindow(), msg::kNoWindow);
    EXPECT_FALSE(IsPlayerRunning());
    EXPECT_FALSE(PlayerIsPlaying(w));
    EXPECT_EQ(PlayerPositionMs(w), -1);
}

TEST_F(PlayerAccessTest, LocatesThePlayerInTheFourRegistryPlacesInOrder) {
    const std::string file = (dir / "registry.ini").string();
    const auto write = [&](const char* key, const char* name, const char* value) {
        ASSERT_TRUE(registry::WriteRegistryValue(file, key, name, value).ok());
    };
    std::vector<UserMessage> shown;
    ScopedUserMessageHandler guard([&](const UserMessage& m) { shown.push_back(m); });

    EXPECT_EQ(LocatePlayerExecutable(), "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "Could NOT Locate the winamp executable!\ndid you install it properly ?");
    EXPECT_EQ(PlayerAccessLastError(),
              "Could NOT Locate the winamp executable!\rdid you install it properly ?");
    EXPECT_EQ(PlayerDirectory(), "");  // asks again, and tells again
    EXPECT_EQ(shown.size(), 2u);

    write("HKEY_CLASSES_ROOT\\Applications\\Winamp.File\\shell\\Play\\command", "@",
          "\"/opt/four/zelvaro\" \"%1\"");
    EXPECT_EQ(LocatePlayerExecutable(), "/opt/four/zelvaro");
    write("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp",
          "UninstallString", "\"/opt/three/UninstWA.exe\"");
    EXPECT_EQ(PlayerDirectory(), "/opt/three/");
    write("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Winamp.File\\shell\\Play\\command", "@",
          "\"/opt/two/zelvaro\" \"%1\"");
    EXPECT_EQ(LocatePlayerExecutable(), "/opt/two/zelvaro");
    write("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Winamp.exe",
          "@", "/opt/one/zelvaro");
    EXPECT_EQ(LocatePlayerExecutable(), "/opt/one/zelvaro");
    EXPECT_EQ(PlayerDirectory(), "/opt/one/");
    EXPECT_EQ(shown.size(), 2u);
}

TEST(SplitCommandLine, QuotesGroupBlanksSeparate) {
    EXPECT_EQ(SplitCommandLine("  \"/a b/prog\" x  \"y z\"\t\"\" "),
              (std::vector<std::string>{"/a b/prog", "x", "y z", ""}));
    EXPECT_EQ(SplitCommandLine("prog \"unclosed arg"),
              (std::vector<std::string>{"prog", "unclosed arg"}));
    EXPECT_TRUE(SplitCommandLine("   ").empty());
}

TEST_F(PlayerAccessTest, StartProgramWaitsForTheWindowAndPassesNoDescriptors) {
    // A descriptor of ours that must not reach the program.
    const int leak = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leak, 0);
    if (leak != 3) {
        ::dup2(leak, 3);
    }
    const std::string out = (dir / "args.txt").string();
    ASSERT_TRUE(StartProgram("\"" START_PROGRAM_CHILD "\" window \"" + out + "\"", 1));
    // Ready means it owns a window now.
    const WindowHandle child = msg::FindWindow("StartProgramChild");
    ASSERT_NE(child, msg::kNoWindow);
    std::ifstream in(out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"window", out, "fd3:closed"}));
    msg::SendMessage(child, msg::WM_USER, 0, 0);  // let it go

    EXPECT_TRUE(StartProgram("\"" START_PROGRAM_CHILD "\" exit \"" + out + "\"", 1));
    EXPECT_FALSE(StartProgram((dir / "no-such-program").string(), 1));
    EXPECT_FALSE(StartProgram("", 1));
    ::close(leak);
    if (leak != 3) {
        ::close(3);
    }
}

}  // namespace
}  // namespace zelvaro
