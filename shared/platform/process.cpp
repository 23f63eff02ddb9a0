#include "shared/platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "shared/msg/message_layer.h"

extern char** environ;

namespace zelvaro {
namespace {

// What travels back from the starter processes over the status pipe.
struct StartReport {
    char kind;  // 'P': the program's pid; 'E': exec failed with `value` as errno
    std::int32_t value;
};

void WriteReport(int fd, char kind, std::int32_t value) {
    const StartReport r{kind, value};
    const char* p = reinterpret_cast<const char*>(&r);
    std::size_t left = sizeof r;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// The program's path as execve wants it: names with a "/" as they are, others looked
// up in PATH (done before forking, where lookups are safe).
std::string ResolveProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

bool ProcessAlive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    bool have = false;
    for (const char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            have = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (have) {
                args.push_back(std::move(current));
                current.clear();
                have = false;
            }
        } else {
            current.push_back(c);
            have = true;
        }
    }
    if (have) {
        args.push_back(std::move(current));
    }
    return args;
}

bool StartProgram(std::string_view commandLine, int /*showMode*/, int readyTimeoutMs) {
    const std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty()) {
        return false;
    }
    const std::string program = ResolveProgram(args[0]);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    // Two forks: the middle process exits at once and is reaped here, so the program
    // is adopted by init and never lingers as our zombie.
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (middle == 0) {
        ::close(pipeFds[0]);
        const pid_t program_pid = ::fork();
        if (program_pid == 0) {
            ::setsid();
            // Every descriptor but the status pipe closes on exec; the pipe too.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execve(program.c_str(), argv.data(), environ);
            WriteReport(pipeFds[1], 'E', errno);
            ::_exit(127);
        }
        WriteReport(pipeFds[1], program_pid > 0 ? 'P' : 'E', program_pid > 0 ? program_pid : errno);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }

    // Read reports until the pipe closes: the program's exec closes its end.
    pid_t pid = -1;
    bool execFailed = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(readyTimeoutMs);
    StartReport report{};
    std::size_t got = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd pfd{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        const ssize_t n =
            ::read(pipeFds[0], reinterpret_cast<char*>(&report) + got, sizeof report - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // closed: the program runs (or its starter is gone)
        }
        got += static_cast<std::size_t>(n);
        if (got == sizeof report) {
            if (report.kind == 'P') {
                pid = report.value;
            } else {
                execFailed = true;
            }
            got = 0;
        }
    }
    ::close(pipeFds[0]);
    if (execFailed || pid <= 0) {
        return false;
    }

    // Ready once it owns a window, or when it has already ended.
    while (std::chrono::steady_clock::now() < deadline) {
        if (msg::ProcessOwnsWindow(pid) || !ProcessAlive(pid)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace zelvaro
