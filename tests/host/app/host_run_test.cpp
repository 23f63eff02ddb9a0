// The player as a program, driving the probe plug-in of tests/host/vis.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/host/support/host_process.h"
#include "tests/host/support/test_audio.h"

namespace zelvaro::host {
namespace {

using zelvaro::testing::HostProcess;
using zelvaro::testing::HostRun;
using zelvaro::testing::Lines;

// Each test gets its own TempDir holding a five-second tone, and Run points the player's registry,
// runtime directory and probe log into that directory.
class HostRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        song = dir.File("tone.wav");
        // The 1000 given to Sine is the 1 kHz tone that ExpectInitThenRenders looks for in the
        // probe's render lines.
        zelvaro::testing::WriteWav(song, 5, zelvaro::testing::Sine(1000));
    }

    // The caller's env entries come first and the fixture's are appended. A negative stopAfterMs
    // waits for the player to end by itself; otherwise Run sleeps that long and calls Stop. Wait
    // then returns the exit code and the captured stderr text.
    HostRun Run(const std::vector<std::string>& args, const std::string& mode, int stopAfterMs = -1,
                std::vector<std::string> env = {}) {
        // Never the user's own registry or runtime directory.
        env.push_back("ZELVARO_REGISTRY=" + dir.File("registry.ini"));
        env.push_back("ZELVARO_RUNTIME_DIR=" + dir.File("runtime"));
        // The probe plug-in writes one line per event to plugin.log, which LogLines reads back,
        // and the mode decides how it behaves ("timer", "render" or "run" in these tests).
        env.push_back("ZELVARO_TEST_PLUGIN_LOG=" + Log());
        env.push_back("ZELVARO_TEST_PLUGIN_MODE=" + mode);
        // The fake sink is added only when the caller named no sink, so the headless test can ask
        // for pulsesink instead.
        if (std::none_of(env.begin(), env.end(),
                         [](const auto& e) { return e.starts_with("ZELVARO_AUDIO_SINK="); })) {
            env.push_back("ZELVARO_AUDIO_SINK=fakesink");
        }
        // The player's stderr goes to stderr.txt in the temp directory and comes back as
        // run.errors.
        HostProcess host(ZELVARO_HOST_EXE, args, env, dir.File("stderr.txt"));
        if (stopAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(stopAfterMs));
            host.Stop();
        }
        return host.Wait();
    }
    std::string Log() const { return dir.File("plugin.log"); }
    // The whole log is read at once and split into lines, so the result reflects everything the
    // probe wrote before the player exited.
    std::vector<std::string> LogLines() const {
        std::ifstream in(Log());
        std::stringstream ss;
        ss << in.rdbuf();
        return Lines(ss.str());
    }

    // Init first, then only Renders on the GUI thread with the row filled each time.
    // Returns the index of the first line after the renders.
    std::size_t ExpectInitThenRenders(const std::vector<std::string>& lines) {
        EXPECT_FALSE(lines.empty());
        // An empty log is already a failure; returning 0 makes the caller's size check fail next,
        // so nothing indexes an empty vector.
        if (lines.empty()) {
            return 0;
        }
        EXPECT_EQ(lines[0], "init thread=main app=1 instance=1 rate=44100 channels=2");
        std::size_t i = 1;
        int heard = 0;
        // The loop stops at the first line that does not start with "render ", so i counts the
        // init line plus every render.
        for (; i < lines.size() && lines[i].starts_with("render "); ++i) {
            EXPECT_TRUE(lines[i].starts_with("render thread=main filled=1 ")) << lines[i];
            // The 1 kHz tone: row value 25, at -6 dBFS.
            if (lines[i].find("peak=25 value=2") != std::string::npos) {
                ++heard;
            }
        }
        // Because i includes the init line, these bounds allow 30 to 1000 renders.
        EXPECT_GE(i, 31u);
        EXPECT_LE(i, 1001u);
        // At least 11 renders must carry the tone's peak, not just a single one.
        EXPECT_GT(heard, 10) << "the spectrum of the tone being heard";
        return i;
    }

    zelvaro::testing::TempDir dir;
    std::string song;
};

