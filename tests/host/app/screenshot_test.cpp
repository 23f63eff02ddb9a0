// --screenshot FILE --after SECONDS on a real X server: the PNG is written, then the
// player ends (with Quit for its module).
#include <gtest/gtest.h>

#include <fstream>

#include "tests/host/support/host_process.h"
#include "tests/host/support/test_audio.h"

namespace zelvaro::host {
namespace {

// No stop is requested. Wait returns only when the player ends by itself after writing the
// screenshot 0.5 s into the 3 s tone.
TEST(HostScreenshot, WritesAPngAfterTheGivenTimeThenQuits) {
    zelvaro::testing::TempDir dir;
    const auto song = dir.File("tone.wav");
    zelvaro::testing::WriteWav(song, 3, zelvaro::testing::Sine(500));
    const auto shot = dir.File("shot.png");
    zelvaro::testing::HostProcess host(
        ZELVARO_HOST_EXE,
        {"--plugin", ZELVARO_PROBE_PLUGIN, "--screenshot", shot, "--after", "0.5", song},
        {"ZELVARO_AUDIO_SINK=fakesink", "ZELVARO_TEST_PLUGIN_MODE=run",
         "ZELVARO_REGISTRY=" + dir.File("registry.ini"), "ZELVARO_RUNTIME_DIR=" + dir.File("rt"),
         "ZELVARO_TEST_PLUGIN_LOG=" + dir.File("plugin.log")},
        dir.File("stderr.txt"));
    const auto run = host.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::ifstream png(shot, std::ios::binary);
    // The zero fill means a missing or short file fails the comparison instead of comparing unset
    // bytes.
    char magic[8] = {};
    png.read(magic, 8);
    // These are the eight bytes that open every PNG file.
    EXPECT_EQ(std::string(magic, 8), "\x89PNG\r\n\x1a\n");
    std::ifstream log(dir.File("plugin.log"));
    std::string last, line;
    // Only the last line is kept, and it must be the probe's quit.
    while (std::getline(log, line)) {
        last = line;
    }
    EXPECT_EQ(last, "quit thread=main");
}

}  // namespace
}  // namespace zelvaro::host

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
