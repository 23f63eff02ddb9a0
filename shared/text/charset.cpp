/*
 * Maps charset labels and Content-Type parameters to the four built-in charsets, recognises
 * byte-order marks, and decodes bytes to UTF-8. DropSplitTail trims a character cut off at the end
 * of a buffer. For UTF-8 it shares the lead-byte rules of Utf8SequenceLength with the decoder.
 * Valid UTF-8 is copied as it is. In invalid UTF-8, each broken sequence becomes one U+FFFD, with
 * its length counted as browsers count it.
 */
#include "shared/text/charset.h"

#include <array>

#include "shared/text/text_codec.h"

namespace zelvaro::text {
namespace {

struct Label {
    std::string_view name;
    Charset charset;
};

// The labels browsers give these charsets.
constexpr std::array<Label, 30> kLabels = {{
    {"utf-8", Charset::Utf8},
    {"utf8", Charset::Utf8},
    {"unicode-1-1-utf-8", Charset::Utf8},
    {"unicode11utf8", Charset::Utf8},
    {"unicode20utf8", Charset::Utf8},
    {"x-unicode20utf8", Charset::Utf8},
    {"windows-1252", Charset::Windows1252},
    {"cp1252", Charset::Windows1252},
    {"x-cp1252", Charset::Windows1252},
    {"iso-8859-1", Charset::Windows1252},
    {"iso8859-1", Charset::Windows1252},
    {"iso88591", Charset::Windows1252},
    {"iso_8859-1", Charset::Windows1252},
    {"iso_8859-1:1987", Charset::Windows1252},
    {"iso-ir-100", Charset::Windows1252},
    {"latin1", Charset::Windows1252},
    {"l1", Charset::Windows1252},
    {"csisolatin1", Charset::Windows1252},
    {"cp819", Charset::Windows1252},
    {"ibm819", Charset::Windows1252},
    {"us-ascii", Charset::Windows1252},
    {"ascii", Charset::Windows1252},
    {"ansi_x3.4-1968", Charset::Windows1252},
    {"utf-16", Charset::Utf16LE},
    {"utf-16le", Charset::Utf16LE},
    {"unicode", Charset::Utf16LE},
    {"ucs-2", Charset::Utf16LE},
    {"csunicode", Charset::Utf16LE},
    {"utf-16be", Charset::Utf16BE},
    {"unicodefffe", Charset::Utf16BE},
}};

// Continuation bytes have the form 10xxxxxx, that is 0x80 to 0xBF.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Uses the strict UTF-8 lead bytes: 0xC0, 0xC1 and 0xF5 to 0xFF never start a character. Those
// bytes, ASCII and continuation bytes all give 0.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// How many bytes one U+FFFD stands for at the start of `bytes`, which do not begin a
// valid character: a lead byte with the continuation bytes that still fit it (a
// character cut short), else the single byte. Browsers count the same way.
std::size_t InvalidSequenceLength(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t need = Utf8SequenceLength(lead);
    // For four leads the first continuation byte has a narrower range, which rules out overlong
    // forms, surrogates and values past U+10FFFF. E0 needs A0..BF, ED needs 80..9F, F0 needs
    // 90..BF and F4 needs 80..8F. So E0 80 gives 1, and the 80 then gets a mark of its own.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0) {
        low = 0xA0;
    } else if (lead == 0xED) {
        high = 0x9F;
    } else if (lead == 0xF0) {
        low = 0x90;
    } else if (lead == 0xF4) {
        high = 0x8F;
    }
    // n counts the lead byte. The loop stops at the first byte out of range or at the end of
    // input, so E2 82 followed by 'A' gives 2.
    std::size_t n = 1;
    while (n < need && n < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[n]);
        if (c < low || c > high) {
            break;
        }
        // After the first continuation byte, the full 80..BF range applies.
        low = 0x80;
        high = 0xBF;
        ++n;
    }
    return n;
}

}  // namespace

// The label is trimmed and lower-cased before an exact lookup, so " UTF-8 " finds Utf8 while "utf
// 8" finds nothing.
std::optional<Charset> CharsetFromLabel(std::string_view label) {
    const std::string name = AsciiLower(Trim(label));
    for (const Label& l : kLabels) {
        if (l.name == name) {
            return l.charset;
        }
    }
    return std::nullopt;
}

