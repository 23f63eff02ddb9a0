#pragma once
// Per-song sync offsets, set by ear while a song plays: how much later (or, negative,
// earlier) the lyrics are shown than their stamps say. They live in Offsets.ini in the
// plug-in's folder and never in the user's lyric files:
//
//   [Offsets]
//   Artist - Title=300
//
// Keys are the cleaned song names (TTextLyrics::SongName), compared without regard to
// ASCII case as lyric file names are; values are milliseconds. A name character that
// an INI key cannot hold is written as "%" and two hex digits: "%", "=", control
// characters, bytes that are not UTF-8, a leading "[" or ";", and blanks at either
// end. Every write replaces the file atomically.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "shared/profile/profile_document.h"

namespace zelvaro {

inline constexpr std::string_view kLyricOffsetsFileName = "Offsets.ini";
inline constexpr std::string_view kLyricOffsetsSection = "Offsets";
// One press of the sync keys.
inline constexpr std::int32_t kLyricOffsetStepMs = 100;

// A song name as an INI key, and back. Decoding leaves a "%" that is not followed by
// two hex digits as it is.
[[nodiscard]] std::string EncodeOffsetKey(std::string_view songName);
[[nodiscard]] std::string DecodeOffsetKey(std::string_view key);

// A line's time with a song's offset baked in, as the timing editor shows it when it
// opens: the time the line is shown at, at least 0. An untimed line (-1) stays so.
[[nodiscard]] std::int32_t BakeLyricOffset(std::int32_t timeMs, std::int32_t offsetMs);

// The status label for an offset: "Lyrics +0.3 s", "Lyrics -1.25 s", "Lyrics 0.0 s".
[[nodiscard]] std::string LyricOffsetLabel(std::int32_t offsetMs);

class LyricOffsets {
public:
    // The store in `file`.
    explicit LyricOffsets(std::filesystem::path file) : file_(std::move(file)) {}
    // The store in the plug-in's folder (TSettings::ZelvaroDirectory).
    [[nodiscard]] static LyricOffsets InFolder(const std::filesystem::path& zelvaroDirectory) {
        return LyricOffsets(zelvaroDirectory / kLyricOffsetsFileName);
    }

    [[nodiscard]] const std::filesystem::path& File() const { return file_; }

    // The song's offset in ms; 0 when it has none, or the file is missing, unreadable
    // or holds no number for it. Reads the file: ask once per song, not per frame.
    [[nodiscard]] std::int32_t Get(std::string_view songName) const;

    // Stores the song's offset; 0 removes the song's entry. A file that exists but
    // cannot be read is left alone and reported; an empty song name is refused.
    [[nodiscard]] profile::ProfileStatus Set(std::string_view songName, std::int32_t offsetMs);
    [[nodiscard]] profile::ProfileStatus Clear(std::string_view songName) {
        return Set(songName, 0);
    }

    // Moves the song's offset by deltaMs (kLyricOffsetStepMs per key press) and stores
    // it. offsetMs is the offset now in force: the new one when it was stored, the old
    // one when it was not.
    struct Change {
        std::int32_t offsetMs = 0;
        profile::ProfileStatus status;
    };
    [[nodiscard]] Change Adjust(std::string_view songName, std::int32_t deltaMs);

private:
    std::filesystem::path file_;
};

}  // namespace zelvaro
