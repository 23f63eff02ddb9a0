// The demo as a user sees it: the real player plays the demo playlist with the display
// plug-in, takes a screenshot after some seconds, and the picture must show the first
// song's time-stamped lyrics: a highlighted (yellow) line in the lyric area with grey
// lines around it. The player runs on a copy of the staged folder, so the test leaves
// the stage as it was.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>

#include "tests/support/lyric_screenshot.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

namespace fs = std::filesystem;

using testing::kDisplayLeft;
using testing::kDisplayTop;

TEST(DisplayDemo, HighlightedLineBetweenGreyLines) {
    zelvaro::testing::TempDir temp;
    const fs::path player = temp.path() / "player";
    fs::create_directories(player);
    for (const char* part : {"zelvaro", "lib", "Plugins", "demo"}) {
        fs::copy(fs::path(ZELVARO_STAGE) / part, player / part,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    // No agent in the copy: the first song has its lyrics anyway.
    fs::remove(player / "Plugins" / "Zelvaro" / "ZelvaroAgent");
    fs::remove(player / "Plugins" / "Zelvaro" / "Settings.ini");

    const fs::path shot = temp.path() / "demo.png";
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELVARO_RUNTIME_DIR", QString::fromStdString((temp.path() / "rt").string()));
    env.insert("ZELVARO_REGISTRY", QString::fromStdString((temp.path() / "reg.ini").string()));
    env.insert("ZELVARO_AUDIO_SINK", "fakesink");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromStdString((player / "zelvaro").string()),
                  // 15 s into a song whose lines come every 4.3 s from 4.3 s: a line with
                  // lines above and below it, even when a loaded machine starts the song
                  // seconds late.
                  {"--screenshot", QString::fromStdString(shot.string()), "--after", "15",
                   QString::fromStdString((player / "demo" / "demo.m3u").string())});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0);

    QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    if (const char* keep = std::getenv("ZELVARO_KEEP_SCREENSHOT")) {
        image.save(keep);
    }
    EXPECT_TRUE(testing::HighlightedLineBetweenGreyLines(image));
    // Outside the window the screen stays as the X server leaves it: no lyric pixels.
    int outside = 0;
    for (int y = kDisplayTop; y < kDisplayTop + testing::kDisplayHeight - 172; ++y) {
        for (int x = 0; x < kDisplayLeft - 1; ++x) {
            outside += testing::YellowPixel(image.pixel(x, y)) ? 1 : 0;
        }
    }
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace zelvaro
