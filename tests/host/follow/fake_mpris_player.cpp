// A media player on the session bus for the follow-mode tests: it answers the MPRIS
// player interface from a small state of its own, keeps its position on the clock
// while playing, logs every call it gets, and takes orders from the test on a control
// interface under a second bus name that it keeps while its player name comes and
// goes.
//
//   zelvaro_fake_mpris --name NAME [--status Playing|Paused|Stopped] [--artist A]...
//       [--title T] [--url U] [--length-us N] [--position-us N] [--trackid PATH]
//       [--can-seek 0|1] [--volume V] [--hang-reads] [--fail-first-read]
//
// --hang-reads: Get and GetAll of the player's properties are never answered.
// --fail-first-read: the first GetAll is answered with an error (a player whose name
// is on the bus before its object is ready).
// Control interface org.zelvaro.FakeControl at /control, bus name
// org.zelvaro.FakeControl.NAME: SetStatus(s), Jump(x), Calls() -> as, Release(),
// Acquire(), Quit().

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>

#include <cstdio>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kControl = QStringLiteral("org.zelvaro.FakeControl");

// A single object is registered at both kPath and /control, and handleMessage dispatches only on
// the interface. A control call sent to kPath is therefore handled in the same way.
class FakePlayer final : public QDBusVirtualObject {
public:
    QString name;
    QString status = QStringLiteral("Playing");
    QStringList artists;
    QString title;
    QString url;
    // A length of -1 leaves mpris:length out of Metadata.
    qlonglong lengthUs = -1;
    QString trackId;
    bool canSeek = true;
    double volume = 1.0;
    bool hangReads = false;
    bool failFirstRead = false;
    // This holds each player method called and each Set, in order, and Calls returns it to the
    // test.
    QStringList calls;
    QList<QDBusMessage> unanswered;  // kept so that they are never answered

    // The position is basePos plus the time since the timer restarted, counted only while Playing.
    // Elapsed milliseconds become microseconds by multiplying by 1000: a base of 2 000 000 plus
    // 1.5 s of playing gives 3 500 000.
    qlonglong basePos = 0;
    QElapsedTimer since;

    qlonglong Position() const {
        return status == QLatin1String("Playing") ? basePos + since.elapsed() * 1000 : basePos;
    }
    void SetPosition(qlonglong us) {
        basePos = us;
        // Restarting the timer makes the elapsed time count from the new base.
        since.restart();
    }

    // Each empty or negative field is left out, so a test drops a key by not passing its option.
    QVariantMap Metadata() const {
        QVariantMap m;
        if (!trackId.isEmpty()) {
            m.insert(QStringLiteral("mpris:trackid"),
                     QVariant::fromValue(QDBusObjectPath(trackId)));
        }
        if (!artists.isEmpty()) {
            m.insert(QStringLiteral("xesam:artist"), artists);
        }
        if (!title.isEmpty()) {
            m.insert(QStringLiteral("xesam:title"), title);
        }
        if (!url.isEmpty()) {
            m.insert(QStringLiteral("xesam:url"), url);
        }
        if (lengthUs >= 0) {
            m.insert(QStringLiteral("mpris:length"), lengthUs);
        }
        return m;
    }

    QVariantMap PlayerProperties() const {
        return {{QStringLiteral("PlaybackStatus"), status},
                {QStringLiteral("Metadata"), Metadata()},
                {QStringLiteral("Rate"), 1.0},
                {QStringLiteral("Volume"), volume},
                {QStringLiteral("Position"), Position()},
                {QStringLiteral("CanSeek"), canSeek},
                {QStringLiteral("CanControl"), true},
                {QStringLiteral("CanPlay"), true},
                {QStringLiteral("CanPause"), true}};
    }

