/*
 * Turns SIGINT and SIGTERM into the stopRequested signal through a self-pipe. The handler writes
 * one byte into a nonblocking socket pair, and a QSocketNotifier on the read end drains it on the
 * event loop's thread and emits there. If the socket pair cannot be made, no handlers are
 * installed. The destructor puts the default handlers back before it closes both ends.
 */
#include "host/app/signal_notifier.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace zelvaro::host {
namespace {

// The write end used by the handler; it is global because a signal handler is given no object.
int g_writeFd = -1;

void OnSignal(int) {
    const char byte = 1;
    // Nothing to do when the pipe is full: a stop is already pending.
    [[maybe_unused]] const auto n = write(g_writeFd, &byte, 1);
}

}  // namespace

SignalNotifier::SignalNotifier(QObject* parent) : QObject(parent) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    g_writeFd = fds_[1];
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Reads until the nonblocking socket is empty, so several signals that arrive together
        // give one emit.
        while (read(fds_[0], buf, sizeof buf) > 0) {
        }
        emit stopRequested();
    });
}

SignalNotifier::~SignalNotifier() {
    notifier_.reset();
    if (fds_[0] >= 0) {
        struct sigaction sa = {};
        sa.sa_handler = SIG_DFL;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        g_writeFd = -1;
        close(fds_[0]);
        close(fds_[1]);
    }
}

}  // namespace zelvaro::host