// In "timer" mode the log must end with quit-posted and then quit, with no render after it.
TEST_F(HostRunTest, TheQuitMessageEndsTheModuleWithQuitAndNoFurtherRender) {
    const auto run = Run({"--plugin", ZELVARO_PROBE_PLUGIN, song}, "timer");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The options are the player's: Qt must not read "--plugin" as its own.
    EXPECT_EQ(run.errors.find("plugin for spec"), std::string::npos) << run.errors;
    const auto lines = LogLines();
    const auto i = ExpectInitThenRenders(lines);
    // ASSERT ends the test here, so the two index reads below cannot go past the end.
    ASSERT_EQ(lines.size(), i + 2) << "quit-posted, then quit, then nothing";
    EXPECT_EQ(lines[i], "quit-posted");
    EXPECT_EQ(lines[i + 1], "quit thread=main");
}

// In "render" mode the probe's render asks for the end, and quit must follow that request
// directly.
TEST_F(HostRunTest, ANonZeroRenderEndsTheModule) {
    const auto run = Run({"--plugin", ZELVARO_PROBE_PLUGIN, song}, "render");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const auto lines = LogLines();
    const auto i = ExpectInitThenRenders(lines);
    ASSERT_EQ(lines.size(), i + 2);
    EXPECT_EQ(lines[i], "render-asks-quit");
    EXPECT_EQ(lines[i + 1], "quit thread=main");
}

// The player is stopped from outside after 1.5 s, so the log holds no quit-posted or
// render-asks-quit line, only quit after the renders.
TEST_F(HostRunTest, SigtermStopsTheModuleWithQuit) {
    const auto run = Run({"--plugin", ZELVARO_PROBE_PLUGIN, song}, "run", 1500);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const auto lines = LogLines();
    const auto i = ExpectInitThenRenders(lines);
    ASSERT_EQ(lines.size(), i + 1);
    EXPECT_EQ(lines[i], "quit thread=main");
}

// One case is a plug-in file that does not exist and the other is the built plug-in with the wrong
// header version. Each must exit with 1 and print exactly one "zelvaro: " line containing the
// expected text.
TEST_F(HostRunTest, MissingOrBrokenPluginsAreRefusedWithOneLine) {
    struct Case {
        std::string plugin;
        std::string expected;
    } cases[] = {
        {dir.File("vis_none.so"), "zelvaro: cannot load plug-in " + dir.File("vis_none.so")},
        {std::string(ZELVARO_TEST_PLUGIN_DIR) + "/vis_test_wrong_version.so",
         "zelvaro: plug-in header version 0x100, expected 0x101: "},
    };
    for (const auto& c : cases) {
        const auto run = Run({"--plugin", c.plugin, song}, "timer");
        EXPECT_EQ(run.exitCode, 1);
        const auto lines = Lines(run.errors);
        const auto n = std::count_if(lines.begin(), lines.end(),
                                     [](const auto& l) { return l.starts_with("zelvaro: "); });
        EXPECT_EQ(n, 1) << run.errors;
        EXPECT_NE(run.errors.find(c.expected), std::string::npos) << run.errors;
    }
    // This is checked once after both cases, because neither run should ever have created
    // plugin.log.
    EXPECT_FALSE(std::filesystem::exists(Log())) << "no module was started";
}

