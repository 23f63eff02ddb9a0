// A program for the process tests: "spawn_probe FILE STAY_MS FD..." writes what it was
// given by its parent to FILE (whether each FD is open, its blocked signals, how it
// handles SIGUSR1, whether it leads a session of its own), then stays STAY_MS and ends.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    std::string report;
    for (int i = 3; i < argc; ++i) {
        const bool open = ::fcntl(std::stoi(argv[i]), F_GETFD) != -1;
        report += std::string("fd ") + argv[i] + (open ? " open\n" : " closed\n");
    }
    sigset_t blocked;
    ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
    std::string names;
    for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"},
                                       std::pair{SIGUSR1, "SIGUSR1"}}) {
        if (::sigismember(&blocked, signal) == 1) {
            names += std::string(names.empty() ? "" : " ") + name;
        }
    }
    report += "blocked: " + (names.empty() ? std::string("none") : names) + "\n";
    struct sigaction usr1 {};
    ::sigaction(SIGUSR1, nullptr, &usr1);
    report +=
        std::string("SIGUSR1: ") + (usr1.sa_handler == SIG_IGN ? "ignored" : "default") + "\n";
    report += std::string("session: ") + (::getsid(0) == ::getpid() ? "own" : "shared") + "\n";
    {
        // Complete or absent: the test reads it as soon as it exists.
        const std::string partial = std::string(argv[1]) + ".part";
        std::ofstream(partial) << report;
        std::rename(partial.c_str(), argv[1]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[2])));
    return 0;
}
