#pragma once
// Serves the message layer's windows of the GUI thread from Qt's event loop: every
// listening socket and open connection of this thread is watched by a QSocketNotifier
// (kept in step as windows and connections come and go), and a timer fires when a
// stalled connection's time is up. Handlers therefore run on the GUI thread, between
// other events. Create one on the GUI thread, before or after its windows, and keep it
// as long as they live. While a handler's send waits, the layer serves nested sends
// itself; Qt events wait until the send returns.

#include <QObject>
#include <QTimer>

#include <map>
#include <utility>

#include "shared/msg/message_layer.h"

class QSocketNotifier;

namespace zelvaro {

class QtMessagePump final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtMessagePump)

public:
    explicit QtMessagePump(QObject* parent = nullptr);
    ~QtMessagePump() override;

    // How many descriptors are being watched (for tests).
    [[nodiscard]] std::size_t WatchedDescriptors() const { return notifiers_.size(); }

private:
    void Sync();
    void Serve();
    void ArmDeadline();

    std::map<std::pair<int, bool>, QSocketNotifier*> notifiers_;  // (fd, write) -> child
    QTimer deadline_;
    msg::PumpObserver observer_;
};

}  // namespace zelvaro
