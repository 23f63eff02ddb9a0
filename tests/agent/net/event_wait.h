#pragma once
// Runs the Qt event loop until a condition holds or a time limit passes.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace zelvaro::testing {

inline bool RunUntil(const std::function<bool()>& done, int limitMs = 10'000) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

inline void RunFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

}  // namespace zelvaro::testing
