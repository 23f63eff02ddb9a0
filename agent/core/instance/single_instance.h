#pragma once
// One agent per user session: the first agent holds an flock on
// "<runtime directory>/<program name>.lock" for as long as it runs; a second start
// finds the lock taken and ends. The kernel drops the lock when its holder dies, so an
// agent that crashed never keeps the next one from starting.

#include <string>
#include <string_view>

#include "shared/platform/unique_fd.h"

namespace zelvaro {

enum class InstanceState {
    First,           // this process holds the lock
    AlreadyRunning,  // another live process holds it
    Unguarded,       // the lock file could not be used (see Error)
};

class SingleInstanceGuard {
public:
    // Takes the lock named after `programName` (the executable's file name) in the
    // message layer's runtime directory, creating that directory if need be.
    explicit SingleInstanceGuard(std::string_view programName);

    [[nodiscard]] InstanceState State() const { return state_; }
    [[nodiscard]] const std::string& Error() const { return error_; }
    [[nodiscard]] const std::string& LockFile() const { return path_; }

    // Writes a line about the holder into the lock file (process id and main window),
    // for anyone who looks; only while this process holds the lock.
    void Record(std::string_view line);

private:
    UniqueFd fd_;
    InstanceState state_ = InstanceState::Unguarded;
    std::string path_;
    std::string error_;
};

}  // namespace zelvaro
