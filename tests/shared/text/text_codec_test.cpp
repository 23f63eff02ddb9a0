/*
 * Checks the file codec. DecodeFileBytes picks UTF-16 from a byte-order mark, then UTF-8 when the
 * bytes are valid, and otherwise Windows-1252. EncodeForFile writes Windows-1252 only when every
 * character fits and the result would decode back unchanged. The Windows-1252 table, trimming and
 * ASCII case helpers are checked separately.
 */
#include "shared/text/text_codec.h"

#include <gtest/gtest.h>

namespace zelvaro::text {
namespace {

// The cases show that a UTF-8 mark is dropped but still reported, and that a lone UTF-16 surrogate
// yields one replacement mark. An odd last byte in UTF-16 is ignored, overlong UTF-8 is read as
// Windows-1252, the five undefined Windows-1252 codes become code points of the same value, and an
// empty file counts as UTF-8 without a mark.
TEST(TextCodec, DecodesEveryKindOfFile) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        Encoding encoding;
        bool mark;
    };
    // One case a line reads best here.
    // clang-format off
    const Case cases[] = {
        {"utf16 le with mark", std::string("\xFF\xFE" "A\0\xE9\0", 6), "A\xC3\xA9", Encoding::Utf16LE, true},
        {"utf16 be with mark", std::string("\xFE\xFF\0A\0\xE9", 6), "A\xC3\xA9", Encoding::Utf16BE, true},
        {"utf16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80", Encoding::Utf16LE, true},
        {"utf16 lone surrogate", std::string("\xFF\xFE\x3D\xD8" "A\0", 6), "\xEF\xBF\xBD" "A", Encoding::Utf16LE, true},
        {"utf16 odd last byte ignored", std::string("\xFF\xFE" "A\0B", 5), "A", Encoding::Utf16LE, true},
        {"utf8 with mark drops it", "\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xC3\xA9", Encoding::Utf8, true},
        {"valid utf8 without mark", "caf\xC3\xA9", "caf\xC3\xA9", Encoding::Utf8, false},
        {"plain ascii", "[00:01.00]hello", "[00:01.00]hello", Encoding::Utf8, false},
        {"windows-1252", "caf\xE9 \x80 \x93x\x94", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D", Encoding::Windows1252, false},
        {"undefined 1252 codes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", Encoding::Windows1252, false},
        {"overlong utf8 is not utf8", "\xC0\xAF", "\xC3\x80\xC2\xAF", Encoding::Windows1252, false},
        {"empty file", "", "", Encoding::Utf8, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText d = DecodeFileBytes(c.bytes);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.encoding, c.encoding);
        EXPECT_EQ(d.hadByteOrderMark, c.mark);
    }
}

TEST(TextCodec, Windows1252TableRoundTripsEveryByte) {
    // All 256 byte values must map to valid UTF-8 and back to the same byte, undefined codes
    // included, so no two bytes share a code point.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = Windows1252ToUtf8(one);
        ASSERT_TRUE(IsValidUtf8(utf8)) << b;
        const auto back = Utf8ToWindows1252(utf8);
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, one) << b;
    }
    EXPECT_EQ(Windows1252CodePoint(0x80), U'\u20AC');
    EXPECT_EQ(Windows1252CodePoint(0x9F), U'\u0178');
    EXPECT_EQ(Windows1252CodePoint(0x8E), U'\u017D');
    EXPECT_EQ(Windows1252ByteFor(U'\u2019'), 0x92);
    EXPECT_FALSE(Windows1252ByteFor(U'\u0100').has_value());
}

TEST(TextCodec, EncodesWindows1252WhenEverythingFitsElseUtf8) {
    // Every character here fits the code page, so each becomes a single byte.
    EXPECT_EQ(EncodeForFile("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    // One character outside the code page keeps the whole file in UTF-8.
    const std::string mixed = "caf\xC3\xA9 \xD0\x96";
    EXPECT_EQ(EncodeForFile(mixed), mixed);
    // What we write reads back as what we had, also where Windows-1252 bytes would
    // look like UTF-8 ("\xC3\xA9" as two characters) or like a byte-order mark.
    for (const std::string& s :
         {std::string("caf\xC3\xA9"), mixed, std::string("plain"), std::string("\xC3\x83\xC2\xA9"),
          std::string("\xC3\xBF\xC3\xBEx"), std::string("\xC3\xAF\xC2\xBB\xC2\xBFx"),
          std::string("\xEF\xBB\xBFstarts with U+FEFF")}) {
        // For each input, writing and then reading automatically must give the input back,
        // whichever encoding the writer chose.
        EXPECT_EQ(DecodeFileBytes(EncodeForFile(s)).text, s);
    }
    // Written as Windows-1252, this text would become bytes that are themselves valid UTF-8, so
    // the writer keeps it in UTF-8.
    EXPECT_EQ(EncodeForFile("\xC3\x83\xC2\xA9"), "\xC3\x83\xC2\xA9");
}

TEST(TextCodec, TrimsBlanksAndControlCharacters) {
    // Spaces and control bytes below 32, NUL included, are trimmed from both ends; the explicit
    // length keeps the trailing NUL inside the view.
    EXPECT_EQ(Trim(std::string_view("\t\x01 a b \r\n\0", 9)), "a b");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(TrimRight("  x \x1F"), "  x");
    EXPECT_EQ(Trim(" \t "), "");
    // Characters above 32 are kept, including non-breaking space bytes of UTF-8.
    EXPECT_EQ(Trim("\xC2\xA0x"), "\xC2\xA0x");
}

TEST(TextCodec, ComparesNamesWithoutRegardToAsciiCase) {
    EXPECT_TRUE(EqualsIgnoreAsciiCase("Settings", "sETTINGS"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("Settings", "Setting"));
    // Only ASCII letters change; the bytes of multi-byte UTF-8 characters pass through untouched.
    EXPECT_EQ(AsciiLower("LyricsDir\xC3\x89"), "lyricsdir\xC3\x89");
}

}  // namespace
}  // namespace zelvaro::text
