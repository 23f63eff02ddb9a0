#include "shared/platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace zelvaro {
namespace {

// Children whose reaper thread could not be started: reaped whenever a program is
// started or asked about, so at worst one lingers until then.
std::mutex orphansMutex;
std::vector<pid_t> orphans;

void ReapOrphans() {
    const std::lock_guard lock(orphansMutex);
    std::erase_if(orphans, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void WaitForEnd(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// A thread that waits for the child's end. It starts with every signal blocked, so
// signals meant for the process are handled by the threads that expect them.
void StartReaper(pid_t pid) {
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        std::thread(WaitForEnd, pid).detach();
    } catch (const std::system_error&) {
        const std::lock_guard lock(orphansMutex);
        orphans.push_back(pid);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// posix_spawn's settings, released on every path.
class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSettings() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // The child's state as described in the header; the error number of a failure.
    int Prepare() {
        sigset_t none;
        sigset_t all;
        ::sigemptyset(&none);
        ::sigfillset(&all);
        int error = ::posix_spawnattr_setsigmask(&attributes_, &none);
        if (error == 0) {
            error = ::posix_spawnattr_setsigdefault(&attributes_, &all);
        }
        if (error == 0) {
            error = ::posix_spawnattr_setflags(
                &attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
        }
        // Also descriptors that other threads or libraries opened without close-on-exec.
        if (error == 0) {
            error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        }
        return error;
    }

    const posix_spawnattr_t* Attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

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

ChildProgram::ChildProgram(const std::vector<std::string>& args) {
    ReapOrphans();
    if (args.empty() || args[0].empty()) {
        error_ = ENOENT;
        return;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    SpawnSettings settings;
    error_ = settings.Prepare();
    if (error_ != 0) {
        return;
    }
    // glibc reports a failed exec here (and has reaped that child).
    pid_t pid = -1;
    error_ = ::posix_spawnp(&pid, argv[0], settings.Actions(), settings.Attributes(), argv.data(),
                            environ);
    if (error_ == 0) {
        pid_ = pid;
    }
}

ChildProgram::~ChildProgram() {
    Release();
}

ChildProgram::ChildProgram(ChildProgram&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      error_(other.error_),
      ended_(std::exchange(other.ended_, false)) {}

ChildProgram& ChildProgram::operator=(ChildProgram&& other) noexcept {
    if (this != &other) {
        Release();
        pid_ = std::exchange(other.pid_, -1);
        error_ = other.error_;
        ended_ = std::exchange(other.ended_, false);
    }
    return *this;
}

void ChildProgram::Release() {
    if (pid_ > 0 && !HasEnded()) {
        StartReaper(pid_);
    }
    pid_ = -1;
}

bool ChildProgram::HasEnded() {
    if (pid_ > 0) {
        pid_t got = -1;
        do {
            got = ::waitpid(pid_, nullptr, WNOHANG);
        } while (got < 0 && errno == EINTR);
        if (got != 0) {  // ended and reaped (or, with ECHILD, reaped by someone else)
            pid_ = -1;
            ended_ = true;
        }
    }
    ReapOrphans();
    return ended_;
}

}  // namespace zelvaro
