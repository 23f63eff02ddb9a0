#pragma once
// Song files built byte by byte: a few MPEG audio frames with ID3v2 (2.2, 2.3, 2.4),
// Lyrics3 (1.00, 2.00) and ID3v1 tags around them.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace zelvaro::test {

struct Id3v2Frame {
    std::string id;  // 3 letters for ID3v2.2, 4 otherwise
    std::string body;
};

inline std::string BigEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

inline std::string SyncSafe(std::uint32_t value) {
    std::string out;
    for (int i = 3; i >= 0; --i) {
        out += static_cast<char>((value >> (7 * i)) & 0x7F);
    }
    return out;
}

// A whole ID3v2 tag of the given major version (2, 3 or 4).
inline std::string Id3v2Tag(int version, const std::vector<Id3v2Frame>& frames) {
    std::string body;
    for (const Id3v2Frame& f : frames) {
        body += f.id;
        if (version == 2) {
            body += BigEndian(static_cast<std::uint32_t>(f.body.size()), 3);
        } else if (version == 3) {
            body += BigEndian(static_cast<std::uint32_t>(f.body.size()), 4) + std::string(2, '\0');
        } else {
            body += SyncSafe(static_cast<std::uint32_t>(f.body.size())) + std::string(2, '\0');
        }
        body += f.body;
    }
    body += std::string(16, '\0');  // padding
    return std::string("ID3") + static_cast<char>(version) + '\0' + '\0' +
           SyncSafe(static_cast<std::uint32_t>(body.size())) + body;
}

enum TextEncoding : char { kLatin1 = 0, kUtf16 = 1, kUtf16BE = 2, kUtf8 = 3 };

// UTF-16 frame text: a little-endian mark, then the code units.
inline std::string Utf16Le(std::u16string_view units) {
    std::string out = "\xFF\xFE";
    for (const char16_t u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

inline std::string Terminator(TextEncoding e) {
    return (e == kUtf16 || e == kUtf16BE) ? std::string(2, '\0') : std::string(1, '\0');
}

// USLT/ULT body: encoding, language, descriptor (encoded, terminated), text (encoded).
inline std::string LyricsFrameBody(TextEncoding e, const std::string& descriptor,
                                   const std::string& text, std::string_view language = "eng") {
    return std::string(1, e) + std::string(language) + descriptor + Terminator(e) + text;
}

inline std::string TextFrameBody(TextEncoding e, const std::string& text) {
    return std::string(1, e) + text;
}

// Count MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz), silent.
inline std::string MpegFrames(int count = 3) {
    std::string frame = "\xFF\xFB\x90\x00";
    frame += std::string(417 - 4, '\0');
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += frame;
    }
    return out;
}

inline std::string Padded(std::string_view s, std::size_t size) {
    std::string out(s.substr(0, size));
    out.resize(size, '\0');
    return out;
}

inline std::string Id3v1Tag(std::string_view title = {}, std::string_view artist = {}) {
    return "TAG" + Padded(title, 30) + Padded(artist, 30) + Padded("", 30) + "2004" +
           Padded("", 30) + '\x0C';
}

struct Lyrics3Field {
    std::string id;
    std::string data;
    std::string size = {};  // the 5-digit size as written; empty: the real size
};

inline std::string Digits(std::size_t value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*zu", width, value);
    return buf;
}

// "LYRICSBEGIN", the fields, the 6-digit size (given or the real one) and "LYRICS200".
inline std::string Lyrics3v2(const std::vector<Lyrics3Field>& fields, std::string size = {}) {
    std::string tag = "LYRICSBEGIN";
    for (const Lyrics3Field& f : fields) {
        tag += f.id + (f.size.empty() ? Digits(f.data.size(), 5) : f.size) + f.data;
    }
    if (size.empty()) {
        size = Digits(tag.size(), 6);
    }
    return tag + size + "LYRICS200";
}

inline std::string Lyrics3v1(std::string_view lyrics) {
    return "LYRICSBEGIN" + std::string(lyrics) + "LYRICSEND";
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zelvaro::test
