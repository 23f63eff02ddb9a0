#include "plugin/core/lookup/file_name_case.h"

#include <cstdint>

#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

char32_t FoldCodePoint(char32_t c) {
    if (c >= U'A' && c <= U'Z') {
        return c + 32;
    }
    if (c < 0xC0) {
        return c;
    }
    if (c <= 0xDE) {  // À..Þ except ×
        return c == 0xD7 ? c : c + 32;
    }
    if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: upper and lower case in pairs
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
            return c;  // dotted/dotless i, kra, ŉ, long s have no simple pair here
        }
        if (c == 0x178) {
            return 0xFF;  // Ÿ -> ÿ
        }
        const bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool isOdd = (c & 1) != 0;
        return isOdd == oddIsUpper ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {  // Greek capitals
        return c + 32;
    }
    switch (c) {
        case 0x386:
            return 0x3AC;
        case 0x388:
        case 0x389:
        case 0x38A:
            return c + 37;
        case 0x38C:
            return 0x3CC;
        case 0x38E:
        case 0x38F:
            return c + 63;
        default:
            break;
    }
    if (c >= 0x410 && c <= 0x42F) {  // Cyrillic capitals
        return c + 32;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 80;
    }
    return c;
}

// A byte that is not part of valid UTF-8, kept apart from every code point.
constexpr char32_t kRawByte = 0x80000000;

// The next unit of a name: a folded code point, or kRawByte | byte.
char32_t NextFoldedUnit(std::string_view name, std::size_t& pos) {
    const auto byte = static_cast<unsigned char>(name[pos]);
    if (byte < 0x80) {  // the common case, without decoding
        ++pos;
        return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte;
    }
    const std::size_t start = pos;
    const char32_t c = text::NextCodePoint(name, pos);
    if (c == 0xFFFD && pos - start == 1) {
        return kRawByte | byte;
    }
    return FoldCodePoint(c);
}

}  // namespace

std::string FoldFileNameCase(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        const char32_t unit = NextFoldedUnit(name, pos);
        if (unit & kRawByte) {
            out += static_cast<char>(unit & 0xFF);
        } else if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            text::AppendUtf8(out, unit);
        }
    }
    return out;
}

std::size_t FoldedNameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the units
    std::size_t pos = 0;
    while (pos < name.size()) {
        hash = (hash ^ NextFoldedUnit(name, pos)) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool FoldedNamesEqual(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (NextFoldedUnit(a, i) != NextFoldedUnit(b, j)) {
            return false;
        }
    }
    return i == a.size() && j == b.size();
}

}  // namespace zelvaro
