/*
 * Converts between the encodings a text file may use and the UTF-8 held in memory. DecodeFileBytes
 * picks an encoding by its mark first, then by UTF-8 validity, and falls back to Windows-1252. Its
 * two-argument form reinterprets only that Windows-1252 fallback, through the legacy charset
 * setting. EncodeForFile goes the other way and keeps the narrow Windows-1252 form only when both
 * decoders read it back as the same text. NextCodePoint and AppendUtf8 are the UTF-8 reader and
 * writer everything else shares, and kHighTable is the one table both Windows-1252 directions use.
 */
#include "shared/text/text_codec.h"

#include <array>

#include "shared/text/charset.h"
#include "shared/text/legacy_charset.h"

namespace zelvaro::text {
namespace {

// Code points of bytes 0x80..0x9F; the undefined five map to the C1 control of the
// same value.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The code point NextCodePoint returns for a bad sequence; AppendUtf8 also writes it for any value
// that is not a scalar.
constexpr char32_t kReplacement = 0xFFFD;

// substr clamps its length to what is left, so a prefix longer than s compares unequal instead of
// throwing.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Only 0x80..0x9F differ from Latin-1, so every other byte is its own code point. For example,
// 0x80 gives U+20AC and 0xE9 gives U+00E9.
char32_t Windows1252CodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighTable[byte - 0x80];
    }
    return byte;
}

// This reverses Windows1252CodePoint. The ASCII and 0xA0..0xFF ranges map straight through, and
// everything else is looked up in the 32-entry table. U+20AC is found at index 0 and gives byte
// 0x80. U+0081 is at index 1 and gives 0x81. U+0080 is in no entry, so it has no byte.
std::optional<unsigned char> Windows1252ByteFor(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<unsigned char>(cp);
    }
    for (std::size_t i = 0; i < kHighTable.size(); ++i) {
        if (kHighTable[i] == cp) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values past U+10FFFF cannot be encoded, so they are written as U+FFFD rather
    // than as ill-formed bytes.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = kReplacement;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Precondition: pos < s.size(). Any failure advances by a single byte, so a caller's loop always
// makes progress and each bad byte costs one U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms. Bytes 0x80..0xBF are
    // continuation bytes and cannot lead. Leads above 0xF4 would exceed U+10FFFF. All of these
    // fall to the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // A sequence cut off by the end of the input is rejected before any of its continuation bytes
    // are read.
    if (pos + len > s.size()) {
        ++pos;
        return kReplacement;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // This catches overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates (ED A0 80 gives
    // U+D800) and values too large (F4 90 80 80 gives U+110000).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += len;
    return cp;
}

bool IsValidUtf8(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t before = pos;
        const char32_t cp = NextCodePoint(s, pos);
        // A genuine U+FFFD takes three bytes; a replacement for bad input takes one.
        if (cp == kReplacement && pos - before != 3) {
            return false;
        }
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Bytes 0x80 and above take two or three UTF-8 bytes, so the output is usually somewhat longer
    // than the input.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        AppendUtf8(out, Windows1252CodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t before = pos;
        const char32_t cp = NextCodePoint(utf8, pos);
        // Invalid input is refused here rather than being turned into U+FFFD. The real U+FFFD also
        // fails, at the next step, because the code page has no byte for it.
        if (cp == kReplacement && pos - before != 3) {
            return std::nullopt;
        }
        const auto b = Windows1252ByteFor(cp);
        if (!b) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(*b));
    }
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    // Dividing by 2 drops an odd last byte.
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? static_cast<char16_t>((a << 8) | b)
                         : static_cast<char16_t>((b << 8) | a);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        // A high surrogate joins only a low one that follows it. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = U+1F600. A high surrogate in the last unit has no partner, and it
        // becomes U+FFFD below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out,
                           0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : char32_t(u));
    }
    return out;
}

