#pragma once
// Text as Zelvaro stores it: UTF-8 inside every program, files read in whatever
// encoding a user's tools wrote them, files written so that nothing is ever lost.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvaro::text {

// Legacy: a charset named by the detector or the user, converted by iconv.
enum class Encoding { Utf16LE, Utf16BE, Utf8, Windows1252, Legacy };

struct DecodedText {
    std::string text;  // UTF-8, byte-order mark removed
    Encoding encoding = Encoding::Utf8;
    bool hadByteOrderMark = false;
    // The charset the bytes were read in, for reports: "UTF-16LE", "UTF-16BE",
    // "UTF-8", "windows-1252", or the legacy charset's name.
    std::string charset = "UTF-8";
};

// Reads a text file's bytes: a UTF-16 LE/BE mark means UTF-16, a UTF-8 mark or
// bytes that are valid UTF-8 mean UTF-8, anything else is Windows-1252.
[[nodiscard]] DecodedText DecodeFileBytes(std::string_view bytes);

// The same, with bytes that are neither UTF-16 with a mark nor UTF-8 read as
// `legacyCharset` says: "auto" (or empty) reads them in the non-Latin charset they are
// confidently in (DetectLegacyCharset), else as Windows-1252; any other value is a
// charset name (as iconv or a browser knows it) that such files are read in, with
// invalid bytes replaced. A name nothing knows reads as Windows-1252.
[[nodiscard]] DecodedText DecodeFileBytes(std::string_view bytes, std::string_view legacyCharset);

// Bytes to write for a UTF-8 text: Windows-1252 when every character fits that code
// page, else the UTF-8 itself without a mark. DecodeFileBytes, with or without the
// legacy charset given here, gives back exactly the text: Windows-1252 bytes that
// would read as UTF-8, as a mark or as another charset mean UTF-8 instead, and a text
// starting with U+FEFF is written with a mark before it.
[[nodiscard]] std::string EncodeForFile(std::string_view utf8,
                                        std::string_view legacyCharset = "auto");

[[nodiscard]] bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes to UTF-8. The five codes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same number, as
// Windows itself maps them, so they survive a round trip.
[[nodiscard]] std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; nothing when some character has no byte in the code page.
// Invalid UTF-8 sequences count as not representable.
[[nodiscard]] std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

// The Windows-1252 byte for a code point, if the code page has one.
[[nodiscard]] std::optional<unsigned char> Windows1252ByteFor(char32_t codePoint);
// The code point a Windows-1252 byte stands for.
[[nodiscard]] char32_t Windows1252CodePoint(unsigned char byte);

// UTF-16 code units (as bytes in the given order) to UTF-8. Unpaired surrogates become
// U+FFFD; an odd last byte is ignored.
[[nodiscard]] std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// Appends the UTF-8 form of a code point (U+FFFD for values that are not scalars).
void AppendUtf8(std::string& out, char32_t codePoint);

// Decodes one UTF-8 character at `pos`; returns the code point and advances `pos`.
// Invalid bytes yield U+FFFD and advance by one.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);

// "Blanks and control characters": the characters with codes 0..32.
constexpr bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
[[nodiscard]] std::string_view Trim(std::string_view s);
[[nodiscard]] std::string_view TrimLeft(std::string_view s);
[[nodiscard]] std::string_view TrimRight(std::string_view s);

// ASCII-only case folding, as used for names compared without regard to case.
[[nodiscard]] std::string AsciiLower(std::string_view s);
[[nodiscard]] bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace zelvaro::text
