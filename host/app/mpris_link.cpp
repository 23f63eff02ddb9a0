/*
 * Links the FollowedPlayers model to MPRIS players on the session bus. Start subscribes to
 * NameOwnerChanged and then lists the current names. Each name the model wants gets an MprisPeer
 * whose PropertiesChanged and Seeked signals feed the model, followed by a GetAll read that is
 * retried while the peer is still watched. Send turns the model's requests into player calls or
 * property writes; only ReadPosition waits for an answer. peers_, keyed by bus name, is the shared
 * state that every late asynchronous answer checks before it touches the model.
 */
#include "host/app/mpris_link.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaType>
#include <QTimer>

namespace zelvaro::host {
namespace {

const QString kDbusService = QStringLiteral("org.freedesktop.DBus");
const QString kDbusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Uses the view's byte count, so s needs no terminating NUL.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string S(const QString& s) {
    return s.toStdString();
}

// A value as plain Qt types: variants unwrapped, maps and string lists demarshalled.
QVariant Plain(const QVariant& v) {
    // A variant nested inside a variant unwraps recursively until a plain value is reached.
    if (v.metaType() == QMetaType::fromType<QDBusVariant>()) {
        return Plain(qvariant_cast<QDBusVariant>(v).variant());
    }
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = qvariant_cast<QDBusArgument>(v);
        // Only these two signatures are demarshalled; any other structured argument becomes an
        // invalid QVariant, which reads below as an empty string, false, or a failed number.
        if (arg.currentSignature() == QLatin1String("a{sv}")) {
            QVariantMap map;
            arg >> map;
            return map;
        }
        if (arg.currentSignature() == QLatin1String("as")) {
            QStringList list;
            arg >> list;
            return list;
        }
        return {};
    }
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return qvariant_cast<QDBusObjectPath>(v).path();
    }
    return v;
}

// Returns nullopt when the value does not convert, so callers leave the field unset instead of
// storing 0.
std::optional<std::int64_t> Integer(const QVariant& v) {
    bool ok = false;
    const auto n = Plain(v).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

std::optional<double> Real(const QVariant& v) {
    bool ok = false;
    const double d = Plain(v).toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A missing key gives an empty string; lengthUs stays as default-constructed Metadata has it when
// the length is absent or not a number.
mpris::Metadata MetadataOf(const QVariantMap& map) {
    mpris::Metadata m;
    m.trackId = S(Plain(map.value(QStringLiteral("mpris:trackid"))).toString());
    m.title = S(Plain(map.value(QStringLiteral("xesam:title"))).toString());
    m.url = S(Plain(map.value(QStringLiteral("xesam:url"))).toString());
    // A list as the interface says; some players give one string.
    const QVariant artist = Plain(map.value(QStringLiteral("xesam:artist")));
    // A single QString converts to a one-element list, so both forms end up in artists.
    for (const auto& a : artist.toStringList()) {
        m.artists.push_back(S(a));
    }
    if (const auto length = Integer(map.value(QStringLiteral("mpris:length")))) {
        m.lengthUs = *length;
    }
    return m;
}

// Only keys present in props set fields; others stay as default-constructed Update has them. For
// example, {"Volume": 0.5} sets only volume to 0.5. Unknown keys are ignored.
mpris::Update UpdateOf(const QVariantMap& props) {
    mpris::Update u;
    for (auto it = props.begin(); it != props.end(); ++it) {
        const QString& key = it.key();
        const QVariant value = Plain(it.value());
        if (key == QLatin1String("PlaybackStatus")) {
            u.playbackStatus = S(value.toString());
        } else if (key == QLatin1String("Metadata")) {
            u.metadata = MetadataOf(value.toMap());
        } else if (key == QLatin1String("Rate")) {
            u.rate = Real(value);
        } else if (key == QLatin1String("Volume")) {
            u.volume = Real(value);
        } else if (key == QLatin1String("CanSeek")) {
            u.canSeek = value.toBool();
        } else if (key == QLatin1String("Position")) {
            u.positionUs = Integer(value);
        }
    }
    return u;
}

QDBusMessage PlayerCall(const std::string& busName, const char* method) {
    return QDBusMessage::createMethodCall(Q(busName), Q(mpris::kObjectPath),
                                          Q(mpris::kPlayerInterface), QString::fromLatin1(method));
}

QDBusMessage PropertiesCall(const QString& busName, const char* method) {
    return QDBusMessage::createMethodCall(busName, Q(mpris::kObjectPath), kPropertiesInterface,
                                          QString::fromLatin1(method));
}

}  // namespace

MprisLink::MprisLink(FollowedPlayers& players, std::function<std::int64_t()> now, QObject* parent)
    : QObject(parent),
      players_(players),
      now_(std::move(now)),
      bus_(QDBusConnection::sessionBus()) {}

// The model is not told: it may be going too, and nothing follows its answers now.
MprisLink::~MprisLink() {
    // The name is copied because Unwatch erases the entry it came from; false keeps Vanished from
    // being sent.
    while (!peers_.empty()) {
        const QString name = peers_.begin()->first;
        Unwatch(name, false);
    }
}

// Subscribing before ListNames means a player that appears in between is seen by the signal, the
// list, or both; Watch drops the duplicate. A failed ListNames is ignored, so only players that
// appear later are followed.
bool MprisLink::Start(std::string& error) {
    if (!bus_.isConnected()) {
        const auto why = bus_.lastError().message();
        error = why.isEmpty() ? "no session bus" : "no session bus: " + S(why);
        return false;
    }
    bus_.connect(kDbusService, kDbusPath, kDbusService, QStringLiteral("NameOwnerChanged"), this,
                 SLOT(OnNameOwnerChanged(QString, QString, QString)));
    const auto call =
        bus_.asyncCall(QDBusMessage::createMethodCall(kDbusService, kDbusPath, kDbusService,
                                                      QStringLiteral("ListNames")),
                       kCallTimeoutMs * 4);
    // The watcher is parented to the link and deletes itself once finished.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            return;
        }
        for (const auto& name : reply.value()) {
            Watch(name);
        }
    });
    return true;
}

