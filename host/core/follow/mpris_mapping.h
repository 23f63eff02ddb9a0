#pragma once
// How a media player on the session bus (the MPRIS 2 interface
// org.mpris.MediaPlayer2.Player) is read as the player window's answers, and how the
// window's commands become its method calls. docs/host.md has the same mapping as a
// table:
//
//   104        PlaybackStatus: "Playing" 1, "Paused" 3, anything else 0
//   105/0      Position (us) / 1000, interpolated with Rate between reads; 0 while stopped
//   105/1      mpris:length (us) / 1000000, rounded down; 0 when unknown
//   124/125    1 entry while the player has a track, else 0; index 0
//   211        xesam:url decoded to a path when it is a file:// URL, else empty
//   212        "Artist - Title": xesam:artist joined with ", ", xesam:title; the title
//              alone without an artist; the URL's file name without a title
//   40044..48  Previous, Play, Pause, Stop, Next
//   40058/59   Volume +/- 0.05, within 0..1
//   40060/61   Seek(+/- 5 s), only when CanSeek
//   106        SetPosition(mpris:trackid, ms * 1000), clamped to 0..length; -1 when the
//              player cannot seek or is stopped
//
// Qt-free: the bus adapter turns D-Bus values into these structs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/player/player_control.h"

namespace zelvaro::host::mpris {

inline constexpr std::string_view kBusPrefix = "org.mpris.MediaPlayer2.";
inline constexpr std::string_view kObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr std::string_view kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// The track id a player gives when it has no track (never a target for SetPosition).
inline constexpr std::string_view kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

inline constexpr std::int64_t kJumpUs = 5'000'000;  // forward / back five seconds
inline constexpr double kVolumeStep = 0.05;

struct Metadata {
    std::string trackId;               // mpris:trackid
    std::vector<std::string> artists;  // xesam:artist
    std::string title;                 // xesam:title
    std::string url;                   // xesam:url
    std::int64_t lengthUs = -1;        // mpris:length; -1 when not given

    [[nodiscard]] bool HasTrack() const {
        return !trackId.empty() || !title.empty() || !url.empty() || !artists.empty();
    }
    bool operator==(const Metadata&) const = default;
};

// Properties that changed (from PropertiesChanged or GetAll); unset ones did not.
struct Update {
    std::optional<std::string> playbackStatus;
    std::optional<Metadata> metadata;
    std::optional<double> rate;
    std::optional<double> volume;
    std::optional<bool> canSeek;
    std::optional<std::int64_t> positionUs;
};

// A call on a player's bus name, at kObjectPath.
struct Request {
    enum class Kind {
        Previous,
        Play,
        Pause,
        Stop,
        Next,
        Seek,         // offsetUs
        SetPosition,  // trackId, positionUs
        SetVolume,    // volume (the Volume property)
        ReadPosition  // Get of Position; answered by PositionRead / PositionReadFailed
    };
    Kind kind = Kind::Play;
    std::string busName;
    std::int64_t us = 0;
    std::string trackId;
    double volume = 0.0;

    bool operator==(const Request&) const = default;
};

[[nodiscard]] PlayState StateFromStatus(std::string_view playbackStatus);
[[nodiscard]] std::string TitleOf(const Metadata& metadata);
// The local path of a file:// URL (host empty or "localhost"), percent-decoded; empty
// for any other URL.
[[nodiscard]] std::string FilePathOf(std::string_view url);
// The last segment of a URL's path, percent-decoded.
[[nodiscard]] std::string FileNameOf(std::string_view url);
// A D-Bus object path ("/", or "/"-separated elements of [A-Za-z0-9_]).
[[nodiscard]] bool IsObjectPath(std::string_view path);
// The next volume for a step up (+1) or down (-1); never beyond 0..1 by a step, and a
// volume already above 1 is not raised further.
[[nodiscard]] double SteppedVolume(double volume, int direction);

}  // namespace zelvaro::host::mpris
