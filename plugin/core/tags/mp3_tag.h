#pragma once
// TMp3Tag: what the lyrics lookup reads from a song file's tags. The ID3v2 and ID3v1
// tags go through TagLib (no other part of the program includes its headers); the
// Lyrics3 tag is read directly. Errors never leave this class: they become empty
// results, and the lyrics readers write them to the plug-in log.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/core/log/plugin_log.h"

namespace zelvaro {

// The tag fields a song is named by, as UTF-8 text, untrimmed.
struct SongTitleTags {
    std::string id3v2Title;                      // TIT2 (TT2 in ID3v2.2)
    std::optional<std::string> id3v2LeadArtist;  // first entry of TPE1 (TP1), if it has one
    std::string id3v1Title;
    std::string id3v1Artist;
};

// 8-bit text from a tag: bytes that are valid UTF-8 are taken as UTF-8 (a leading mark
// dropped), anything else as Windows-1252.
[[nodiscard]] std::string DecodeEightBitTagText(std::string_view bytes);

class TMp3Tag {
public:
    // `log` receives the readers' error entries.
    explicit TMp3Tag(LogFunction log) : log_(std::move(log)) {}

    // The text of the first unsynchronised lyrics frame (USLT; ULT in ID3v2.2) of the
    // file's ID3v2 tag; empty when there is none. Errors are logged as
    // "TMp3Tag.Id3v2Lyrics Error".
    [[nodiscard]] std::string ReadId3v2Lyrics(const std::filesystem::path& songFile);

    // The lyrics of the file's Lyrics3 tag (version 2.00 or 1.00); empty when there are
    // none. Errors are logged as "TMp3Tag.Lyric3Lyrics".
    [[nodiscard]] std::string ReadLyrics3Lyrics(const std::filesystem::path& songFile);

    // Title and artist fields of the ID3v2 and ID3v1 tags (empty where a tag or field
    // is missing); nothing when the file cannot be read. Nothing is logged.
    [[nodiscard]] std::optional<SongTitleTags> ReadSongTitleTags(
        const std::filesystem::path& songFile) const;

private:
    void Log(std::string_view where, std::string_view what) const;

    LogFunction log_;
};

}  // namespace zelvaro