// A non-empty old owner means the name was lost, and a non-empty new owner means it was taken.
// When both are set, the peer is rebuilt and the model hears Vanished, then Appeared.
void MprisLink::OnNameOwnerChanged(const QString& name, const QString& oldOwner,
                                   const QString& newOwner) {
    if (!oldOwner.isEmpty()) {
        Unwatch(name);
    }
    if (!newOwner.isEmpty()) {
        Watch(name);
    }
}

void MprisLink::Watch(const QString& name) {
    // A name the model does not want, or one already watched, is skipped, so the same name from
    // the list and from the signal is harmless.
    if (peers_.contains(name) || !players_.Wanted(S(name))) {
        return;
    }
    // Changed values go to the model as they are; when the peer reports invalidated properties,
    // their values are not in the signal, so a full read follows.
    auto peer = std::make_unique<MprisPeer>(
        name,
        [this](const QString& n, const QVariantMap& changed, bool invalidated) {
            players_.Updated(S(n), UpdateOf(changed));
            if (invalidated) {
                ReadAll(n);
            }
        },
        [this](const QString& n, qlonglong us) { players_.Seeked(S(n), us); });
    // Signals first, then the read, so that no change between them is missed.
    bus_.connect(name, Q(mpris::kObjectPath), kPropertiesInterface,
                 QStringLiteral("PropertiesChanged"), peer.get(),
                 SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    bus_.connect(name, Q(mpris::kObjectPath), Q(mpris::kPlayerInterface), QStringLiteral("Seeked"),
                 peer.get(), SLOT(OnSeeked(qlonglong)));
    // peers_ owns the peer. Appeared comes before the read, so the model knows the player before
    // any Updated from GetAll.
    peers_.emplace(name, std::move(peer));
    players_.Appeared(S(name));
    ReadAll(name);
}

// The disconnects repeat exactly the arguments Watch connected with. A name that is not watched is
// ignored.
void MprisLink::Unwatch(const QString& name, bool tellModel) {
    const auto it = peers_.find(name);
    if (it == peers_.end()) {
        return;
    }
    MprisPeer* peer = it->second.get();
    bus_.disconnect(name, Q(mpris::kObjectPath), kPropertiesInterface,
                    QStringLiteral("PropertiesChanged"), peer,
                    SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    bus_.disconnect(name, Q(mpris::kObjectPath), Q(mpris::kPlayerInterface),
                    QStringLiteral("Seeked"), peer, SLOT(OnSeeked(qlonglong)));
    // Erasing destroys the peer; reads still pending for this name then find it absent from peers_
    // and stop.
    peers_.erase(it);
    if (tellModel) {
        players_.Vanished(S(name));
    }
}

// Asks for all player properties at once and retries every kReadIntervalMs, with no limit, for as
// long as the name stays in peers_.
void MprisLink::ReadAll(const QString& name) {
    auto msg = PropertiesCall(name, "GetAll");
    msg << Q(mpris::kPlayerInterface);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, name](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *w;
                // A player gone or renamed meanwhile is not brought back by an old answer.
                if (!peers_.contains(name)) {
                    return;
                }
                if (!reply.isError()) {
                    players_.Updated(S(name), UpdateOf(reply.value()));
                    return;
                }
                // Not ready yet (its name came before its object) or busy: without this
                // read a playing player would stay unknown until it next changes.
                QTimer::singleShot(std::chrono::milliseconds(FollowedPlayers::kReadIntervalMs),
                                   this, [this, name] {
                                       if (peers_.contains(name)) {
                                           ReadAll(name);
                                       }
                                   });
            });
}

