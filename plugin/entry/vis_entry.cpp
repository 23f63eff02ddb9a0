// The library's one export, winampVisGetHeader, and the visualization module it hands
// out: Init creates and shows the display window, Render runs one frame of it and
// publishes the spectrum, Quit destroys it. Nothing thrown inside ever leaves an entry
// point: the host is C and would be taken down with it.

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "plugin/core/player/song_memory.h"
#include "plugin/display/display_window.h"
#include "plugin/display/spectrum_source.h"
#include "plugin/entry/guarded.h"
#include "plugin/scene/frame_log.h"
#include "shared/qt/qt_message_pump.h"
#include "shared/vis/vis_api.h"

namespace zelvaro {
namespace {

// The song memory lasts as long as the library; a new Init keeps it.
SongMemory& LibrarySong() {
    static SongMemory song;
    return song;
}

struct ModuleState {
    // Made only under a host without a Qt application of its own.
    std::unique_ptr<QApplication> application;
    std::unique_ptr<QtMessagePump> pump;
    std::unique_ptr<DisplayWindow> display;
    bool quitPosted = false;
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

int applicationArgc = 1;
char applicationName[] = "vis_Zelvaro";
char* applicationArgv[] = {applicationName, nullptr};

char headerDescription[] = "Zelvaro";
char moduleDescription[] = "Zelvaro Display";

void LogFailure(const char* where, const char* what) {
    std::fprintf(stderr, "vis_Zelvaro: %s: %s\n", where, what);
    if (State().display) {
        State().display->AddToLog(where, what);
    }
}

template <class F>
int Guarded(const char* where, int onFailure, F&& body) noexcept {
    return zelvaro::Guarded(where, onFailure, std::forward<F>(body), LogFailure);
}

RepeatedFailureFilter& RenderFailures() {
    static RepeatedFailureFilter filter;
    return filter;
}

void Config(winampVisModule* /*module*/) {
    // Preferences are offered from the display window itself.
}

int Init(winampVisModule* /*module*/) {
    // A display that could not be built must not pass for a started module.
    return Guarded("Init", 1, [] {
        ModuleState& state = State();
        if (QCoreApplication::instance() == nullptr) {
            state.application = std::make_unique<QApplication>(applicationArgc, applicationArgv);
            QGuiApplication::setQuitOnLastWindowClosed(false);
        }
        if (!msg::PumpObserved()) {
            state.pump = std::make_unique<QtMessagePump>();
        }
        state.quitPosted = false;
        DisplayEnvironment env;
        env.song = &LibrarySong();
        env.pluginsDirectory = PluginsDirectory();
        env.postQuit = [] {
            State().quitPosted = true;
            QCoreApplication::exit(0);
        };
        state.display = std::make_unique<DisplayWindow>(std::move(env));
        state.display->show();
        return 0;
    });
}

int Render(winampVisModule* module) {
    const auto log = [](const char* where, const char* what) {
        if (RenderFailures().ShouldLog(what)) {
            LogFailure(where, what);
        }
    };
    return zelvaro::Guarded(
        "Render", 0,
        [module] {
            scene::NoteRenderStart();  // opt-in frame timing (ZELVARO_FRAME_LOG)
            ModuleState& state = State();
            if (state.display) {
                state.display->FrameTick();
            }
            SetSpectrumSource(module);
            if (state.application) {
                // Nobody else runs this application's events: do it between frames. Its
                // quit message can reach no loop, so it is answered here.
                QCoreApplication::processEvents();
            }
            RenderFailures().Succeeded();
            return state.application && state.quitPosted ? 1 : 0;
        },
        log);
}

void Quit(winampVisModule* /*module*/) {
    Guarded("Quit", 0, [] {
        ModuleState& state = State();
        state.display.reset();
        SetSpectrumSource(nullptr);
        state.pump.reset();
        if (state.application) {
            // Let deferred deletions run before the application goes.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.application.reset();
        }
        return 0;
    });
}

winampVisModule* GetModule(int index) {
    static winampVisModule module = [] {
        winampVisModule m{};
        m.description = moduleDescription;
        m.latencyMs = 10;
        m.delayMs = 10;
        m.spectrumNch = 1;
        m.waveformNch = 0;
        m.Config = &Config;
        m.Init = &Init;
        m.Render = &Render;
        m.Quit = &Quit;
        m.userData = nullptr;
        return m;
    }();
    return index == 0 ? &module : nullptr;
}

winampVisHeader header{ZELVARO_VIS_HEADER_VERSION, headerDescription, &GetModule};

}  // namespace
}  // namespace zelvaro

extern "C" __attribute__((visibility("default"))) winampVisHeader* winampVisGetHeader(void) {
    return &zelvaro::header;
}
