/*
 * Tests the player-access layer: trimming a title's extension, querying the player through its
 * window, and locating the player's executable from registry entries. The fixture points
 * ZELVARO_RUNTIME_DIR and ZELVARO_REGISTRY into a fresh temporary folder, so each test has its own
 * runtime folder and registry file. FakePlayer stands in for the player and answers from its
 * public fields. Failed lookups report through ShowUserMessage, which the tests capture with a
 * scoped handler.
 */
#include "shared/player/player_access.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "shared/msg/message_layer.h"
#include "shared/platform/user_message.h"
#include "shared/registry/registry_file.h"
#include "tests/support/fake_player.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

class PlayerAccessTest : public ::testing::Test {
protected:
    // Members are built before the constructor body, so dir already exists here. Overwrite 1
    // replaces values an earlier test left.
    PlayerAccessTest() {
        ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
        ::setenv("ZELVARO_REGISTRY", (dir / "registry.ini").c_str(), 1);
    }
    testing::TempDir dir;
};

// Only a dot among the last five characters counts, and characters are whole UTF-8 sequences, not
// bytes. In the last case "a." is followed by four two-byte sequences, so the dot is fifth from
// the end and the cut gives "a"; counted in bytes it would be ninth. A cut also drops everything
// after the dot, as "Mr. X" shows.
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

// Index 1 selects the second entry. Its title has the extension cut by the same rule as
// StripTitleExtension. State 3 reads as not playing and state 1 as playing.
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

    // With an empty playlist, position and length read -1 and the title empty, even though
    // positionMs and lengthSec still hold values.
    player.playlist.clear();
    EXPECT_EQ(PlayerPositionMs(w), -1);
    EXPECT_EQ(PlayerLengthSec(w), -1);
    EXPECT_EQ(PlayerEntryTitle(w), "");

    // After Vanish the window is no longer found, and queries on the old handle w fail as they do
    // for an empty playlist.
    player.Vanish();
    EXPECT_EQ(FindPlayerWindow(), msg::kNoWindow);
    EXPECT_FALSE(IsPlayerRunning());
    EXPECT_FALSE(PlayerIsPlaying(w));
    EXPECT_EQ(PlayerPositionMs(w), -1);
}

// Starting from an empty registry, the places are written from the lowest-ranked to the highest,
// and each new one takes over the answer. A lookup that finds nothing shows a message every time
// it is made.
TEST_F(PlayerAccessTest, LocatesThePlayerInTheFourRegistryPlacesInOrder) {
    const std::string file = (dir / "registry.ini").string();
    const auto write = [&](const char* key, const char* name, const char* value) {
        ASSERT_TRUE(registry::WriteRegistryValue(file, key, name, value).ok());
    };
    std::vector<UserMessage> shown;
    ScopedUserMessageHandler guard([&](const UserMessage& m) { shown.push_back(m); });

    const PlayerLocation missing = LocatePlayerExecutable();
    EXPECT_FALSE(missing.found());
    EXPECT_EQ(missing.executable, "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "Could NOT Locate the winamp executable!\ndid you install it properly ?");
    // The shown text separates the two lines with \n while the error field keeps \r.
    EXPECT_EQ(missing.error,
              "Could NOT Locate the winamp executable!\rdid you install it properly ?");
    // PlayerDirectory goes through the same failing lookup, so a second message appears.
    EXPECT_EQ(PlayerDirectory(), "");  // asks again, and tells again
    EXPECT_EQ(shown.size(), 2u);

    // From a quoted command with "%1", only the quoted program path is taken.
    write("HKEY_CLASSES_ROOT\\Applications\\Winamp.File\\shell\\Play\\command", "@",
          "\"/opt/four/zelvaro\" \"%1\"");
    const PlayerLocation four = LocatePlayerExecutable();
    EXPECT_TRUE(four.found());
    EXPECT_EQ(four.error, "");
    EXPECT_EQ(four.executable, "/opt/four/zelvaro");
    write("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp",
          "UninstallString", "\"/opt/three/UninstWA.exe\"");
    // The uninstall string outranks the command written before it. The directory is the path's
    // folder with its trailing slash, and the uninstaller's own name is dropped.
    EXPECT_EQ(PlayerDirectory(), "/opt/three/");
    write("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Winamp.File\\shell\\Play\\command", "@",
          "\"/opt/two/zelvaro\" \"%1\"");
    EXPECT_EQ(LocatePlayerExecutable().executable, "/opt/two/zelvaro");
    write("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Winamp.exe",
          "@", "/opt/one/zelvaro");
    EXPECT_EQ(LocatePlayerExecutable().executable, "/opt/one/zelvaro");
    EXPECT_EQ(PlayerDirectory(), "/opt/one/");
    // Successful lookups show nothing, so the count stays at the two failures.
    EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace zelvaro
