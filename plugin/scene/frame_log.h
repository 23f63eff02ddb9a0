#pragma once
// Opt-in timing of the frames a user sees. With ZELVARO_FRAME_LOG naming a file, the
// frame step marks when it starts (NoteRenderStart) and the viewer appends one line per
// frame that reached the screen:
//   <render start> <paint start> <paint end> <presented>
// in microseconds of the monotonic clock, where "render start" is the start of the last
// frame step before the frame was drawn. Without the variable every call is a no-op.

#include <cstdint>

namespace zelvaro::scene {

// Microseconds of the monotonic clock.
[[nodiscard]] std::int64_t MonotonicMicros();

[[nodiscard]] bool FrameLogEnabled();
void NoteRenderStart();
[[nodiscard]] std::int64_t LastRenderStart();
void LogPresentedFrame(std::int64_t renderStart, std::int64_t paintStart, std::int64_t paintEnd,
                       std::int64_t presented);

}  // namespace zelvaro::scene
