#pragma once
// Everything the programs ask of the player, or tell it, over the message layer: its
// window is the one of class "Winamp v1.x"; queries are WM_USER messages with a code in
// lParam, commands WM_COMMAND messages with an id in wParam. Both the plug-in and the
// agent compile this in. Every call is a synchronous send; with no player window a
// query gives 0.

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/msg/message_constants.h"

namespace zelvaro {

using msg::WindowHandle;

inline constexpr std::string_view kPlayerWindowClass = "Winamp v1.x";
// The registry key whose default value holds the player's executable; the player
// writes it when it starts, LocatePlayerExecutable reads it first.
inline constexpr std::string_view kPlayerAppPathsKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Winamp.exe";

// Query codes (lParam of WM_USER).
namespace player_query {
inline constexpr std::int64_t kPlayingState = 104;  // 1 playing, 3 paused, 0 stopped
inline constexpr std::int64_t kPosition = 105;      // wParam 0: ms; wParam 1: length in s
inline constexpr std::int64_t kSeek = 106;          // wParam: position in ms
inline constexpr std::int64_t kPlaylistLength = 124;
inline constexpr std::int64_t kPlaylistIndex = 125;
inline constexpr std::int64_t kEntryFileName = 211;  // wParam: entry index
inline constexpr std::int64_t kEntryTitle = 212;     // wParam: entry index
}  // namespace player_query

// Command ids (wParam of WM_COMMAND).
namespace player_command {
inline constexpr std::int64_t kPrevious = 40044;
inline constexpr std::int64_t kPlay = 40045;
inline constexpr std::int64_t kPause = 40046;
inline constexpr std::int64_t kStop = 40047;
inline constexpr std::int64_t kNext = 40048;
inline constexpr std::int64_t kVolumeUp = 40058;
inline constexpr std::int64_t kVolumeDown = 40059;
inline constexpr std::int64_t kForward5s = 40060;
inline constexpr std::int64_t kBack5s = 40061;
}  // namespace player_command

// The player's window, or msg::kNoWindow.
[[nodiscard]] WindowHandle FindPlayerWindow();
[[nodiscard]] bool IsPlayerRunning();

[[nodiscard]] bool PlayerIsPlaying(WindowHandle window);
// Position of the current song in ms; -1 for an empty playlist (or no player).
[[nodiscard]] std::int32_t PlayerPositionMs(WindowHandle window);
// Length of the current song in seconds; -1 for an empty playlist (or no player).
[[nodiscard]] std::int32_t PlayerLengthSec(WindowHandle window);
[[nodiscard]] std::string PlayerEntryFileName(WindowHandle window);
// The current entry's title without its extension (see StripTitleExtension).
[[nodiscard]] std::string PlayerEntryTitle(WindowHandle window);
// Cuts the text at the last dot among its last five characters: "Song.mp3" -> "Song",
// "A.B.C" -> "A.B", "Mr. X" -> "Mr". Characters, not bytes, are counted.
[[nodiscard]] std::string StripTitleExtension(std::string_view title);
// Sends a command to a freshly found player window; the answer is not used.
void SendPlayerCommand(std::int64_t id);
// Sends a query to a window and gives its 32-bit result.
std::int32_t SendPlayerQuery(WindowHandle window, std::int64_t code, std::int64_t wParam = 0);

// Where the registry says the player's executable is.
struct [[nodiscard]] PlayerLocation {
    // The path; empty when the player was not found, or when the key that names it
    // holds no readable value.
    std::string executable;
    // Why the player was not found, as the user is told; empty when a key was found.
    std::string error;

    [[nodiscard]] bool found() const { return error.empty(); }
};

// The text a player that is nowhere in the registry gives (CR between its two lines).
inline constexpr std::string_view kPlayerNotFoundText =
    "Could NOT Locate the winamp executable!\rdid you install it properly ?";

// Reads the four registry places the player's installation writes, in order; when
// none exists, tells the user (a message box) and gives kPlayerNotFoundText as error.
[[nodiscard]] PlayerLocation LocatePlayerExecutable();
// The directory of LocatePlayerExecutable with its trailing "/", or "".
[[nodiscard]] std::string PlayerDirectory();

}  // namespace zelvaro