// The checks run in a fixed order: the UTF-16 marks, then the UTF-8 mark, then UTF-8 validity,
// then Windows-1252, which accepts any bytes. Empty input is valid UTF-8 with no mark.
DecodedText DecodeFileBytes(std::string_view bytes) {
    if (StartsWith(bytes, "\xFF\xFE")) {
        return {Utf16ToUtf8(bytes.substr(2), false), Encoding::Utf16LE, true, "UTF-16LE"};
    }
    if (StartsWith(bytes, "\xFE\xFF")) {
        return {Utf16ToUtf8(bytes.substr(2), true), Encoding::Utf16BE, true, "UTF-16BE"};
    }
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        // A marked file that is not valid UTF-8 still says what its writer meant; the
        // bad bytes become U+FFFD rather than being read as another code page.
        std::string_view body = bytes.substr(3);
        if (IsValidUtf8(body)) {
            return {std::string(body), Encoding::Utf8, true, "UTF-8"};
        }
        // Each bad byte becomes one U+FFFD; valid sequences are copied as they are.
        std::string out;
        std::size_t pos = 0;
        while (pos < body.size()) {
            AppendUtf8(out, NextCodePoint(body, pos));
        }
        return {std::move(out), Encoding::Utf8, true, "UTF-8"};
    }
    if (IsValidUtf8(bytes)) {
        return {std::string(bytes), Encoding::Utf8, false, "UTF-8"};
    }
    return {Windows1252ToUtf8(bytes), Encoding::Windows1252, false, "windows-1252"};
}

// Only a result that fell back to Windows-1252 is reconsidered. Marked UTF-16 and UTF-8 input, and
// valid UTF-8, are returned unchanged.
DecodedText DecodeFileBytes(std::string_view bytes, std::string_view legacyCharset) {
    DecodedText decoded = DecodeFileBytes(bytes);
    if (decoded.encoding != Encoding::Windows1252) {
        return decoded;
    }
    if (IsAutoLegacyCharset(legacyCharset)) {
        // Detection must succeed and the strict conversion must accept every byte; otherwise the
        // Windows-1252 reading stands.
        if (const auto charset = DetectLegacyCharset(bytes)) {
            if (auto text = ConvertToUtf8(bytes, *charset, true)) {
                return {std::move(*text), Encoding::Legacy, false, *charset};
            }
        }
        return decoded;
    }
    // Surrounding blanks and control characters are dropped from a user-typed name before it is
    // looked up.
    const std::string_view name = Trim(legacyCharset);
    // Names CharsetFromLabel recognizes are decoded by DecodeCharset, except Windows-1252, which
    // already is the result.
    if (const auto builtIn = CharsetFromLabel(name)) {
        switch (*builtIn) {
            case Charset::Windows1252:
                return decoded;
            case Charset::Utf8:
                return {DecodeCharset(bytes, *builtIn), Encoding::Utf8, false, "UTF-8"};
            case Charset::Utf16LE:
                return {DecodeCharset(bytes, *builtIn), Encoding::Utf16LE, false, "UTF-16LE"};
            case Charset::Utf16BE:
                return {DecodeCharset(bytes, *builtIn), Encoding::Utf16BE, false, "UTF-16BE"};
        }
    }
    // A user-named charset is converted leniently, so its invalid bytes become U+FFFD. Only a name
    // iconv does not know falls back to Windows-1252.
    if (auto text = ConvertToUtf8(bytes, name, false)) {
        return {std::move(*text), Encoding::Legacy, false, std::string(name)};
    }
    return decoded;
}

std::string EncodeForFile(std::string_view utf8, std::string_view legacyCharset) {
    // For example, the text "Ã©" (U+00C3 U+00A9) narrows to C3 A9, which reads back as "é". The
    // check below rejects it, and the text is written as UTF-8.
    if (auto narrow = Utf8ToWindows1252(utf8)) {
        // Some Windows-1252 texts ("\xC3\xA9" as two characters, a start that looks
        // like a byte-order mark, or rare runs of accented letters that pass for
        // another script) would read back otherwise: those stay UTF-8.
        if (DecodeFileBytes(*narrow).text == utf8 &&
            DecodeFileBytes(*narrow, legacyCharset).text == utf8) {
            return std::move(*narrow);
        }
    }
    // A text that itself starts with U+FEFF gets a mark in front, since the reader
    // drops exactly one.
    if (StartsWith(utf8, "\xEF\xBB\xBF")) {
        return "\xEF\xBB\xBF" + std::string(utf8);
    }
    return std::string(utf8);
}

// The result points into s, so the caller's buffer must outlive it. Bytes of 0x80 and above are
// never trimmed, so UTF-8 characters stay whole.
std::string_view TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlankOrControl(s[i])) {
        ++i;
    }
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && IsBlankOrControl(s[n - 1])) {
        --n;
    }
    return s.substr(0, n);
}

std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

// Only A..Z change; bytes of 0x80 and above pass through, so UTF-8 text is not damaged.
std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    // Case folding never changes length, so strings of different sizes can be rejected at once.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace zelvaro::text
