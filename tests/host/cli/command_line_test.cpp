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
    EXPECT_FALSE(defaults.screenshot);
    EXPECT_TRUE(Parsed({"--help"}).help);
    EXPECT_TRUE(Parsed({"-h"}).help);
    EXPECT_TRUE(Parsed({"--version"}).version);
}

TEST(CommandLine, ErrorsAreOneClearLine) {
    EXPECT_EQ(Error({"--bogus"}), "unknown option --bogus (see zelvaro --help)");
    EXPECT_EQ(Error({"--plugin"}), "option --plugin needs a value");
    EXPECT_EQ(Error({"--plugin="}), "option --plugin needs a value");
    EXPECT_EQ(Error({"--no-vis=1"}), "option --no-vis takes no value");
    for (const char* bad : {"101", "-1", "x", "50%", ""}) {
        EXPECT_NE(Error({"--volume", bad}), "(accepted)") << bad;
    }
    EXPECT_EQ(Error({"--after", "3"}), "--after needs --screenshot FILE");
    EXPECT_NE(Error({"--screenshot", "f", "--after", "nan"}), "(accepted)");
    EXPECT_NE(Error({"--screenshot", "f", "--after", "-2"}), "(accepted)");
}

}  // namespace
}  // namespace zelvaro::host
