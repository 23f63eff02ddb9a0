#pragma once
// Starting other programs as children. Waiting until a started program of the system
// is ready (owns a message-layer window) is shared/launch/program_start.h.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace zelvaro {

// Splits a command line into arguments: blanks separate them, double quotes group
// (the quotes themselves are dropped). An unclosed quote runs to the end.
[[nodiscard]] std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// A program started as a child with posix_spawn, so nothing of ours runs between the
// process's creation and the program's start (no fork handlers, no locks of other
// threads). The program gets the caller's environment and directory, descriptors 0..2
// and no other descriptor, an empty signal mask, default signal actions, and a session
// of its own (a terminal's hang-up or interrupt aimed at the caller does not reach it).
//
// It never lingers as a zombie: HasEnded reaps a child that has ended, and a child
// that still runs when this object goes is left to a reaper thread that blocks in
// waitpid for that one pid (signals blocked) and ends with it. A thread, not a SIGCHLD
// handler or SIG_IGN, because those are process-wide and would take the exit status of
// children that other parts of the process (Qt, GStreamer) wait for themselves. The
// reaper runs code of the module that started the child, so that module must stay
// loaded while the child runs (the host loads plug-ins with RTLD_NODELETE).
class ChildProgram {
public:
    // Starts args[0], looked up in PATH when it holds no '/'. Started() tells whether
    // it did; Error() then holds the errno of the failure (also a failed exec).
    explicit ChildProgram(const std::vector<std::string>& args);
    ~ChildProgram();
    ChildProgram(ChildProgram&& other) noexcept;
    ChildProgram& operator=(ChildProgram&& other) noexcept;
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    [[nodiscard]] bool Started() const { return pid_ > 0 || ended_; }
    [[nodiscard]] int Error() const { return error_; }
    // The child's pid while it has not been reaped; -1 afterwards or when it never ran.
    [[nodiscard]] pid_t Pid() const { return pid_; }
    // True once the child has ended (it is reaped then); never blocks.
    [[nodiscard]] bool HasEnded();

private:
    void Release();

    pid_t pid_ = -1;
    int error_ = 0;
    bool ended_ = false;
};

}  // namespace zelvaro
