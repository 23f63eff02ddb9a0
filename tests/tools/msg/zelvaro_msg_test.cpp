// The zelvaro-msg tool, run as a user would run it.

#include <gtest/gtest.h>

#include "shared/msg/message_layer.h"
#include "tests/shared/msg/msg_test_support.h"

namespace zelvaro::msg::test {
namespace {

// The result of one run of the tool.
struct ToolRun {
    int exitCode;
    std::string output;  // stdout and stderr
};

// Reads everything the tool prints before collecting its exit code.
ToolRun RunTool(std::vector<std::string> args) {
    Peer tool(std::move(args), ZELVARO_MSG_TOOL, true);
    std::string output = tool.ReadAll();
    return {tool.Wait(), output};
}

// Each test gets its own ScratchRuntime; FilesOf on it shows what a window leaves behind.
class ZelvaroMsgTool : public testing::Test {
protected:
    ScratchRuntime runtime_;
};

// The banner is "serving 0x..."; substr(8) skips "serving " and leaves the "0x" prefix, which
// stoul in base 16 accepts. The handle is then printed again as 0x%08x, 10 characters plus the
// NUL, inside the 16-byte buffer.
TEST_F(ZelvaroMsgTool, TalksToAServingWindow) {
    Peer server({"serve", "Script Target"}, ZELVARO_MSG_TOOL);
    const auto banner = server.ReadLine();
    ASSERT_TRUE(banner && banner->starts_with("serving 0x")) << banner.value_or("(nothing)");
    const WindowHandle handle =
        static_cast<WindowHandle>(std::stoul(banner->substr(8), nullptr, 16));
    char handleText[16];
    std::snprintf(handleText, sizeof handleText, "0x%08x", handle);

    const auto list = RunTool({"list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.output,
              std::string(handleText) + "\tScript Target\t" + std::to_string(server.Pid()) + "\n");

    // The window is named by its class name here. The message and lParam are given in hex and
    // wParam as -1, and the server logs lParam=16 for 0x10. The tool prints the reply, 0.
    const auto send = RunTool({"send", "Script Target", "0x400", "-1", "0x10"});
    EXPECT_EQ(send.exitCode, 0);
    EXPECT_EQ(send.output, "0\n");
    EXPECT_EQ(server.ReadLine(),
              std::string("window=") + handleText + " msg=0x0400 wParam=-1 lParam=16");

    // The 17 text bytes are logged with \" for quotes and \x0a for the newline; cbData=18 is one
    // more than those 17 bytes.
    const auto text = RunTool({"text", handleText, "Artist - \"Title\"\n"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.output, std::to_string(0x2A5C1003) + "\n");
    EXPECT_EQ(server.ReadLine(), std::string("window=") + handleText +
                                     " msg=0x004a wParam=3 lParam=0 dwData=16 cbData=18 "
                                     "text=\"Artist - \\\"Title\\\"\\x0a\"");

    // The tool prints the registered id as 0x%04x, the same id this process gets for the same
    // name.
    const auto id = RegisterWindowMessage("Zelvaro Test");
    const auto broadcast = RunTool({"broadcast-register", "Zelvaro Test", "5", "6"});
    EXPECT_EQ(broadcast.exitCode, 0);
    char idText[16];
    std::snprintf(idText, sizeof idText, "0x%04x\n", id);
    EXPECT_EQ(broadcast.output, idText);
    char expected[96];
    std::snprintf(expected, sizeof expected, "window=%s msg=0x%04x wParam=5 lParam=6", handleText,
                  id);
    EXPECT_EQ(server.ReadLine(), expected);

    // Interrupted, it removes its window.
    server.Kill(SIGINT);
    EXPECT_TRUE(runtime_.FilesOf(handle).empty());
    const auto gone = RunTool({"send", handleText, "1", "2", "3"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.output, "0\nzelvaro-msg: no answer (refused, timed out or gone)\n");
}

// Each window's class name and reply text is a hostile string. Both list and send must print it
// with \xNN escapes, in lowercase hex, and with a backslash doubled.
TEST_F(ZelvaroMsgTool, TextFromOtherProgramsCannotDriveTheTerminal) {
    const struct {
        const char* name;
        std::string text;
        std::string printed;
    } cases[] = {
        {"letters and symbols", "Caf\xc3\xa9 \xe2\x99\xaa \xef\xbf\xbd",
         "Caf\xc3\xa9 \xe2\x99\xaa \xef\xbf\xbd"},
        {"clear screen", "\x1b[2J", "\\x1b[2J"},
        {"window title", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"C1 control sequence",
         "\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"lone 8-bit CSI byte",
         "\x9b"
         "31m",
         "\\x9b31m"},
        {"cut-off character", "A\xe2\x82", "A\\xe2\\x82"},
        {"line breaks and delete", "a\nb\r\x7f", "a\\x0ab\\x0d\\x7f"},
        {"backslash", "C:\\x1b", "C:\\\\x1b"},
    };
    // One window per case whose class name is the text and whose reply data is too.
    std::vector<std::unique_ptr<Window>> windows;
    // The lambda captures c by reference; cases outlives every window, so the reply text stays
    // valid.
    for (const auto& c : cases) {
        windows.push_back(
            CreateWindow(c.text, [&c](const Message&) { return MessageReply(1, c.text); }).window);
        ASSERT_TRUE(windows.back()) << c.name;
    }
    std::string expectedList;
    // These windows belong to this test process, so each expected list line ends with its own pid.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "0x%08x", windows[i]->Handle());
        expectedList += std::string(handle) + "\t" + cases[i].printed + "\t" +
                        std::to_string(::getpid()) + "\n";

        SCOPED_TRACE(cases[i].name);
        // A reply with text prints the result, 1, on one line and the escaped text on the next.
        const auto send = RunTool({"send", handle, "0x400", "0", "0"});
        EXPECT_EQ(send.exitCode, 0);
        EXPECT_EQ(send.output, "1\n" + cases[i].printed + "\n");
    }
    EXPECT_EQ(RunTool({"list"}).output, expectedList);
}

// The cases are: nothing, an unknown command, too few arguments, a bad hex digit, a negative
// message, a message past 32 bits, trailing letters in wParam, a handle past 32 bits, text with no
// text, list with an extra argument, and broadcast-register with one parameter short. Every one
// must exit 2 with a single "zelvaro-msg: " line.
TEST_F(ZelvaroMsgTool, BadUsageIsOneLineAndExitCodeTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"send", "X", "1", "2"},
        {"send", "X", "0x1G", "0", "0"},
        {"send", "X", "-1", "0", "0"},
        {"send", "X", "0x100000000", "0", "0"},
        {"send", "X", "1", "12abc", "0"},
        {"send", "0x1FFFFFFFF", "1", "0", "0"},
        {"text", "X"},
        {"list", "extra"},
        {"broadcast-register", "N", "1"},
    };
    for (const auto& args : cases) {
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_TRUE(run.output.starts_with("zelvaro-msg: ")) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    const auto help = RunTool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("broadcast-register NAME WPARAM LPARAM"), std::string::npos);
    // A class that does not exist exits 1, with the error line before the 0 result.
    const auto missing = RunTool({"text", "No Such Class", "x"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output, "zelvaro-msg: no window No Such Class\n0\n");
}

// A full disk under standard output: the answer never reached the script, so the exit
// status must not say it did.
TEST_F(ZelvaroMsgTool, OutputThatCannotBeWrittenExitsWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"broadcast-register", "Zelvaro Test", "0", "0"},
    };
    for (const auto& args : cases) {
        // sh runs the tool with "$0" set to the tool's path and "$@" set to its arguments, with
        // stdout on /dev/full so every write fails. stderr is still read, so the error line is
        // seen.
        std::vector<std::string> shell = {"-c", R"(exec "$0" "$@" >/dev/full)", ZELVARO_MSG_TOOL};
        shell.insert(shell.end(), args.begin(), args.end());
        Peer tool(shell, "/bin/sh", true);
        const std::string output = tool.ReadAll();
        EXPECT_EQ(tool.Wait(), 2) << args[0];
        EXPECT_EQ(output, "zelvaro-msg: cannot write the output\n") << args[0];
    }
}

}  // namespace
}  // namespace zelvaro::msg::test
