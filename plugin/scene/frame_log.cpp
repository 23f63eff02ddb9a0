/*
 * Holds the optional frame-timing log in one process-wide record, built on the first call to any
 * of these functions, which opens the file named by ZELVARO_FRAME_LOG. NoteRenderStart stores the
 * frame step's start time. The viewer reads it back through LastRenderStart and passes it, with
 * its paint and present times, to LogPresentedFrame. An unset or empty variable, or a file that
 * cannot be opened, leaves the file null, and every call then does nothing.
 */
#include "plugin/scene/frame_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zelvaro::scene {
namespace {

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct FrameLog {
    std::unique_ptr<std::FILE, CloseFile> file;
    std::int64_t lastRenderStart = 0;
};

FrameLog& Log() {
    static FrameLog log = [] {
        FrameLog l;
        if (const char* path = std::getenv("ZELVARO_FRAME_LOG"); path != nullptr && *path != 0) {
            l.file.reset(std::fopen(path, "w"));
            if (!l.file) {
                std::fprintf(stderr, "zelvaro: cannot write the frame log %s\n", path);
            }
        }
        return l;
    }();
    return log;
}

}  // namespace

std::int64_t MonotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FrameLogEnabled() {
    return static_cast<bool>(Log().file);
}

void NoteRenderStart() {
    // Without the log the clock is never read, and lastRenderStart stays 0.
    if (FrameLogEnabled()) {
        Log().lastRenderStart = MonotonicMicros();
    }
}

std::int64_t LastRenderStart() {
    return Log().lastRenderStart;
}

void LogPresentedFrame(std::int64_t renderStart, std::int64_t paintStart, std::int64_t paintEnd,
                       std::int64_t presented) {
    FrameLog& log = Log();
    if (!log.file) {
        return;
    }
    // Flushed per line: a player ended by a signal still leaves a complete log.
    std::fprintf(log.file.get(), "%lld %lld %lld %lld\n", static_cast<long long>(renderStart),
                 static_cast<long long>(paintStart), static_cast<long long>(paintEnd),
                 static_cast<long long>(presented));
    std::fflush(log.file.get());
}

}  // namespace zelvaro::scene
