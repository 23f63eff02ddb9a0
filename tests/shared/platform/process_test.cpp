/*
 * Tests SplitCommandLine and ChildProgram. The ChildProgram tests start the SPAWN_PROBE helper,
 * which writes a report of what it inherited (open descriptors, blocked signals, SIGUSR1 handling,
 * session) to a file and then stays a given number of milliseconds. The tests compare that report
 * with what a clean start should look like, and check that children are reaped and that failed
 * starts report their error. WaitFor polls a condition so a test can wait on HasEnded or on a
 * /proc entry without hanging. The fork-handler check shares the global forkHandlerPipe with
 * OnForkInChild, and the pipe is set only while one child is being started.
 */
#include "shared/platform/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "shared/platform/unique_fd.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using namespace std::chrono_literals;

// Returns true as soon as done() holds and false once limit has passed. done is checked before the
// clock, so a condition that already holds succeeds even with a zero limit. Example: a child
// ending after 300 ms is seen after about 30 sleeps of 10 ms, well within the default 5000 ms.
template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A process that exists, zombie or not, still has its /proc entry.
bool ProcessEntryExists(pid_t pid) {
    // The entry goes only once the parent's wait has collected the exit status, so its absence
    // shows the process was reaped.
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

// Fork handlers write here while it is open: code of ours run in a new process.
int forkHandlerPipe = -1;
// Registered as the child-side pthread_atfork handler. A byte on the pipe means a fork in this
// process ran it. While forkHandlerPipe is -1 it writes nothing, so forks outside the test leave
// no trace.
void OnForkInChild() {
    if (forkHandlerPipe >= 0) {
        (void)!::write(forkHandlerPipe, "F", 1);
    }
}

// Runs of spaces and tabs separate arguments. Double quotes group text, blanks included, and are
// dropped. An empty pair gives an empty argument, an unclosed quote runs to the end, and blanks
// alone give no arguments.
TEST(SplitCommandLine, QuotesGroupBlanksSeparate) {
    EXPECT_EQ(SplitCommandLine("  \"/a b/prog\" x  \"y z\"\t\"\" "),
              (std::vector<std::string>{"/a b/prog", "x", "y z", ""}));
    EXPECT_EQ(SplitCommandLine("prog \"unclosed arg"),
              (std::vector<std::string>{"prog", "unclosed arg"}));
    EXPECT_TRUE(SplitCommandLine("   ").empty());
}

// The state is set just before the constructor and undone right after it, so only this start sees
// it. The report must then show the descriptor closed, nothing blocked, SIGUSR1 at default and a
// session of the child's own.
TEST(ChildProgram, StartsCleanWithoutOurDescriptorsSignalMaskOrForkHandlers) {
    testing::TempDir dir;
    // A descriptor without close-on-exec, a blocked and an ignored signal, and a fork
    // handler: none of them may reach or run in the new program.
    const UniqueFd leak(::open("/dev/null", O_RDONLY));
    ASSERT_TRUE(leak.Valid());
    int pipeFds[2];
    // Non-blocking, so reading an empty pipe returns -1 at once instead of hanging. Close-on-exec
    // keeps the pipe itself out of the child.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
    // static makes the registration happen once per process, so repeated runs of this test do not
    // stack handlers that pthread_atfork gives no way to remove.
    static const bool registered = ::pthread_atfork(nullptr, nullptr, OnForkInChild) == 0;
    ASSERT_TRUE(registered);
    forkHandlerPipe = pipeFds[1];
    sigset_t term;
    sigset_t previousMask;
    ::sigemptyset(&term);
    ::sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &term, &previousMask);
    struct sigaction ignore {};
    struct sigaction previousUsr1 {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR1, &ignore, &previousUsr1);

    const std::string report = (dir / "report.txt").string();
    // Probe arguments: the report path, 0 ms to stay, then the descriptor number the child must
    // find closed.
    ChildProgram child({SPAWN_PROBE, report, "0", std::to_string(leak.Get())});

    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGUSR1, &previousUsr1, nullptr);
    forkHandlerPipe = -1;
    // Checked only after mask, handler and pipe are restored, so a failed assertion cannot leave
    // SIGTERM blocked or SIGUSR1 ignored for later tests.
    ASSERT_TRUE(child.Started()) << std::strerror(child.Error());
    EXPECT_TRUE(WaitFor([&] { return child.HasEnded(); }));
    EXPECT_EQ(testing::ReadBytes(report), "fd " + std::to_string(leak.Get()) +
                                              " closed\n"
                                              "blocked: none\n"
                                              "SIGUSR1: default\n"
                                              "session: own\n");
    char byte = 0;
    // On the non-blocking pipe, -1 means no byte was written. A result of 1 would mean the handler
    // ran in a fork.
    EXPECT_EQ(::read(pipeFds[0], &byte, 1), -1) << "a fork handler ran before the program";
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(ChildProgram, NeverLeavesAZombie) {
    testing::TempDir dir;
    const std::string report = (dir / "report.txt").string();

    // Ended while watched: reaped by HasEnded.
    pid_t pid = -1;
    {
        ChildProgram quick({SPAWN_PROBE, report, "0"});
        ASSERT_TRUE(quick.Started());
        pid = quick.Pid();
        EXPECT_TRUE(WaitFor([&] { return quick.HasEnded(); }));
        // Once HasEnded has reaped the child, Pid reads -1 while Started stays true.
        EXPECT_EQ(quick.Pid(), -1);
        EXPECT_TRUE(quick.Started());
    }
    EXPECT_FALSE(ProcessEntryExists(pid));

    // Still running when its object goes, and when that object was moved from.
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "direct");
        {
            ChildProgram lasting({SPAWN_PROBE, report, "300"});
            ASSERT_TRUE(lasting.Started());
            pid = lasting.Pid();
            EXPECT_FALSE(lasting.HasEnded());
            if (moved) {
                ChildProgram other = std::move(lasting);
                EXPECT_EQ(other.Pid(), pid);
            }
        }
        EXPECT_TRUE(ProcessEntryExists(pid));
        EXPECT_TRUE(WaitFor([&] { return !ProcessEntryExists(pid); }))
            << "process " << pid << " was not reaped";
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    }
}

TEST(ChildProgram, AFailedStartIsReportedWithItsError) {
    testing::TempDir dir;
    const std::string plain = (dir / "plain-file").string();
    // The file has a shebang line but mode 0600 gives it no execute bit, so the start must fail
    // with EACCES rather than run the shell.
    testing::WriteBytes(plain, "#!/bin/sh\n");
    ::chmod(plain.c_str(), 0600);
    const struct {
        const char* name;
        std::vector<std::string> args;
        int error;
    } cases[] = {
        {"missing path", {(dir / "no-such-program").string()}, ENOENT},
        {"not in PATH", {"zelvaro-no-such-program"}, ENOENT},
        {"not executable", {plain}, EACCES},
        {"a folder", {dir.path().string()}, EACCES},
        {"nothing", {}, ENOENT},
        {"empty name", {""}, ENOENT},
    };
    // Each failure must leave the object not started, with Error holding the errno code, Pid -1
    // and HasEnded false. An empty argument list reports ENOENT, as an empty program name does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram child(c.args);
        EXPECT_FALSE(child.Started());
        EXPECT_EQ(child.Error(), c.error) << std::strerror(child.Error());
        EXPECT_EQ(child.Pid(), -1);
        EXPECT_FALSE(child.HasEnded());
    }
}

}  // namespace
}  // namespace zelvaro
