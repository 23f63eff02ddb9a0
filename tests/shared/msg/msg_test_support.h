/*
 * Gives each message-layer test its own runtime directory, waits that keep serving the calling
 * thread's windows, child processes whose output is read line by line, and bare socket clients.
 * ScratchRuntime sets ZELVARO_RUNTIME_DIR when it is built, and Peer hands the current environment
 * to posix_spawn, so a peer started while a ScratchRuntime lives finds the same endpoint files.
 * PumpUntil and Peer::ReadLine both call ProcessMessages while they wait, so a peer that sends
 * back into this thread's windows mid-test gets an answer instead of blocking. RawClient connects
 * to an endpoint socket directly and writes whatever bytes a test chooses.
 */
#pragma once
// Scaffolding for the message layer tests: a private runtime directory per test, test
// peers started as separate processes, and raw client connections.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shared/msg/endpoint_directory.h"
#include "shared/msg/message_layer.h"
#include "shared/platform/unique_fd.h"

// Passed to posix_spawn so each peer inherits this process's environment, including the runtime
// directory variable set by ScratchRuntime.
extern char** environ;

namespace zelvaro::msg::test {

using namespace std::chrono_literals;

// A fresh ZELVARO_RUNTIME_DIR below a scratch folder, removed afterwards.
class ScratchRuntime {
public:
    // mkdtemp replaces the X's with a unique suffix and creates that folder; the runtime subfolder
    // is only named here, not created, and the variable is overwritten even if already set.
    ScratchRuntime() {
        char pattern[] = "/tmp/zelvaro-msgtest.XXXXXX";
        scratch_ = ::mkdtemp(pattern);
        runtime_ = scratch_ + "/runtime";
        ::setenv("ZELVARO_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    // Unsets the variable before deleting, and the error_code overload keeps removal failures from
    // throwing out of the destructor.
    ~ScratchRuntime() {
        ::unsetenv("ZELVARO_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }
    [[nodiscard]] const std::string& Scratch() const { return scratch_; }
    [[nodiscard]] const std::string& Runtime() const { return runtime_; }
    [[nodiscard]] std::string Windows() const { return runtime_ + "/windows"; }

    // Endpoint file names of one handle.
    [[nodiscard]] std::vector<std::string> FilesOf(WindowHandle handle) const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Windows(), error)) {
            const auto parsed = detail::ParseEndpointFileName(entry.path().filename().string());
            if (parsed && parsed->handle == handle) {
                names.push_back(parsed->fileName);
            }
        }
        return names;
    }

private:
    std::string scratch_;
    std::string runtime_;
};

// Serves this thread's windows until `done` holds or `limit` passes.
template <typename Predicate>
bool PumpUntil(Predicate done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        ProcessMessages(10ms);
    }
    return true;
}

#ifdef MSG_TEST_PEER
// Supplied by the build; the empty fallback makes every spawn of the default program fail, leaving
// Pid() at -1.
inline constexpr const char* kPeerProgram = MSG_TEST_PEER;
#else
inline constexpr const char* kPeerProgram = "";
#endif

// A program (by default the test peer) in another process; its stdout (and, when asked,
// its stderr) is read line by line.
class Peer {
public:
    // The pipe is close-on-exec, and dup2 gives the child stdout (and stderr when asked) a copy
    // that stays open across exec; writeEnd closes when the constructor returns, so the parent
    // holds only the read end and sees end of file once the child and its descendants close
    // theirs. A failed pipe or spawn leaves pid_ at -1.
    explicit Peer(std::vector<std::string> args, std::string program = kPeerProgram,
                  bool withStderr = false) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        output_.Reset(pipeFds[0]);
        UniqueFd writeEnd(pipeFds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
        if (withStderr) {
            posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDERR_FILENO);
        }
        // The program path becomes argv[0]; data() gives the non-const char pointers posix_spawn's
        // argv needs, and they stay valid because args outlives the call.
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Peer() { Kill(SIGKILL); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The next line of output; this thread's windows are served meanwhile.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto at = buffer_.find('\n'); at != std::string::npos) {
                std::string line = buffer_.substr(0, at);
                buffer_.erase(0, at + 1);
                return line;
            }
            if (std::chrono::steady_clock::now() >= end || !output_) {
                return std::nullopt;
            }
            ProcessMessages(5ms);
            pollfd p{output_.Get(), POLLIN, 0};
            if (::poll(&p, 1, 5) == 1) {
                char chunk[512];
                const ssize_t n = ::read(output_.Get(), chunk, sizeof chunk);
                if (n <= 0) {
                    output_.Reset();
                } else {
                    buffer_.append(chunk, static_cast<std::size_t>(n));
                }
            }
        }
    }

    // Waits for "READY <handle>".
    WindowHandle WaitReady() {
        // Uses ReadLine's default 5 s limit; the handle follows the six characters of "READY ",
        // and stoul throws if no number follows.
        const auto line = ReadLine();
        if (!line || !line->starts_with("READY ")) {
            return kNoWindow;
        }
        return static_cast<WindowHandle>(std::stoul(line->substr(6)));
    }

    // Reaps the process after signalling it and clears pid_, so a second call, including the
    // destructor's, does nothing.
    void Kill(int signal) {
        if (pid_ > 0) {
            ::kill(pid_, signal);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // The exit status once the process has ended (-1 if it did not end normally).
    int Wait() {
        // If there is no process to wait for, status stays 0, which WIFEXITED reads as a normal
        // exit, so the result is 0.
        int status = 0;
        if (pid_ > 0) {
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Everything it still writes, until it ends.
    std::string ReadAll(std::chrono::milliseconds limit = 10000ms) {
        std::string all;
        while (auto line = ReadLine(limit)) {
            all += *line + "\n";
        }
        return all + std::exchange(buffer_, {});
    }
    [[nodiscard]] pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    UniqueFd output_;
    std::string buffer_;
};

// A client connection made outside the layer, for sending arbitrary bytes.
class RawClient {
public:
    // strncpy copies at most sizeof sun_path - 1 bytes, so the value-initialised last byte stays
    // zero; a failed connect leaves the client unconnected and its calls fail.
    explicit RawClient(const std::string& path)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0) {
            fd_.Reset();
        }
    }
    [[nodiscard]] bool Connected() const { return fd_.Valid(); }
    bool Send(std::string_view bytes) {
        // MSG_NOSIGNAL turns a closed receiver into an error instead of SIGPIPE; a partial send
        // counts as failure.
        return ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Half-closes, so the receiver sees the end of the request stream while replies can still be
    // read.
    void EndSending() { ::shutdown(fd_.Get(), SHUT_WR); }
    // Reads what has arrived; true once the receiver has closed the connection.
    bool Closed() {
        // Drains without blocking: EAGAIN means nothing more yet, while zero bytes or any other
        // error marks the connection closed for good.
        while (!closed_) {
            char chunk[256];
            const ssize_t n = ::recv(fd_.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                received_.append(chunk, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EAGAIN) {
                break;
            } else {
                closed_ = true;
            }
        }
        return closed_;
    }
    [[nodiscard]] const std::string& Received() const { return received_; }

private:
    UniqueFd fd_;
    std::string received_;
    bool closed_ = false;
};

}  // namespace zelvaro::msg::test
