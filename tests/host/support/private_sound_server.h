#pragma once
// A sound server of the test's own: PulseAudio with one output that plays into
// nothing (a null sink) and its monitor, listening only on a socket in the test's
// folder. Nothing reaches a sound card or the user's server. Children get it through
// Env(); the test process through PULSE_SERVER, which Use() sets.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/support/host_process.h"

namespace zelvaro::testing {

// The full path of a program found on PATH, or "" when there is none.
inline std::string ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

class PrivateSoundServer {
public:
    // dir: a folder of the test's own (it holds the server's socket and state).
    explicit PrivateSoundServer(const std::filesystem::path& dir)
        : dir_(dir / "sound"), socket_((dir_ / "native").string()) {
        const std::string exe = ProgramOnPath("pulseaudio");
        if (exe.empty()) {
            problem_ = "pulseaudio is not installed (scripts/setup installs it)";
            return;
        }
        if (socket_.size() >= sizeof(sockaddr_un::sun_path)) {
            problem_ = "the folder's path is too long for a socket: " + socket_;
            return;
        }
        std::filesystem::create_directories(dir_);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        std::ofstream(dir_ / "server.pa")
            << "load-module module-null-sink sink_name=zelvaro_test\n"
            << "load-module module-native-protocol-unix socket=" << socket_ << " auth-anonymous=1\n"
            << "set-default-sink zelvaro_test\n";
        const std::string home = dir_.string();
        server_ = std::make_unique<HostProcess>(
            exe,
            std::vector<std::string>{"-n", "-F", (dir_ / "server.pa").string(), "--daemonize=no",
                                     "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                                     "--high-priority=no", "--log-target=stderr"},
            // Its own home and runtime folder, and no session bus: it must not find or
            // disturb a server of the user's.
            std::vector<std::string>{"HOME=" + home, "XDG_RUNTIME_DIR=" + home,
                                     "XDG_CONFIG_HOME=" + home, "DBUS_SESSION_BUS_ADDRESS",
                                     "PULSE_SERVER"},
            (dir_ / "server.log").string());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Accepts()) {
            if (std::chrono::steady_clock::now() > end) {
                std::ifstream log(dir_ / "server.log");
                problem_ = "pulseaudio did not start: " +
                           std::string(std::istreambuf_iterator<char>(log), {});
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~PrivateSoundServer() {
        if (server_) {
            server_->Stop();
            server_->Wait(5000);
        }
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Empty when the server runs; else why it does not.
    [[nodiscard]] const std::string& Problem() const { return problem_; }
    [[nodiscard]] std::string Env() const { return "PULSE_SERVER=unix:" + socket_; }
    void Use() const { setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1); }

    // Plays a sine of `hz` to the server's default output until the process ends.
    [[nodiscard]] std::unique_ptr<HostProcess> PlaySine(int hz) const {
        return std::make_unique<HostProcess>(
            ProgramOnPath("gst-launch-1.0"),
            std::vector<std::string>{"-q", "audiotestsrc", "is-live=true", "wave=sine",
                                     "freq=" + std::to_string(hz), "volume=0.8", "!",
                                     "audioconvert", "!", "pulsesink", "client-name=sine"},
            std::vector<std::string>{Env()}, (dir_ / ("sine-" + std::to_string(hz))).string());
    }

private:
    [[nodiscard]] bool Accepts() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket_.c_str(), sizeof addr.sun_path - 1);
        const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    }

    std::filesystem::path dir_;
    std::string socket_;
    std::string problem_;
    std::unique_ptr<HostProcess> server_;
};

}  // namespace zelvaro::testing
