// A tiny plug-in for the host's tests: it writes what the host does to it into the file
// named by ZELVARO_TEST_PLUGIN_LOG, one line per call, and ends itself the way
// ZELVARO_TEST_PLUGIN_MODE says:
//   timer   (default) after 30 frames, 20 of them with sound in the spectrum (at most
//           1000 frames on a slow machine), it posts the quit message from a zero
//           timer, as a display window does when it closes
//   render  the same moment, but that Render returns 1
//   run     never ends itself (the host is stopped from outside)
// With ZELVARO_TEST_PLUGIN_POLL set it also polls the player window every tenth frame
// (100 ms at its 10 ms pace) for the song's title, position and length, from inside the
// player's process, as the display does.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/player/player_access.h"
#include "shared/vis/vis_api.h"

namespace {

constexpr unsigned char kPoison = 0xEE;
constexpr int kFrames = 30;
constexpr int kHeardFrames = 20;
constexpr int kMaxFrames = 1000;

FILE* g_log = nullptr;
int g_frames = 0;
int g_heard = 0;
bool g_ending = false;
bool g_poll = false;
zelvaro::WindowHandle g_player = zelvaro::msg::kNoWindow;

void Log(const char* format, ...) {
    if (g_log == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(g_log, format, args);
    va_end(args);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

// "thread=main" when called on the thread that owns the application object.
const char* ThreadName() {
    const bool mainThread = syscall(SYS_gettid) == getpid();
    const bool guiThread = QCoreApplication::instance() != nullptr &&
                           QThread::currentThread() == QCoreApplication::instance()->thread();
    return mainThread && guiThread ? "main" : "other";
}

std::string Mode() {
    const char* m = std::getenv("ZELVARO_TEST_PLUGIN_MODE");
    return m != nullptr ? m : "timer";
}

void Config(winampVisModule*) {}

int Init(winampVisModule* m) {
    if (const char* path = std::getenv("ZELVARO_TEST_PLUGIN_LOG")) {
        g_log = std::fopen(path, "w");
    }
    g_frames = 0;
    g_poll = std::getenv("ZELVARO_TEST_PLUGIN_POLL") != nullptr;
    g_player = zelvaro::FindPlayerWindow();
    g_heard = 0;
    g_ending = false;
    Log("init thread=%s app=%d instance=%d rate=%d channels=%d", ThreadName(),
        QCoreApplication::instance() != nullptr, m->hDllInstance != nullptr, m->sRate, m->nCh);
    std::memset(m->spectrumData[0], kPoison, sizeof m->spectrumData[0]);
    return 0;
}

int Render(winampVisModule* m) {
    const unsigned char* row = m->spectrumData[0];
    const bool filled = !std::all_of(row, row + 576, [](unsigned char v) { return v == kPoison; });
    const auto peak = std::max_element(row, row + 576) - row;
    const int value = row[peak];
    if (g_log != nullptr) {  // the thread check costs system calls: only when logging
        Log("render thread=%s filled=%d peak=%d value=%d", ThreadName(), filled,
            static_cast<int>(peak), value);
    }
    std::memset(m->spectrumData[0], kPoison, sizeof m->spectrumData[0]);
    if (filled && value > 0) {
        ++g_heard;
    }
    ++g_frames;
    if (g_poll && g_frames % 10 == 0) {
        const std::string title = zelvaro::PlayerEntryTitle(g_player);
        const int position = zelvaro::PlayerPositionMs(g_player);
        const int length = zelvaro::PlayerLengthSec(g_player);
        Log("poll title=%s position=%d length=%d", title.c_str(), position, length);
    }
    if (!g_ending && g_frames >= kFrames && (g_heard >= kHeardFrames || g_frames >= kMaxFrames)) {
        g_ending = true;
        const auto mode = Mode();
        if (mode == "render") {
            Log("render-asks-quit");
            return 1;
        }
        if (mode == "timer") {
            QTimer::singleShot(0, [] {
                Log("quit-posted");
                QCoreApplication::exit(0);
            });
        }
    }
    return 0;
}

void Quit(winampVisModule*) {
    Log("quit thread=%s", ThreadName());
    if (g_log != nullptr) {
        std::fclose(g_log);
        g_log = nullptr;
    }
}

winampVisModule g_module = {const_cast<char*>("Probe module"),
                            nullptr,
                            nullptr,
                            0,
                            0,
                            10,
                            10,
                            1,
                            0,
                            {},
                            {},
                            Config,
                            Init,
                            Render,
                            Quit,
                            nullptr};

winampVisModule* GetModule(int index) {
    return index == 0 ? &g_module : nullptr;
}

winampVisHeader g_header = {ZELVARO_VIS_HEADER_VERSION, const_cast<char*>("Probe"), GetModule};

}  // namespace

extern "C" __attribute__((visibility("default"))) winampVisHeader* winampVisGetHeader() {
    return &g_header;
}
