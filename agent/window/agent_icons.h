#pragma once
// The agent's pictures, drawn here rather than loaded: the tray icon's animation (16
// frames of 16 x 16 pixels showing a radar sweep; frame 0 is the still icon shown
// while the agent is idle) and the search image.

#include <QIcon>
#include <QPixmap>

#include <vector>

namespace zelvaro {

inline constexpr int kRadarFrameCount = 16;
inline constexpr int kRadarFrameSize = 16;
inline constexpr int kRadarCycleMs = 100;

[[nodiscard]] std::vector<QPixmap> DrawRadarFrames();
// A magnifying glass.
[[nodiscard]] QIcon DrawSearchIcon();

}  // namespace zelvaro
