#pragma once
// The plug-in's memory of the playing song and its playback clock. The display polls
// the player at most every 100 ms; between polls the clock runs on the system tick
// counter, so lyric highlighting moves smoothly and costs one counter read per frame.

#include <cstdint>
#include <functional>
#include <string>

#include "shared/player/player_access.h"

namespace zelvaro {

class SongMemory {
public:
    // The player window the poll, the playing check and seek talk to; looked up once
    // when the display window is created.
    WindowHandle PlayerWindow = msg::kNoWindow;

    // Asks the player for length (when unknown), title and position, runs SongChanged
    // on a new title, and keeps the clock in step with the player.
    void SongPoll();
    // Re-reads file name and title, forgets the length and runs the song-change step.
    void SongChanged();
    // The clock now, in ms since the song's start. While the last poll saw the player
    // standing (paused) the clock stands still, however often it is read.
    std::int32_t SongPositionMs();
    // The song's length in ms, or -1 while unknown.
    [[nodiscard]] std::int32_t SongLengthMs() const;
    [[nodiscard]] std::string CurrentSongTitle() const { return title_; }
    [[nodiscard]] std::string CurrentSongFileName() const { return fileName_; }

    // Runs after every song change (the display window's lyrics lookup).
    void SetSongChangeCallback(std::function<void()> callback) {
        songChange_ = std::move(callback);
    }

private:
    std::string title_;
    std::string fileName_;
    std::int32_t lengthSec_ = 0;
    std::int32_t estimatedMs_ = 0;
    std::uint32_t clockBase_ = 0;
    std::int32_t lastRawMs_ = 0;
    // False while the player stands: reads then give estimatedMs_ unchanged.
    bool running_ = true;
    std::function<void()> songChange_;
};

// The player's directory followed by "Plugins/" (relative "Plugins/" when the player
// cannot be located).
[[nodiscard]] std::string PluginsDirectory();

// Commands to the player.
void PlayerPlay();
void PlayerPause();
void PlayerStop();
void PlayerPrevious();
void PlayerNext();
void PlayerVolumeUp();
void PlayerVolumeDown();
// Five seconds forward or back; a player that is not playing starts first.
void PlayerForward5s(WindowHandle playerWindow);
void PlayerBack5s(WindowHandle playerWindow);
// Jumps to `ms` in the current song, starting playback first when needed. The clock
// follows at the next poll.
void PlayerSeek(WindowHandle playerWindow, std::int32_t ms);

}  // namespace zelvaro