void MprisLink::Send(const mpris::Request& request) {
    using Kind = mpris::Request::Kind;
    QDBusMessage msg;
    switch (request.kind) {
        case Kind::Previous:
            msg = PlayerCall(request.busName, "Previous");
            break;
        case Kind::Play:
            msg = PlayerCall(request.busName, "Play");
            break;
        case Kind::Pause:
            msg = PlayerCall(request.busName, "Pause");
            break;
        case Kind::Stop:
            msg = PlayerCall(request.busName, "Stop");
            break;
        case Kind::Next:
            msg = PlayerCall(request.busName, "Next");
            break;
        case Kind::Seek:
            msg = PlayerCall(request.busName, "Seek");
            // MPRIS Seek takes an offset in microseconds from the current position, sent as a
            // 64-bit integer.
            msg << static_cast<qlonglong>(request.us);
            break;
        case Kind::SetPosition:
            msg = PlayerCall(request.busName, "SetPosition");
            // SetPosition expects the track id typed as an object path, not a string, so it is
            // wrapped in QDBusObjectPath.
            msg << QVariant::fromValue(QDBusObjectPath(Q(request.trackId)))
                << static_cast<qlonglong>(request.us);
            break;
        case Kind::SetVolume:
            msg = PropertiesCall(Q(request.busName), "Set");
            msg << Q(mpris::kPlayerInterface) << QStringLiteral("Volume")
                << QVariant::fromValue(QDBusVariant(request.volume));
            break;
        case Kind::ReadPosition: {
            msg = PropertiesCall(Q(request.busName), "Get");
            msg << Q(mpris::kPlayerInterface) << QStringLiteral("Position");
            // The time is taken before sending. For example, sent at 1000 ms and answered at 1040
            // ms, the position counts as read at 1020 ms.
            const std::int64_t sentMs = now_();
            const std::string name = request.busName;
            auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, kCallTimeoutMs), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this,
                    [this, name, sentMs](QDBusPendingCallWatcher* w) {
                        w->deleteLater();
                        const QDBusPendingReply<QDBusVariant> reply = *w;
                        const auto us =
                            reply.isError() ? std::nullopt : Integer(reply.value().variant());
                        if (us) {
                            // Read somewhere between the call and its answer.
                            players_.PositionRead(name, *us, (sentMs + now_()) / 2);
                        } else {
                            players_.PositionReadFailed(name);
                        }
                    });
            return;
        }
    }
    // Commands are not waited for: the player's signals tell what became of them.
    msg.setAutoStartService(false);
    bus_.send(msg);
}

}  // namespace zelvaro::host
