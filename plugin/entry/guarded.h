#pragma once
// The module's entry points are called from C: no exception may cross back into the
// host, not even one thrown while the first is being logged (the logger allocates,
// and the first failure may well have been memory running out).

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace zelvaro {

// Runs `body`; when it throws, hands where and what to `log` and gives `onFailure`.
template <class Body, class Log>
int Guarded(const char* where, int onFailure, Body&& body, Log&& log) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        try {
            log(where, e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            log(where, "unknown error");
        } catch (...) {
        }
    }
    return onFailure;
}

// A failure of every frame would otherwise add a log entry a hundred times a second
// (and the log is rewritten whole for each): a failure is logged when it differs from
// the one before, or when a success came between them.
class RepeatedFailureFilter {
public:
    [[nodiscard]] bool ShouldLog(std::string_view what) {
        if (last_ && *last_ == what) {
            return false;
        }
        last_ = std::string(what);
        return true;
    }
    void Succeeded() { last_.reset(); }

private:
    std::optional<std::string> last_;
};

}  // namespace zelvaro
