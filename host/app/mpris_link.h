#pragma once
// The session bus side of the follow mode: watches the media players' bus names,
// subscribes to their PropertiesChanged and Seeked signals, reads their properties and
// carries out the requests of FollowedPlayers. Every call is asynchronous with a short
// timeout, so a player that never answers cannot hold up the player window.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "host/core/follow/followed_players.h"

namespace zelvaro::host {

// One player's signals, delivered with its bus name.
class MprisPeer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MprisPeer)
public:
    MprisPeer(QString name, std::function<void(const QString&, const QVariantMap&, bool)> changed,
              std::function<void(const QString&, qlonglong)> seeked)
        : name_(std::move(name)), changed_(std::move(changed)), seeked_(std::move(seeked)) {}

public slots:
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated) {
        if (interface == QLatin1String(mpris::kPlayerInterface.data(),
                                       static_cast<qsizetype>(mpris::kPlayerInterface.size()))) {
            changed_(name_, changed, !invalidated.isEmpty());
        }
    }
    void OnSeeked(qlonglong positionUs) { seeked_(name_, positionUs); }

private:
    QString name_;
    std::function<void(const QString&, const QVariantMap&, bool)> changed_;
    std::function<void(const QString&, qlonglong)> seeked_;
};

class MprisLink final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MprisLink)
public:
    static constexpr int kCallTimeoutMs = 1500;

    // now: the same monotonic millisecond clock the players' model runs on.
    MprisLink(FollowedPlayers& players, std::function<std::int64_t()> now,
              QObject* parent = nullptr);
    ~MprisLink() override;

    // Connects to the session bus and starts watching; false, with the reason, when
    // there is no session bus.
    bool Start(std::string& error);

    void Send(const mpris::Request& request);

private slots:
    void OnNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    void Watch(const QString& name);
    void Unwatch(const QString& name, bool tellModel = true);
    void ReadAll(const QString& name);

    FollowedPlayers& players_;
    std::function<std::int64_t()> now_;
    QDBusConnection bus_;
    std::map<QString, std::unique_ptr<MprisPeer>> peers_;
};

}  // namespace zelvaro::host
