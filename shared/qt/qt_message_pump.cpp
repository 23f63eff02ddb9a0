#include "shared/qt/qt_message_pump.h"

#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <set>

namespace zelvaro {

QtMessagePump::QtMessagePump(QObject* parent) : QObject(parent), observer_([this] { Sync(); }) {
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, &QtMessagePump::Serve);
    Sync();
}

QtMessagePump::~QtMessagePump() = default;

void QtMessagePump::Serve() {
    msg::ServePending();  // changes to the descriptors come back through Sync()
    ArmDeadline();        // a timer that fired a little early must fire again
}

void QtMessagePump::ArmDeadline() {
    if (const auto due = msg::PumpDeadline()) {
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
        deadline_.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
    } else {
        deadline_.stop();
    }
}

void QtMessagePump::Sync() {
    std::set<std::pair<int, bool>> wanted;
    for (const auto& d : msg::PumpDescriptors()) {
        wanted.insert({d.fd, d.write});
    }
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        // Its descriptor is closed or about to be: stop watching now, free it later
        // (it may be the notifier whose signal is running).
        it->second->setEnabled(false);
        it->second->deleteLater();
        it = notifiers_.erase(it);
    }
    for (const auto& key : wanted) {
        if (notifiers_.contains(key)) {
            continue;
        }
        auto* notifier = new QSocketNotifier(
            key.first, key.second ? QSocketNotifier::Write : QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &QtMessagePump::Serve);
        notifiers_.emplace(key, notifier);
    }

    if (const auto due = msg::PumpDeadline()) {
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
        deadline_.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
    } else {
        deadline_.stop();
    }
}

}  // namespace zelvaro