    // The PropertiesChanged signal carries the player interface, the changed values and an empty
    // list of invalidated names.
    void Changed(const QVariantMap& props) const {
        auto signal =
            QDBusMessage::createSignal(kPath, kProperties, QStringLiteral("PropertiesChanged"));
        signal << kPlayer << props << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }
    void Seeked() const {
        auto signal = QDBusMessage::createSignal(kPath, kPlayer, QStringLiteral("Seeked"));
        signal << Position();
        QDBusConnection::sessionBus().send(signal);
    }
    void SetStatus(const QString& s) {
        // The position is read before the status changes, so pausing keeps the time already
        // played, while Stopped resets it to 0. For example, after 2 s of playing from 0, "Paused"
        // freezes it at 2 000 000.
        const qlonglong at = s == QLatin1String("Stopped") ? 0 : Position();
        status = s;
        SetPosition(at);
        Changed({{QStringLiteral("PlaybackStatus"), status}});
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        const QString member = m.member();
        const QVariantList args = m.arguments();
        QVariantList reply;
        if (m.interface() == kProperties) {
            // Set is still answered. Get and GetAll are marked for a delayed reply and kept in
            // unanswered, so no reply is ever sent for them.
            if (hangReads && member != QLatin1String("Set")) {
                m.setDelayedReply(true);
                unanswered.append(m);
                return true;
            }
            if (failFirstRead && member == QLatin1String("GetAll")) {
                // Clearing the flag makes only the first GetAll fail; Get is not affected by it.
                failFirstRead = false;
                bus.send(m.createErrorReply(QDBusError::Failed, QStringLiteral("not ready")));
                return true;
            }
            // Any interface other than the player's gets an empty map, so a Get on it returns an
            // empty variant.
            const QVariantMap props =
                args.value(0).toString() == kPlayer ? PlayerProperties() : QVariantMap();
            if (member == QLatin1String("Get")) {
                reply << QVariant::fromValue(QDBusVariant(props.value(args.value(1).toString())));
            } else if (member == QLatin1String("GetAll")) {
                reply << props;
            } else if (member == QLatin1String("Set")) {
                // Set writes the volume whatever property name it was given.
                volume = qvariant_cast<QDBusVariant>(args.value(2)).variant().toDouble();
                calls << QStringLiteral("Set Volume %1").arg(volume);
                Changed({{QStringLiteral("Volume"), volume}});
            }
        } else if (m.interface() == kPlayer) {
            if (member == QLatin1String("Seek")) {
                calls << QStringLiteral("Seek %1").arg(args.value(0).toLongLong());
                if (canSeek) {
                    // The offset is relative and the result is clamped at 0: from 1 000 000, a
                    // Seek of -3 000 000 lands on 0. The call is logged even when seeking is off.
                    SetPosition(std::max<qlonglong>(0, Position() + args.value(0).toLongLong()));
                    Seeked();
                }
            } else if (member == QLatin1String("SetPosition")) {
                const QString track = qvariant_cast<QDBusObjectPath>(args.value(0)).path();
                calls << QStringLiteral("SetPosition %1 %2")
                             .arg(track)
                             .arg(args.value(1).toLongLong());
                // The position moves only when the track id matches the current one.
                if (canSeek && track == trackId) {
                    SetPosition(args.value(1).toLongLong());
                    Seeked();
                }
            } else {
                calls << member;
                if (member == QLatin1String("Play")) {
                    SetStatus(QStringLiteral("Playing"));
                } else if (member == QLatin1String("Pause") && status == QLatin1String("Playing")) {
                    SetStatus(QStringLiteral("Paused"));
                } else if (member == QLatin1String("Stop")) {
                    SetStatus(QStringLiteral("Stopped"));
                }
            }
        } else if (m.interface() == kControl) {
            if (member == QLatin1String("SetStatus")) {
                SetStatus(args.value(0).toString());
            } else if (member == QLatin1String("Jump")) {
                SetPosition(args.value(0).toLongLong());
                Seeked();
            } else if (member == QLatin1String("Calls")) {
                reply << calls;
            } else if (member == QLatin1String("Release")) {
                // Release drops only the player name, so the test can still reach the control
                // interface and call Acquire later.
                QDBusConnection(bus).unregisterService(kRoot + QLatin1Char('.') + name);
            } else if (member == QLatin1String("Acquire")) {
                QDBusConnection(bus).registerService(kRoot + QLatin1Char('.') + name);
            } else if (member == QLatin1String("Quit")) {
                QCoreApplication::exit(0);
            }
        } else if (m.interface() != QLatin1String("org.freedesktop.DBus.Introspectable")) {
            return false;
        }
        // Each handled call is answered here, with an empty reply except for Get, GetAll and
        // Calls.
        bus.send(m.createReply(reply));
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FakePlayer player;
    const QStringList a = app.arguments();
    for (qsizetype i = 1; i < a.size(); ++i) {
        const QString& opt = a[i];
        if (opt == QLatin1String("--hang-reads")) {
            player.hangReads = true;
            continue;
        }
        if (opt == QLatin1String("--fail-first-read")) {
            player.failFirstRead = true;
            continue;
        }
        // Any option other than the two flags needs a value, so one given last exits with 2.
        if (i + 1 >= a.size()) {
            std::fprintf(stderr, "fake player: %s needs a value\n", qPrintable(opt));
            return 2;
        }
        const QString v = a[++i];
        if (opt == QLatin1String("--name")) {
            player.name = v;
        } else if (opt == QLatin1String("--status")) {
            player.status = v;
        } else if (opt == QLatin1String("--artist")) {
            player.artists << v;
        } else if (opt == QLatin1String("--title")) {
            player.title = v;
        } else if (opt == QLatin1String("--url")) {
            player.url = v;
        } else if (opt == QLatin1String("--length-us")) {
            player.lengthUs = v.toLongLong();
        } else if (opt == QLatin1String("--position-us")) {
            // This sets the starting position directly; the timer starts only after parsing.
            player.basePos = v.toLongLong();
        } else if (opt == QLatin1String("--trackid")) {
            player.trackId = v;
        } else if (opt == QLatin1String("--can-seek")) {
            // Any value other than "1" turns seeking off.
            player.canSeek = v == QLatin1String("1");
        } else if (opt == QLatin1String("--volume")) {
            player.volume = v.toDouble();
        } else {
            std::fprintf(stderr, "fake player: unknown option %s\n", qPrintable(opt));
            return 2;
        }
    }
    player.since.start();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A name is required, and the control name is registered before the player name.
    if (player.name.isEmpty() || !bus.isConnected() || !bus.registerVirtualObject(kPath, &player) ||
        !bus.registerVirtualObject(QStringLiteral("/control"), &player) ||
        !bus.registerService(kControl + QLatin1Char('.') + player.name) ||
        !bus.registerService(kRoot + QLatin1Char('.') + player.name)) {
        std::fprintf(stderr, "fake player: cannot register on the session bus\n");
        return 1;
    }
    return app.exec();
}
