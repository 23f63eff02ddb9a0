/*
 * Turns song names into INI keys and back, bakes and labels lyric offsets, and keeps per-song
 * offsets in an INI file. Get, Set and Adjust each load the whole file afresh into a
 * ProfileDocument, so no state but the path lives between calls. Set saves only after it changed
 * the document. Adjust reads through Get and stores through Set.
 */
#include "plugin/core/lyrics/lyric_offsets.h"

#include <algorithm>
#include <limits>

#include "shared/text/percent_encoding.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

profile::ProfileStatus NoSongName() {
    return {profile::ProfileError::InvalidName, "no song name to keep a lyrics offset for"};
}

}  // namespace

std::string EncodeOffsetKey(std::string_view songName) {
    // Blanks at either end would be trimmed away when the file is read.
    std::size_t first = 0;
    while (first < songName.size() && text::IsBlankOrControl(songName[first])) {
        ++first;
    }
    std::size_t last = songName.size();
    while (last > first && text::IsBlankOrControl(songName[last - 1])) {
        --last;
    }
    std::string out;
    std::size_t pos = 0;
    while (pos < songName.size()) {
        const std::size_t start = pos;
        const char32_t cp = text::NextCodePoint(songName, pos);
        const auto byte = static_cast<unsigned char>(songName[start]);
        // A real U+FFFD takes three UTF-8 bytes, so U+FFFD from any other length marks bytes that
        // are not UTF-8.
        const bool invalid = cp == 0xFFFD && pos - start != 3;
        const bool special = byte == '%' || byte == '=' || byte < 0x20 || byte == 0x7F ||
                             (start == 0 && (byte == '[' || byte == ';')) || start < first ||
                             start >= last;
        // Special bytes are escaped only as single-byte characters, and start < first or start >=
        // last marks the blanks at the ends. For " a=b", the leading blank and "=" are escaped
        // while "a" and "b" are copied.
        if (invalid || (pos - start == 1 && special)) {
            text::AppendPercentEscape(out, byte);
        } else {
            out.append(songName.substr(start, pos - start));
        }
    }
    return out;
}

std::string DecodeOffsetKey(std::string_view key) {
    return text::PercentDecode(key);
}

std::int32_t BakeLyricOffset(std::int32_t timeMs, std::int32_t offsetMs) {
    if (timeMs == -1) {
        return timeMs;
    }
    // Summing in 64 bits cannot overflow before the clamp: time 200 with offset -500 gives 0.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{timeMs} + offsetMs, 0, std::numeric_limits<std::int32_t>::max()));
}

std::string LyricOffsetLabel(std::int32_t offsetMs) {
    const std::int64_t ms = offsetMs;
    // Widening first keeps negating the smallest int32 from overflowing.
    const std::int64_t magnitude = ms < 0 ? -ms : ms;
    // Adding 1000 yields four digits whose last three are the zero-padded milliseconds. For 1250,
    // this gives "250", then "25", so the label reads "Lyrics +1.25 s". For 0, "000" trims to "0",
    // giving "Lyrics 0.0 s".
    std::string fraction = std::to_string(1000 + magnitude % 1000).substr(1);
    while (fraction.size() > 1 && fraction.back() == '0') {
        fraction.pop_back();
    }
    const char* sign = ms > 0 ? "+" : ms < 0 ? "-" : "";
    return "Lyrics " + std::string(sign) + std::to_string(magnitude / 1000) + "." + fraction + " s";
}

std::int32_t LyricOffsets::Get(std::string_view songName) const {
    if (songName.empty()) {
        return 0;
    }
    profile::ProfileDocument document;
    if (!document.Load(file_).ok()) {
        return 0;
    }
    return document.ReadInt(kLyricOffsetsSection, EncodeOffsetKey(songName), 0);
}

profile::ProfileStatus LyricOffsets::Set(std::string_view songName, std::int32_t offsetMs) {
    if (songName.empty()) {
        return NoSongName();
    }
    profile::ProfileDocument document;
    if (auto loaded = document.Load(file_); !loaded.ok()) {
        return loaded;
    }
    const std::string key = EncodeOffsetKey(songName);
    // A zero offset is kept as no entry, and when there was none the file is not rewritten.
    if (offsetMs == 0) {
        if (!document.DeleteKey(kLyricOffsetsSection, key)) {
            return {};  // nothing stored, nothing to write
        }
    } else if (auto written = document.WriteInt(kLyricOffsetsSection, key, offsetMs);
               !written.ok()) {
        return written;
    }
    return document.Save(file_);
}

LyricOffsets::Change LyricOffsets::Adjust(std::string_view songName, std::int32_t deltaMs) {
    const std::int32_t before = Get(songName);
    // The sum is clamped in 64 bits so repeated presses stop at the int32 limits rather than
    // wrapping.
    const auto after = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{before} + deltaMs, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    profile::ProfileStatus status = Set(songName, after);
    return {status.ok() ? after : before, std::move(status)};
}

}  // namespace zelvaro
