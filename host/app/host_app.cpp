#include "host/app/host_app.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

#include "host/app/mpris_link.h"
#include "host/app/signal_notifier.h"
#include "host/core/follow/followed_players.h"
#include "host/core/player/player.h"
#include "host/core/player/player_window.h"
#include "host/core/playlist/playlist.h"
#include "host/core/registry/player_path.h"
#include "host/core/spectrum/sound_capture.h"
#include "host/core/userdir/user_folder.h"
#include "host/core/vis/vis_plugin.h"
#include "shared/msg/message_layer.h"
#include "shared/player/player_access.h"
#include "shared/qt/qt_message_pump.h"

namespace zelvaro::host {
namespace {

void PrintError(const std::string& line) {
    std::fprintf(stderr, "zelvaro: %s\n", line.c_str());
}

// Writes a PNG of the screen (or, where the platform cannot grab the screen, of the
// first visible top-level window).
bool WriteScreenshot(const QString& file) {
    QPixmap shot;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        shot = screen->grabWindow(0);
    }
    if (shot.isNull()) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                shot = w->grab();
                break;
            }
        }
    }
    if (shot.isNull()) {
        PrintError("screenshot: nothing to grab");
        return false;
    }
    if (!shot.save(file, "PNG")) {
        PrintError("screenshot: cannot write " + file.toStdString());
        return false;
    }
    std::fprintf(stderr, "zelvaro: screenshot written to %s\n", file.toLocal8Bit().constData());
    return true;
}

constexpr int kNothingToPlayStatus = 2;

int NothingToPlay(bool noFilesGiven) {
    PrintError(noFilesGiven ? "nothing to play: give song files or a playlist (zelvaro --help)"
                            : "nothing to play");
    return kNothingToPlayStatus;
}

// Drives one visualization module: Init, a Render every delayMs while the loop runs,
// and Quit exactly once.
class ModuleDriver {
public:
    ModuleDriver(winampVisModule& module, SpectrumSource& player, QEventLoop& loop)
        : module_(module), player_(player), loop_(loop) {}
    ModuleDriver(const ModuleDriver&) = delete;
    ModuleDriver& operator=(const ModuleDriver&) = delete;
    ~ModuleDriver() { Quit(); }

    bool Init() {
        FillFormat();
        std::memset(module_.spectrumData, 0, sizeof module_.spectrumData);
        std::memset(module_.waveformData, 0, sizeof module_.waveformData);
        if (module_.Init(&module_) != 0) {
            return false;
        }
        running_ = true;
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(std::max(1, module_.delayMs));
        QObject::connect(&timer_, &QTimer::timeout, [this] { Frame(); });
        timer_.start();
        return true;
    }

    void Quit() {
        timer_.stop();
        if (running_) {
            running_ = false;
            module_.Quit(&module_);
        }
    }

private:
    void FillFormat() {
        const auto format = player_.StreamFormat();
        module_.sRate = format.rate;
        module_.nCh = format.channels;
    }

    void Frame() {
        // A quit message posted from a handler earlier in this loop iteration has
        // already ended the loop: no Render may follow it.
        if (!running_ || !loop_.isRunning()) {
            return;
        }
        FillFormat();
        player_.FillSpectrum(module_.spectrumData[0]);
        if (module_.spectrumNch >= 2) {
            std::memcpy(module_.spectrumData[1], module_.spectrumData[0],
                        sizeof module_.spectrumData[0]);
        }
        if (module_.Render(&module_) != 0) {
            loop_.exit(0);
        }
    }

    winampVisModule& module_;
    SpectrumSource& player_;
    QEventLoop& loop_;
    QTimer timer_;
    bool running_ = false;
};

// The follow mode's spectrum: the sound server's, while the followed player plays
// (as the built-in player's, it is zeros otherwise). The capture runs only then, so
// that neither it nor the server's output is kept busy for nothing.
class FollowedSpectrum final : public SpectrumSource {
public:
    FollowedSpectrum(const PlayerControl& player, SoundCapture& capture)
        : player_(player), capture_(capture) {}

    void FillSpectrum(std::span<std::uint8_t> row) override {
        if (player_.State() == PlayState::Playing) {
            capture_.Start();
            capture_.FillSpectrum(row);
        } else {
            capture_.Stop();
            std::fill(row.begin(), row.end(), std::uint8_t{0});
        }
    }
    [[nodiscard]] SampleTap::Format StreamFormat() const override {
        return capture_.StreamFormat();
    }

private:
    const PlayerControl& player_;
    SoundCapture& capture_;
};

std::int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the player window answers from and the frames take the spectrum from: the
// built-in player, or a player followed on the session bus with the sound server's
// capture.
struct Source {
    std::unique_ptr<Player> player;
    std::unique_ptr<FollowedPlayers> followed;
    std::unique_ptr<MprisLink> link;
    std::unique_ptr<SoundCapture> capture;
    std::unique_ptr<FollowedSpectrum> followedSpectrum;

    PlayerControl& Control() { return player ? static_cast<PlayerControl&>(*player) : *followed; }
    SpectrumSource& Spectrum() {
        return player ? static_cast<SpectrumSource&>(*player) : *followedSpectrum;
    }
};

void StartFollowing(const CommandLine& cl, Source& source) {
    source.followed = std::make_unique<FollowedPlayers>(
        *cl.follow, [&source](const mpris::Request& r) { source.link->Send(r); }, MonotonicMs);
    source.link = std::make_unique<MprisLink>(*source.followed, MonotonicMs);
    source.capture = std::make_unique<SoundCapture>(
        cl.capture.value_or(SoundCapture::kDefaultSource), PrintError);
    source.followedSpectrum = std::make_unique<FollowedSpectrum>(*source.followed, *source.capture);
    if (std::string error; !source.link->Start(error)) {
        PrintError(error + "; there is no player to follow");
    }
}

}  // namespace

