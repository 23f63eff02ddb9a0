#pragma once
// Waiting in tests that drive another process: a sleep, and a poll of a condition
// every 10 ms until it holds or the time is up.

#include <chrono>
#include <thread>

namespace zelvaro::testing {

inline void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// True as soon as pred() is; pred() once more at the end of the time.
template <typename Pred>
bool WaitFor(Pred pred, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) {
            return true;
        }
        Sleep(10);
    }
    return pred();
}

}  // namespace zelvaro::testing
