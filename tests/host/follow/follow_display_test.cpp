// The display plug-in over the player in follow mode, as a user sees it: a fake media
// player on a session bus of the test's own plays the first demo song, the real player
// follows it with the real plug-in, and the screenshot must show that song's lyrics
// with the line of the fake's position highlighted (yellow) between grey lines. The
// player runs on a copy of the staged folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QUrl>

#include <cstdlib>
#include <filesystem>

#include "tests/host/support/host_process.h"
#include "tests/host/support/private_bus.h"
#include "tests/host/support/test_audio.h"
#include "tests/support/lyric_screenshot.h"

namespace zelvaro::host {
namespace {

namespace fs = std::filesystem;

TEST(FollowDisplay, ShowsTheFollowedPlayersSongAtItsPosition) {
    zelvaro::testing::TempDir temp;
    zelvaro::testing::PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty());
    const fs::path player = temp.Path() / "player";
    fs::create_directories(player);
    for (const char* part : {"zelvaro", "lib", "Plugins", "demo"}) {
        fs::copy(fs::path(ZELVARO_STAGE) / part, player / part,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    fs::remove(player / "Plugins" / "Zelvaro" / "ZelvaroAgent");
    fs::remove(player / "Plugins" / "Zelvaro" / "Settings.ini");

    const std::vector<std::string> env{bus.Env(), "ZELVARO_RUNTIME_DIR=" + temp.File("rt"),
                                       "ZELVARO_REGISTRY=" + temp.File("reg.ini")};
    const auto song = player / "demo" / "01 Paper Lanterns.mp3";
    zelvaro::testing::HostProcess fake(
        ZELVARO_FAKE_MPRIS,
        {"--name", "demo", "--artist", "Zelvaro Demo Band", "--title", "Paper Lanterns", "--url",
         QUrl::fromLocalFile(QString::fromStdString(song.string())).toString().toStdString(),
         "--length-us", "38000000", "--position-us", "3000000", "--trackid", "/demo/1"},
        env, temp.File("fake.txt"));

    const std::string shot = temp.File("follow.png");
    zelvaro::testing::HostProcess host(
        (player / "zelvaro").string(),
        {"--follow", "demo", "--capture", "audiotestsrc is-live=true wave=pink-noise",
         "--screenshot", shot, "--after", "6"},
        env, temp.File("host.txt"));
    const auto run = host.Wait(60000);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    fake.Stop();
    fake.Wait();

    QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    if (const char* keep = std::getenv("ZELVARO_KEEP_SCREENSHOT")) {
        image.save(keep);
    }
    EXPECT_TRUE(zelvaro::testing::HighlightedLineBetweenGreyLines(image));
}

}  // namespace
}  // namespace zelvaro::host

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
