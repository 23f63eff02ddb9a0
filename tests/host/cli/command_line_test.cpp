/*
 * These tests check ParseCommandLine, which returns either a CommandLine or an error string.
 * Parsed fails the test on an error and hands back a default CommandLine. Error returns the
 * message, or "(accepted)" when parsing succeeds, so a test can check the exact text or just that
 * the input was refused.
 */
#include "host/core/cli/command_line.h"

#include <gtest/gtest.h>

namespace zelvaro::host {
namespace {

CommandLine Parsed(const std::vector<std::string>& args) {
    auto r = ParseCommandLine(args);
    if (auto* e = std::get_if<std::string>(&r)) {
        ADD_FAILURE() << *e;
        return {};
    }
    return std::get<CommandLine>(r);
}

std::string Error(const std::vector<std::string>& args) {
    auto r = ParseCommandLine(args);
    auto* e = std::get_if<std::string>(&r);
    return e != nullptr ? *e : "(accepted)";
}

TEST(CommandLine, OptionsAndFiles) {
    // "-" is taken as a file, "--volume=40" carries its value inline, and "--" ends the options,
    // so "--odd.mp3" after it is a file.
    const auto cl = Parsed({"--plugin", "Test", "a.mp3", "--no-vis", "--volume=40", "-",
                            "--screenshot", "s.png", "--after", "2.5", "--", "--odd.mp3"});
    EXPECT_EQ(cl.plugin, "Test");
    EXPECT_TRUE(cl.noVis);
    EXPECT_EQ(cl.volume, 40);
    EXPECT_EQ(cl.screenshot, "s.png");
    EXPECT_DOUBLE_EQ(cl.screenshotAfterSeconds, 2.5);
    EXPECT_EQ(cl.files, (std::vector<std::string>{"a.mp3", "-", "--odd.mp3"}));

    const auto defaults = Parsed({});
    EXPECT_EQ(defaults.plugin, "Zelvaro");
    EXPECT_FALSE(defaults.noVis);
    EXPECT_EQ(defaults.volume, 100);
    // With no --screenshot given, the screenshot field is unset.
    EXPECT_FALSE(defaults.screenshot);
    EXPECT_TRUE(Parsed({"--help"}).help);
    EXPECT_TRUE(Parsed({"-h"}).help);
    EXPECT_TRUE(Parsed({"--version"}).version);
}

TEST(CommandLine, ErrorsAreOneClearLine) {
    EXPECT_EQ(Error({"--bogus"}), "unknown option --bogus (see zelvaro --help)");
    EXPECT_EQ(Error({"--plugin"}), "option --plugin needs a value");
    // An empty inline value counts as a missing value.
    EXPECT_EQ(Error({"--plugin="}), "option --plugin needs a value");
    EXPECT_EQ(Error({"--no-vis=1"}), "option --no-vis takes no value");
    // The refused values cover above 100, negative, not a number, a percent sign and empty.
    for (const char* bad : {"101", "-1", "x", "50%", ""}) {
        EXPECT_NE(Error({"--volume", bad}), "(accepted)") << bad;
    }
    EXPECT_EQ(Error({"--after", "3"}), "--after needs --screenshot FILE");
    EXPECT_NE(Error({"--screenshot", "f", "--after", "nan"}), "(accepted)");
    EXPECT_NE(Error({"--screenshot", "f", "--after", "-2"}), "(accepted)");
}

TEST(CommandLine, FollowTakesAnOptionalPlayerName) {
    const struct {
        std::vector<std::string> args;
        std::string follow;
    } rows[] = {
        {{"--follow"}, ""},
        {{"--follow", "vlc"}, "vlc"},
        {{"--follow=vlc.instance42"}, "vlc.instance42"},
        {{"--follow", "--no-vis", "spotify"}, "spotify"},
        {{"--no-vis", "--follow"}, ""},
        {{"--follow", "org.mpris.MediaPlayer2.vlc"}, "org.mpris.MediaPlayer2.vlc"},
    };
    // Every row has an empty file list because in follow mode a positional word is the player
    // name, even after other options as in the fourth row. A bare --follow gives an empty name.
    for (const auto& row : rows) {
        const auto cl = Parsed(row.args);
        EXPECT_EQ(cl.follow, row.follow) << row.args.back();
        EXPECT_TRUE(cl.files.empty());
    }
    // Without --follow the field is unset, which is not the same as the empty name of a bare
    // --follow.
    EXPECT_FALSE(Parsed({"a.mp3"}).follow);
    // The capture text is one argument, spaces included.
    const auto capture = Parsed({"--follow", "--capture", "audiotestsrc wave=sine"});
    EXPECT_EQ(capture.capture, "audiotestsrc wave=sine");
    EXPECT_EQ(capture.follow, "");
}

TEST(CommandLine, FollowRefusesWhatOnlyTheBuiltInPlayerTakes) {
    EXPECT_EQ(Error({"--follow", "vlc", "a.mp3"}),
              "--follow plays no files of its own (\"a.mp3\" given)");
    EXPECT_EQ(Error({"a.mp3", "--follow"}), "--follow plays no files of its own (\"a.mp3\" given)");
    // Even after "--", a positional argument in follow mode counts as a file and is refused.
    EXPECT_EQ(Error({"--follow", "--", "vlc"}),
              "--follow plays no files of its own (\"vlc\" given)");
    EXPECT_NE(Error({"--follow", "--volume", "50"}), "(accepted)");
    EXPECT_EQ(Error({"--follow", "--follow"}), "--follow is given twice");
    EXPECT_EQ(Error({"--capture", "audiotestsrc"}), "--capture needs --follow");
    // The refused names contain a space, a slash, a semicolon or a non-ASCII letter.
    for (const char* bad : {"a b", "vlc/1", "x;y", "ä"}) {
        EXPECT_NE(Error({"--follow", bad}), "(accepted)") << bad;
    }
}

}  // namespace
}  // namespace zelvaro::host
