/*
 * Tests the autostart support: taking an --autostart option out of the argument list, building the
 * desktop entry whose Exec line quotes each argument, picking the entry's file from the config or
 * home folder, and writing or removing that file. TakeAutostartOption decides what to do.
 * SetAutostart then checks the remaining arguments and writes the bytes AutostartEntry builds to
 * the path AutostartFile chose, or removes that file.
 */
#include "host/core/userdir/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace zelvaro::host {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using testing::ReadBytes;
using testing::TempDir;

// Each case gives the input, the expected switch (none when the option is absent), the arguments
// left over and the error; the value may follow as its own argument or after "=", and everything
// after "--" stays put.
TEST(Autostart, OptionTakenOutOfTheCommandLine) {
    const struct {
        Args args;
        std::optional<bool> enable;
        Args rest;
        std::string error;
    } cases[] = {
        {{"--follow", "vlc"}, std::nullopt, {"--follow", "vlc"}, ""},
        {{"--follow", "--autostart", "on"}, true, {"--follow"}, ""},
        {{"--autostart=off", "--follow"}, false, {"--follow"}, ""},
        {{"--follow", "--", "--autostart", "on"},
         std::nullopt,
         {"--follow", "--", "--autostart", "on"},
         ""},
        {{"--follow", "--autostart"}, std::nullopt, {"--follow"}, "--autostart needs on or off"},
        {{"--autostart", "yes"}, std::nullopt, {}, "--autostart needs on or off, not 'yes'"},
    };
    for (const auto& c : cases) {
        const auto r = TakeAutostartOption(c.args);
        EXPECT_EQ(r.error, c.error) << ::testing::PrintToString(c.args);
        // On an error only the message is compared, so those cases' enable and rest fields are not
        // checked.
        if (c.error.empty()) {
            EXPECT_EQ(r.enable, c.enable) << ::testing::PrintToString(c.args);
            EXPECT_EQ(r.rest, c.rest) << ::testing::PrintToString(c.args);
        }
    }
}

// An argument with a space is put in double quotes, and a $, backtick or double quote inside gets
// two backslashes on the Exec line (one for the quoting, then doubled by the string escape); a
// plain backslash ends up as four, % is doubled, and an empty argument becomes "".
TEST(Autostart, ExecLineQuotesWhatTheFormatReserves) {
    const struct {
        Args args;
        std::string exec;
    } cases[] = {
        {{"--follow"}, "Exec=/opt/z/zelvaro --follow"},
        {{"--follow", "vlc"}, "Exec=/opt/z/zelvaro --follow vlc"},
        {{"--follow", "--capture", "audiotestsrc is-live=true"},
         "Exec=/opt/z/zelvaro --follow --capture \"audiotestsrc is-live=true\""},
        {{"--capture", "$HOME `x` \"q\""},
         "Exec=/opt/z/zelvaro --capture \"\\\\$HOME \\\\`x\\\\` \\\\\"q\\\\\"\""},
        {{"--capture", "a\\b"}, "Exec=/opt/z/zelvaro --capture \"a\\\\\\\\b\""},
        {{"--volume", "50%"}, "Exec=/opt/z/zelvaro --volume 50%%"},
        {{"--capture", ""}, "Exec=/opt/z/zelvaro --capture \"\""},
        // Kept on the Exec line, not a second line of the entry.
        {{"--capture", "a\nHidden=true\tb\r"},
         "Exec=/opt/z/zelvaro --capture \"a\\nHidden=true\\tb\\r\""},
    };
    for (const auto& c : cases) {
        const auto entry = AutostartEntry("/opt/z/zelvaro", c.args);
        // The expected text is searched with a newline on each side, so it must be a whole line of
        // the entry and nothing may follow it on that line.
        EXPECT_NE(entry.find("\n" + c.exec + "\n"), std::string::npos)
            << "want " << c.exec << " in\n"
            << entry;
    }
}

// An absolute config folder gets autostart/<id>.desktop; without one the home folder's .config is
// used; a relative config folder with no home gives an empty path.
TEST(Autostart, OnWritesAValidEntryOffRemovesIt) {
    TempDir dir;
    const auto file = AutostartFile((dir / "config").c_str(), nullptr);
    EXPECT_EQ(file, dir / "config/autostart/org.zelvaro.Zelvaro.desktop");
    EXPECT_EQ(AutostartFile(nullptr, "/home/u"),
              "/home/u/.config/autostart/org.zelvaro.Zelvaro.desktop");
    EXPECT_EQ(AutostartFile("relative", nullptr), "");

    // The arguments count as the player reads them at login.
    const std::string refused = "--autostart on starts the follow mode: give --follow too";
    // Only arguments that start the follow mode are accepted; "--" ends the options, so a later
    // "--follow" is a file name, and an unknown option such as --bogus is refused too.
    struct Case {
        Args args;
        std::string result;
    } cases[] = {
        {{"vlc.mp3"}, refused},
        {{"--", "--follow"}, refused},  // a file called "--follow"
        {{"--follow", "--bogus"}, refused},
        {{"--follow=vlc"}, ""},
        {{"--follow", "vlc"}, ""},
    };
    for (const Case& c : cases) {
        // Removed before each case, so the exists check below reflects only this call: the file is
        // present exactly when the result is empty.
        fs::remove(file);
        EXPECT_EQ(SetAutostart(true, file, "/opt/z/zelvaro", c.args), c.result) << c.args.back();
        EXPECT_EQ(fs::exists(file), c.result.empty()) << c.args.back();
    }
    fs::remove(file);

    const Args follow = {"--follow", "--capture", "audiotestsrc is-live=true"};
    ASSERT_EQ(SetAutostart(true, file, "/opt/z/zelvaro", follow), "");
    // The written file holds exactly the bytes AutostartEntry builds for the same arguments.
    EXPECT_EQ(ReadBytes(file), AutostartEntry("/opt/z/zelvaro", follow));
    // The external validator runs only when it is on PATH; std::system returns the shell's exit
    // status, 0 when command -v finds it.
    if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
        EXPECT_EQ(std::system(("desktop-file-validate '" + file.string() + "'").c_str()), 0);
    }

    EXPECT_EQ(SetAutostart(false, file, "/opt/z/zelvaro", {}), "");
    EXPECT_FALSE(fs::exists(file));
    // Turning it off when there is no file is still a success, so repeated off calls return "".
    EXPECT_EQ(SetAutostart(false, file, "/opt/z/zelvaro", {}), "") << "already off";
    // An empty path, as AutostartFile gives without a usable folder, is reported instead of
    // written.
    EXPECT_EQ(SetAutostart(true, fs::path(), "/opt/z/zelvaro", follow),
              "no home folder for the autostart entry");
}

}  // namespace
}  // namespace zelvaro::host
