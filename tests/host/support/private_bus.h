#pragma once
// A session bus of the test's own: a dbus-daemon started for the test and stopped
// with it, so that no test ever talks to the user's bus. Children get it through
// Env(); the test process reaches it through a connection of its own name.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace zelvaro::testing {

class PrivateBus {
public:
    PrivateBus() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The daemon prints its address, then a line break, once it listens.
        std::string line;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(fds[0]);
        address_ = line;
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] const std::string& Address() const { return address_; }
    [[nodiscard]] std::string Env() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace zelvaro::testing
