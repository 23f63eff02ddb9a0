/*
 * Takes an exclusive, non-blocking flock on a lock file named after the program in the runtime
 * directory, and leaves the result in state_. Only the First state keeps the descriptor open, so
 * the lock lasts as long as the guard holds it; Record writes nothing in any other state.
 */
#include "agent/core/instance/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/msg/runtime_directory.h"

namespace zelvaro {

SingleInstanceGuard::SingleInstanceGuard(std::string_view programName) {
    const msg::RuntimeDirectory dir = msg::OpenRuntimeDirectory(/*create=*/true);
    if (!dir.Usable()) {
        error_ = dir.error;
        return;
    }
    path_ = dir.root + "/" + std::string(programName) + ".lock";
    fd_.Reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_) {
        error_ = "cannot open " + path_ + ": " + std::strerror(errno);
        return;
    }
    int rc = 0;
    // A signal can interrupt flock, and only that case is retried, so EWOULDBLOCK still means
    // another process holds the lock.
    do {
        rc = ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = InstanceState::First;
    } else if (errno == EWOULDBLOCK) {
        state_ = InstanceState::AlreadyRunning;
        fd_.Reset();
    } else {
        error_ = "cannot lock " + path_ + ": " + std::strerror(errno);
        fd_.Reset();
    }
}

void SingleInstanceGuard::Record(std::string_view line) {
    if (state_ != InstanceState::First) {
        return;
    }
    std::string text(line);
    text.push_back('\n');
    // Truncating first keeps a shorter line from leaving the tail of an older, longer one behind
    // it.
    if (::ftruncate(fd_.Get(), 0) != 0) {
        return;
    }
    // Only informative: a short write changes nothing about the lock.
    (void)::pwrite(fd_.Get(), text.data(), text.size(), 0);
}

}  // namespace zelvaro