// The list holds a missing file, 3000 bytes of 'j' named as FLAC, and the real song, and the
// player is stopped after 2 s.
TEST_F(HostRunTest, HeadlessRunWithoutASoundOutputPlaysSilentlyAndSkipsBadEntries) {
    const auto junk = dir.File("junk.flac");
    // The temporary stream is flushed and closed at the end of this statement, before the player
    // starts.
    std::ofstream(junk) << std::string(3000, 'j');
    // A sound server that is not there: the output cannot be opened.
    const auto run =
        Run({"--no-vis", dir.File("missing.mp3"), junk, song}, "run", 2000,
            {"ZELVARO_AUDIO_SINK=pulsesink", "PULSE_SERVER=unix:" + dir.File("no-such-socket")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const auto lines = Lines(run.errors);
    auto count = [&](const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const auto& l) { return l.starts_with(prefix); });
    };
    // Each of the three messages must appear exactly once, so a repeated warning fails too.
    EXPECT_EQ(count("zelvaro: no sound output could be opened; playing silently"), 1) << run.errors;
    EXPECT_EQ(count("zelvaro: no such file: " + dir.File("missing.mp3")), 1) << run.errors;
    EXPECT_EQ(count("zelvaro: cannot play " + junk + ": "), 1) << run.errors;
}

TEST_F(HostRunTest, WithoutAVisualizationItRunsWhereThereIsNoDisplay) {
    // No display of any kind, and no platform chosen for Qt.
    const auto run =
        Run({"--no-vis", song}, "run", 1500, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The whole of stderr must be empty, including any notes from Qt, not just the player's own
    // lines.
    EXPECT_EQ(run.errors, "");
}

TEST_F(HostRunTest, NothingToPlayIsSaidAndEndsWithStatusTwo) {
    const auto junk = dir.File("junk.flac");
    std::ofstream(junk) << std::string(3000, 'j');
    const auto list = dir.File("gone.m3u");
    // The relative entry is expected to resolve next to the playlist, as dir.File("missing
    // one.mp3"), and the file URL to be reported as the plain path /nowhere/two.ogg.
    std::ofstream(list) << "#EXTM3U\nmissing one.mp3\nfile:///nowhere/two.ogg\n";
    const std::string nothing = "zelvaro: nothing to play";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> errors;
    } cases[] = {
        {"no file given",
         {"--no-vis"},
         {nothing + ": give song files or a playlist (zelvaro --help)"}},
        {"every playlist entry missing",
         {"--no-vis", list},
         {"zelvaro: no such file: " + dir.File("missing one.mp3"),
          "zelvaro: no such file: /nowhere/two.ogg", nothing}},
        {"every entry undecodable",
         {"--no-vis", junk, junk},
         {"cannot play", "cannot play", nothing}},
        {"undecodable under a plug-in",
         {"--plugin", ZELVARO_PROBE_PLUGIN, junk},
         {"cannot play", nothing}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the log before each case leaves only the last case's log for the checks after
        // the loop, and that case is the only one run under a plug-in.
        std::filesystem::remove(Log());
        const auto run = Run(c.args, "run");
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        // Our own lines; Qt may add notes of its own under a plug-in.
        auto lines = Lines(run.errors);
        std::erase_if(lines, [](const auto& l) { return !l.starts_with("zelvaro: "); });
        ASSERT_EQ(lines.size(), c.errors.size()) << run.errors;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // An expected entry may be written with or without the "zelvaro: " prefix, so "cannot
            // play" matches through the second form.
            EXPECT_TRUE(lines[i].starts_with(c.errors[i]) ||
                        lines[i].starts_with("zelvaro: " + c.errors[i]))
                << lines[i];
        }
    }
    // The plug-in that had started was ended properly.
    const auto log = LogLines();
    // The plug-in case must leave a log that starts with init and ends with quit, even though
    // nothing could be played.
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.front().starts_with("init ")) << log.front();
    EXPECT_EQ(log.back(), "quit thread=main");
}

TEST_F(HostRunTest, HelpVersionAndBadOptions) {
    EXPECT_EQ(Run({"--version"}, "run").exitCode, 0);
    // A bad --volume value exits with 2, and the whole of stderr must be that single line with its
    // newline.
    const auto bad = Run({"--volume", "loud", song}, "run");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.errors, "zelvaro: --volume needs a whole number from 0 to 100, not \"loud\"\n");
}

}  // namespace
}  // namespace zelvaro::host

// The gtest entry point for this program.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
