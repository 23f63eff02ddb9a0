#include "plugin/core/player/song_memory.h"

#include <cstdlib>

#include "shared/platform/tick_counter.h"

namespace zelvaro {
namespace {

constexpr std::int64_t kFollowThresholdMs = 500;

// Steps and seeks act on a playing song: a stopped or paused player starts first.
void PlayFirstUnlessPlaying(WindowHandle playerWindow) {
    if (!PlayerIsPlaying(playerWindow)) {
        SendPlayerCommand(player_command::kPlay);
    }
}

}  // namespace

void SongMemory::SongPoll() {
    if (lengthSec_ == -1) {
        lengthSec_ = PlayerLengthSec(PlayerWindow);
    }
    if (PlayerEntryTitle(PlayerWindow) != title_) {
        SongChanged();
    }
    const std::int32_t raw = PlayerPositionMs(PlayerWindow);
    const std::uint32_t now = GetTickCount();

    const std::int64_t jump = std::llabs(static_cast<std::int64_t>(raw) - lastRawMs_);
    const bool follow = raw < kFollowThresholdMs || jump > kFollowThresholdMs;
    // The same raw position twice: paused (or not moved on yet). The clock stands
    // still until the position moves again, whatever reads come in between.
    const bool standing = !follow && raw == lastRawMs_;
    if (follow) {
        // Song start, a seek or a new song: the clock takes the player's position.
        estimatedMs_ = raw;
        clockBase_ = now - static_cast<std::uint32_t>(raw);
    } else {
        if (standing) {
            clockBase_ = now - static_cast<std::uint32_t>(estimatedMs_);
        }
        // Tick time since the clock was last read; it never jumps ahead by more than
        // the threshold, it resumes from where it stood.
        const std::int64_t sinceBase = static_cast<std::int32_t>(now - clockBase_);
        const std::int64_t drift = sinceBase - estimatedMs_;
        if (std::llabs(drift) > kFollowThresholdMs) {
            clockBase_ = now - static_cast<std::uint32_t>(estimatedMs_);
        }
        estimatedMs_ = static_cast<std::int32_t>(now - clockBase_);
    }
    // Between the thresholds the clock keeps its own time, but it never strays further
    // than the threshold from where the player says it is.
    if (std::llabs(static_cast<std::int64_t>(estimatedMs_) - raw) > kFollowThresholdMs) {
        estimatedMs_ = raw;
        clockBase_ = now - static_cast<std::uint32_t>(raw);
    }
    running_ = !standing;
    lastRawMs_ = raw;
}

void SongMemory::SongChanged() {
    fileName_ = PlayerEntryFileName(FindPlayerWindow());
    title_ = PlayerEntryTitle(FindPlayerWindow());
    lengthSec_ = -1;
    if (songChange_) {
        songChange_();
    }
}

std::int32_t SongMemory::SongPositionMs() {
    if (!running_) {
        return estimatedMs_;
    }
    estimatedMs_ = static_cast<std::int32_t>(GetTickCount() - clockBase_);
    return estimatedMs_;
}

std::int32_t SongMemory::SongLengthMs() const {
    const std::int64_t ms = static_cast<std::int64_t>(lengthSec_) * 1000;
    if (ms < 0 || ms > INT32_MAX) {
        return ms < 0 ? -1 : INT32_MAX;
    }
    return static_cast<std::int32_t>(ms);
}

std::string PluginsDirectory() {
    return PlayerDirectory() + "Plugins/";
}

void PlayerPlay() {
    SendPlayerCommand(player_command::kPlay);
}
void PlayerPause() {
    SendPlayerCommand(player_command::kPause);
}
void PlayerStop() {
    SendPlayerCommand(player_command::kStop);
}
void PlayerPrevious() {
    SendPlayerCommand(player_command::kPrevious);
}
void PlayerNext() {
    SendPlayerCommand(player_command::kNext);
}
void PlayerVolumeUp() {
    SendPlayerCommand(player_command::kVolumeUp);
}
void PlayerVolumeDown() {
    SendPlayerCommand(player_command::kVolumeDown);
}

void PlayerForward5s(WindowHandle playerWindow) {
    PlayFirstUnlessPlaying(playerWindow);
    SendPlayerCommand(player_command::kForward5s);
}

void PlayerBack5s(WindowHandle playerWindow) {
    PlayFirstUnlessPlaying(playerWindow);
    SendPlayerCommand(player_command::kBack5s);
}

void PlayerSeek(WindowHandle playerWindow, std::int32_t ms) {
    PlayFirstUnlessPlaying(playerWindow);
    (void)SendPlayerQuery(playerWindow, player_query::kSeek, ms);
}

}  // namespace zelvaro
