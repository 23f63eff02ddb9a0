/*
 * Tests StartProgram, which runs a command line and reports whether the program started. The
 * fixture points ZELVARO_RUNTIME_DIR at a scratch folder, so the child's message-layer window and
 * the test's FindWindow use the same private runtime. The child writes its arguments, and whether
 * descriptor 3 reached it, to a file that the test reads back.
 */
#include "shared/launch/program_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "shared/msg/message_layer.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

class ProgramStartTest : public ::testing::Test {
protected:
    ProgramStartTest() { ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1); }
    ~ProgramStartTest() override { ::unsetenv("ZELVARO_RUNTIME_DIR"); }
    testing::TempDir dir;
};

std::vector<std::string> ReadLines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ProgramStartTest, WaitsForTheWindowAndPassesNoDescriptors) {
    // A descriptor of ours that must not reach the program.
    const int leak = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leak, 0);
    if (leak != 3) {
        ::dup2(leak, 3);
    }
    const std::string out = (dir / "args.txt").string();
    // The program path and the output path are quoted so that a path with spaces stays one
    // argument.
    ASSERT_TRUE(StartProgram("\"" START_PROGRAM_CHILD "\" window \"" + out + "\""));
    // Ready means it owns a window now.
    const msg::WindowHandle child = msg::FindWindow("StartProgramChild");
    ASSERT_NE(child, msg::kNoWindow);
    EXPECT_EQ(ReadLines(out), (std::vector<std::string>{"window", out, "fd3:closed"}));
    // WM_USER ends the child's serving loop; without it the child would run until its own
    // 20-second limit.
    msg::SendMessage(child, msg::WM_USER, 0, 0);  // let it go
    ::close(leak);
    if (leak != 3) {
        ::close(3);
    }
}

TEST_F(ProgramStartTest, AProgramThatEndsAtOnceCountsAsStartedOneThatCannotRunDoesNot) {
    const std::string out = (dir / "args.txt").string();
    EXPECT_TRUE(StartProgram("\"" START_PROGRAM_CHILD "\" exit \"" + out + "\""));
    EXPECT_EQ(ReadLines(out), (std::vector<std::string>{"exit", out, "fd3:closed"}));
    // A missing program, an empty command and a command of only blanks all report failure.
    EXPECT_FALSE(StartProgram((dir / "no-such-program").string()));
    EXPECT_FALSE(StartProgram(""));
    EXPECT_FALSE(StartProgram("  \t "));
}

}  // namespace
}  // namespace zelvaro