int RunHost(const CommandLine& cl, char* argv0) {
    PlaylistBuild build;
    if (!cl.follow) {
        std::error_code ec;
        const auto cwd = std::filesystem::current_path(ec);
        build = BuildPlaylist(cl.files, cwd);
        for (const auto& e : build.errors) {
            PrintError(e);
        }
        if (build.paths.empty()) {
            return NothingToPlay(cl.files.empty());
        }
    }

    // The plug-in library outlives the application object: Qt may still reach into
    // it while the application is torn down.
    std::optional<VisPlugin> plugin;
    // Only a plug-in or a screenshot needs the display; without them the player also
    // runs where there is none (a server, a login over ssh).
    const bool needsDisplay = !cl.noVis || cl.screenshot.has_value();
    // Qt sees the program's name only: it would take some of our options for its own
    // ("--plugin NAME" loads a Qt plug-in of that name) and say it cannot.
    int qtArgc = 1;
    std::array<char*, 2> qtArgv{argv0, nullptr};
    const std::unique_ptr<QCoreApplication> app =
        needsDisplay ? std::make_unique<QApplication>(qtArgc, qtArgv.data())
                     : std::make_unique<QCoreApplication>(qtArgc, qtArgv.data());
    QCoreApplication::setApplicationName("zelvaro");
    if (needsDisplay) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    const std::string playerDir = QCoreApplication::applicationDirPath().toStdString();

    // An installed tree is read-only: the plug-in and the agent get the user's own
    // player folder through the path recorded here.
    const auto recorded = ChoosePlayerPath(QCoreApplication::applicationFilePath().toStdString(),
                                           std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!recorded.error.empty()) {
        PrintError("no player folder of your own: " + recorded.error);
    }
    RecordPlayerPath(recorded.executable);

    Source source;
    if (cl.follow) {
        StartFollowing(cl, source);
    } else {
        PlayerOptions options;
        options.volumePercent = cl.volume;
        if (const char* sink = std::getenv("ZELVARO_AUDIO_SINK"); sink != nullptr && *sink != 0) {
            options.audioSink = sink;
        }
        source.player = std::make_unique<Player>(std::move(build.paths), options);
    }
    PlayerWindow answers(source.Control());

    // The player window on the message layer; its requests are served by the Qt event
    // loop on this thread, between frames.
    QtMessagePump pump;
    auto created = msg::CreateWindow(kPlayerWindowClass, [&answers](const msg::Message& m) {
        auto reply = answers.HandleMessage(m.msg, m.wParam, m.lParam);
        return msg::MessageReply(reply.result, reply.data.value_or(std::string()));
    });
    if (!created.window) {
        PrintError("cannot create the player window: " + created.message);
    }

    QEventLoop loop;
    // Every entry may turn out to be undecodable and be dropped: said once, from the
    // loop if it runs, else (bus events handled inside the plug-in's Init) before it.
    // (A followed player with nothing to play is simply a stopped one.)
    bool nothingToPlaySaid = false;
    Player* const player = source.player.get();
    const auto endIfNothingToPlay = [player, &loop, &nothingToPlaySaid] {
        if (player != nullptr && player->Count() == 0 && !nothingToPlaySaid) {
            nothingToPlaySaid = true;
            loop.exit(NothingToPlay(false));
        }
    };
    std::optional<QSocketNotifier> busNotifier;
    if (player != nullptr) {
        busNotifier.emplace(player->EventFd(), QSocketNotifier::Read);
        QObject::connect(&*busNotifier, &QSocketNotifier::activated, [&] {
            player->ProcessEvents();
            if (loop.isRunning()) {
                endIfNothingToPlay();
            }
        });
    }

    SignalNotifier stop;
    QObject::connect(&stop, &SignalNotifier::stopRequested, &loop, [&loop] { loop.exit(0); });

    if (player != nullptr) {
        player->Play();
    }

    std::optional<ModuleDriver> driver;
    if (!cl.noVis) {
        const auto path = PluginPath(playerDir + "/Plugins", cl.plugin);
        auto loaded = VisPlugin::Load(path);
        if (const auto* error = std::get_if<std::string>(&loaded)) {
            PrintError(*error + " (--no-vis plays without it)");
            return 1;
        }
        plugin.emplace(std::move(std::get<VisPlugin>(loaded)));
        auto& module = plugin->Module();
        module.hwndParent =
            created.window
                ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(created.window->Handle()))
                : nullptr;
        module.hDllInstance = plugin->Handle();
        driver.emplace(module, source.Spectrum(), loop);
        if (!driver->Init()) {
            driver.reset();
            PrintError("the plug-in " + path + " refused to start (Init failed)");
            return 1;
        }
    }

    bool screenshotFailed = false;
    if (cl.screenshot) {
        const auto file = QString::fromStdString(*cl.screenshot);
        QTimer::singleShot(static_cast<int>(cl.screenshotAfterSeconds * 1000), &loop,
                           [&loop, file, &screenshotFailed] {
                               screenshotFailed = !WriteScreenshot(file);
                               loop.exit(0);
                           });
    }

    endIfNothingToPlay();
    const int code = nothingToPlaySaid ? kNothingToPlayStatus : loop.exec();
    driver.reset();  // Quit, on the GUI thread
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (player != nullptr) {
        player->Stop();
    }
    return screenshotFailed ? 1 : code;
}

}  // namespace zelvaro::host