// Parameters are read one by one between semicolons, so the media type before the first semicolon
// is never taken for a parameter. The first parameter named charset, in any letter case, wins even
// when its value is empty. For example, "text/html; Charset = 'cp1252'" gives cp1252.
std::string_view CharsetParameter(std::string_view contentType) {
    std::size_t semicolon = contentType.find(';');
    while (semicolon != std::string_view::npos) {
        std::string_view rest = contentType.substr(semicolon + 1);
        const std::size_t next = rest.find(';');
        std::string_view param = Trim(rest.substr(0, next));
        // semicolon moves to the next separator in the whole string, or to npos after the last
        // parameter. It must be set before the continue below, or the loop would read the same
        // parameter forever.
        semicolon = next == std::string_view::npos ? next : semicolon + 1 + next;
        const std::size_t eq = param.find('=');
        if (eq == std::string_view::npos ||
            !EqualsIgnoreAsciiCase(TrimRight(param.substr(0, eq)), "charset")) {
            continue;
        }
        std::string_view value = Trim(param.substr(eq + 1));
        // Quotes are removed only when both ends carry the same mark, so a lone quote stays in the
        // value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

std::optional<ByteOrderMark> SniffByteOrderMark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return ByteOrderMark{Charset::Utf8, 3};
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return ByteOrderMark{Charset::Utf16LE, 2};
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return ByteOrderMark{Charset::Utf16BE, 2};
    }
    return std::nullopt;
}

std::string_view DropSplitTail(std::string_view bytes, Charset charset) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    switch (charset) {
        case Charset::Windows1252:
            return bytes;
        case Charset::Utf8: {
            // Back over at most three continuation bytes to the lead that owns them.
            std::size_t lead = bytes.size();
            while (lead > 0 && bytes.size() - lead < 3 && IsContinuation(at(lead - 1))) {
                --lead;
            }
            // Empty input, or one to three bytes that are all continuation bytes, has no lead byte
            // to judge and is kept whole.
            if (lead == 0) {
                return bytes;
            }
            // lead now indexes the byte before the trailing continuations. If that byte is ASCII
            // or a fourth continuation, need is 0 and everything is kept. Example: "a" E2 82 finds
            // E2 needing 3 bytes with only 2 present, so "a" comes back; "a" E2 82 AC is complete
            // and is kept.
            --lead;
            const std::size_t need = Utf8SequenceLength(at(lead));
            if (need > bytes.size() - lead) {
                return bytes.substr(0, lead);
            }
            return bytes;
        }
        case Charset::Utf16LE:
        case Charset::Utf16BE: {
            // An odd last byte is always cut. If the last whole unit then has a high byte of
            // D8..DB, it is a high surrogate still missing its partner and is cut too: in
            // little-endian, a trailing 3D D8 is removed.
            std::string_view even = bytes.substr(0, bytes.size() & ~std::size_t{1});
            if (even.size() >= 2) {
                const std::size_t i = even.size() - 2;
                const unsigned char high = charset == Charset::Utf16LE ? at(i + 1) : at(i);
                if (high >= 0xD8 && high <= 0xDB) {
                    even.remove_suffix(2);  // the first half of a surrogate pair
                }
            }
            return even;
        }
    }
    return bytes;
}

std::string DecodeCharset(std::string_view bytes, Charset charset) {
    switch (charset) {
        case Charset::Utf8: {
            // Valid input is copied whole, without the loop below.
            if (IsValidUtf8(bytes)) {
                return std::string(bytes);
            }
            std::string out;
            out.reserve(bytes.size() + 16);
            std::size_t pos = 0;
            while (pos < bytes.size()) {
                const std::size_t before = pos;
                const char32_t cp = NextCodePoint(bytes, pos);
                // A U+FFFD that took a single byte marks a decoding failure; a real U+FFFD in the
                // input spans three bytes and is copied through. The failure is then widened: for
                // F0 9F 98 followed by 'x', InvalidSequenceLength gives 3, so one mark covers all
                // three bytes.
                if (cp == 0xFFFD && pos - before == 1) {
                    pos = before + InvalidSequenceLength(bytes.substr(before));
                }
                AppendUtf8(out, cp);
            }
            return out;
        }
        case Charset::Windows1252:
            return Windows1252ToUtf8(bytes);
        case Charset::Utf16LE:
            return Utf16ToUtf8(bytes, false);
        case Charset::Utf16BE:
            return Utf16ToUtf8(bytes, true);
    }
    // Reached only for a value outside the four enumerators, which is then read as Windows-1252.
    return Windows1252ToUtf8(bytes);
}

}  // namespace zelvaro::text
