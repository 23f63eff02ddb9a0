#pragma once
// Runs the built player as a child process, as a user would: its exit status and
// what it wrote to standard error. The child can be asked to stop with SIGTERM.
// Environment entries are "NAME=value", or a bare "NAME" to remove the variable.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zelvaro::testing {

struct HostRun {
    int exitCode = -1;  // -1 when it had to be killed
    std::string errors;
};

class HostProcess {
public:
    HostProcess(const std::string& exe, const std::vector<std::string>& args,
                const std::vector<std::string>& env, const std::string& errFile)
        : errFile_(errFile) {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            for (const auto& e : env) {
                if (e.find('=') == std::string::npos) {
                    unsetenv(e.c_str());
                } else {
                    putenv(const_cast<char*>(e.c_str()));
                }
            }
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const auto& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;
    ~HostProcess() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    [[nodiscard]] pid_t Pid() const { return pid_; }
    void Stop() const { kill(pid_, SIGTERM); }

    // Waits for the end (at most timeoutMs, then kills it).
    HostRun Wait(int timeoutMs = 30000) {
        HostRun run;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (true) {
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                done_ = true;
                run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                done_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(errFile_);
        std::stringstream ss;
        ss << in.rdbuf();
        run.errors = ss.str();
        return run;
    }

private:
    std::string errFile_;
    pid_t pid_ = -1;
    bool done_ = false;
};

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace zelvaro::testing
