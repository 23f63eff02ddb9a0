#pragma once
// SIGINT and SIGTERM as a Qt signal on the GUI thread (self-pipe), so that a stop
// request ends the event loop and the module still gets its Quit.

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace zelvaro::host {

class SignalNotifier final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignalNotifier)
public:
    explicit SignalNotifier(QObject* parent = nullptr);
    ~SignalNotifier() override;

signals:
    void stopRequested();

private:
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zelvaro::host
