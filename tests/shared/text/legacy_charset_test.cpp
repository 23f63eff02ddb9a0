/*
 * Checks that files saved in legacy code pages are detected and read back as UTF-8, and that Latin
 * text the program writes survives a round trip. It also checks that a forced charset setting
 * overrides detection only for files that are not Unicode, and that strict and lenient conversion
 * differ as expected. Encode builds the inputs with glibc iconv. DetectLegacyCharset names the
 * charset, DecodeFileBytes with the setting "auto" uses that name, and EncodeForFile produces what
 * the program writes.
 */
#include "shared/text/legacy_charset.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "shared/text/text_codec.h"

namespace zelvaro::text {
namespace {

// The bytes a legacy editor would have saved: UTF-8 converted to `charset` by glibc.
std::string Encode(const std::string& utf8, const char* charset) {
    // iconv_open takes the target charset first and the source second, so this converts from UTF-8
    // to charset.
    const iconv_t cd = ::iconv_open(charset, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
    // Gives room for four output bytes per input byte, so a single iconv call is expected to
    // convert all of the input.
    std::string out(utf8.size() * 4, '\0');
    // iconv's interface takes a non-const char** for its input, which only moves forward as bytes
    // are read.
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    EXPECT_NE(::iconv(cd, &in, &inLeft, &to, &toLeft), static_cast<std::size_t>(-1)) << charset;
    ::iconv_close(cd);
    // toLeft is the unused tail of the buffer, so shrinking by it keeps exactly the converted
    // bytes.
    out.resize(out.size() - toLeft);
    return out;
}

const std::string kChinese =
    "[00:01.00]\xE6\x88\x91\xE4\xBB\xAC\xE4\xB8\x80\xE8\xB5\xB7\xE8\xB5\xB0\xE8\xBF\x87\xE7\x9A"
    "\x84\xE6\x97\xA5\xE5\xAD\x90\r\n[00:05.00]\xE6\xB0\xB8\xE8\xBF\x9C\xE4\xB8\x8D\xE4\xBC\x9A"
    "\xE5\xBF\x98\xE8\xAE\xB0\r\n";  // 我们一起走过的日子 / 永远不会忘记
const std::string kJapanese =
    "[00:01.00]\xE5\x90\x9B\xE3\x81\xAE\xE5\x90\x8D\xE3\x81\xAF\r\n[00:05.00]\xE5\xA4\x9C\xE7"
    "\xA9\xBA\xE3\x81\xAB\xE8\xBC\x9D\xE3\x81\x8F\xE6\x98\x9F\xE3\x81\xAE\xE3\x82\x88\xE3\x81"
    "\x86\xE3\x81\xAB\r\n";  // 君の名は / 夜空に輝く星のように
const std::string kRussian =
    "[00:01.00]\xD0\xAF \xD0\xBF\xD0\xBE\xD0\xBC\xD0\xBD\xD1\x8E \xD1\x87\xD1\x83\xD0\xB4\xD0"
    "\xBD\xD0\xBE\xD0\xB5 \xD0\xBC\xD0\xB3\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C\xD0"
    "\xB5\r\n";  // Я помню чудное мгновенье
const std::string kGreek =
    "[00:01.00]\xCE\x97 \xCE\xB1\xCE\xB3\xCE\xAC\xCF\x80\xCE\xB7 \xCE\xBC\xCE\xBF\xCF\x85 \xCE"
    "\xB5\xCE\xAF\xCE\xBD\xCE\xB1\xCE\xB9 \xCE\xB5\xCE\xB4\xCF\x8E\r\n";  // Η αγάπη μου είναι εδώ

TEST(LegacyCharset, ReadsNonLatinCodePagesItIsConfidentOf) {
    struct Case {
        const char* name;
        std::string text;
        const char* savedAs;
        const char* readAs;
    };
    // savedAs is what iconv writes and readAs is what detection must report: GBK text is named
    // GB18030, and Shift_JIS text is read as CP932.
    const Case cases[] = {
        {"chinese in gbk", kChinese, "GBK", "GB18030"},
        {"japanese in shift-jis", kJapanese, "SHIFT_JIS", "CP932"},
        // As Windows writes it, 0x5C is a backslash, where Shift_JIS has a yen sign.
        {"japanese with a backslash", "\\" + kJapanese, "CP932", "CP932"},
        {"russian in windows-1251", kRussian, "WINDOWS-1251", "WINDOWS-1251"},
        {"russian in koi8-r", kRussian, "KOI8-R", "KOI8-R"},
        {"greek in iso-8859-7", kGreek, "ISO-8859-7", "ISO-8859-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Encode(c.text, c.savedAs);
        // Makes sure the encoded bytes cannot pass as UTF-8, which would bypass legacy detection.
        ASSERT_FALSE(IsValidUtf8(bytes));
        EXPECT_EQ(DetectLegacyCharset(bytes), c.readAs);
        // Detection and decoding must agree: the decoder reports Encoding::Legacy with the same
        // charset name that the detector gave.
        const DecodedText decoded = DecodeFileBytes(bytes, "auto");
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.encoding, Encoding::Legacy);
        EXPECT_EQ(decoded.charset, c.readAs);
    }
}

TEST(LegacyCharset, LatinTextStaysWindows1252AndEveryWrittenFileReadsBack) {
    // Texts that fit Windows-1252, as the program writes them; the last ones are short
    // runs of accented letters that the detector takes for Greek or Hebrew.
    const std::string texts[] = {
        "[00:01.00]\xC3\x87"
        "a va, \xC3\xA7"
        "a ira\r\n[00:02.00]\xC3\x80 la fran\xC3\xA7"
        "aise",
        "[00:01.00]\xC3\x9C"
        "ber den Wolken mu\xC3\x9F die Freiheit wohl grenzenlos sein",
        "[00:01.00]Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e \xC3\xA0 la M\xC3\xA8re\r\n[00:02.00]"
        "S\xC3\xA3o Paulo, cora\xC3\xA7\xC3\xA3o, n\xC3\xA3o",
        "\xC3\x9E"
        "etta er \xC3\xADslenska: \xC3\xB0 \xC3\xBE \xC3\xA6 \xC3\xB6",
        "\xE2\x82\xAC"
        "5 \xE2\x80\x93 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\xA6",
        "\xC3\xB1\xC3\xB1\xC3\xB1 \xC3\xA9\xC3\xA9\xC3\xA9",
        "\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
        "\xC3\xB1\xC3\xB1\xC3\xB1 \xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xB1\xC3\xB1\xC3\xB1 \xC3\xA9\xC3"
        "\xA9\xC3\xA9 \xC3\xB1\xC3\xB1\xC3\xB1 \xC3\xA9\xC3\xA9\xC3\xA9",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // EncodeForFile may write either Windows-1252 or UTF-8, and the automatic reader must
        // recover the same text in both cases.
        EXPECT_EQ(DecodeFileBytes(EncodeForFile(text), "auto").text, text);
    }
    // A short ambiguous file is read as Windows-1252 although the detector names Greek.
    const std::string shortFile = "\xF1\xF1\xF1 \xE9\xE9\xE9";
    // The detector gives no charset for these six bytes, so reading falls back to Windows-1252;
    // these are also the exact bytes the writer produces for texts[5].
    EXPECT_EQ(DetectLegacyCharset(shortFile), std::nullopt);
    EXPECT_EQ(DecodeFileBytes(shortFile, "auto").encoding, Encoding::Windows1252);
    EXPECT_EQ(EncodeForFile(texts[5]), shortFile);
    // Longer, it would pass for Greek: the writer keeps such a text in UTF-8.
    EXPECT_EQ(EncodeForFile(texts[7]), texts[7]);
}

TEST(LegacyCharset, ForcedCharsetReadsEveryLegacyFile) {
    const std::string cyrillic = Encode(kRussian, "WINDOWS-1251");
    struct Case {
        const char* name;
        std::string bytes;
        const char* setting;
        std::string text;
        const char* charset;
    };
    // The reported charset keeps the setting's spelling once the blanks are trimmed. The
    // exceptions are names that mean Windows-1252 and unknown names, which report "windows-1252".
    // Valid UTF-8 and UTF-16 with a byte-order mark ignore the setting. For the cp1252 case the
    // expected text is whatever the one-argument DecodeFileBytes returns.
    const Case cases[] = {
        {"named charset", cyrillic, "windows-1251", kRussian, "windows-1251"},
        {"blanks and case", cyrillic, " Windows-1251 ", kRussian, "Windows-1251"},
        {"forced latin", "caf\xE9", "ISO-8859-1", "caf\xC3\xA9", "windows-1252"},
        {"forced windows-1252 over a detected charset", cyrillic, "cp1252",
         DecodeFileBytes(cyrillic).text, "windows-1252"},
        {"too short to detect, forced", "\xCF\xF0\xE8\xE2\xE5\xF2", "WINDOWS-1251",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "WINDOWS-1251"},
        {"invalid bytes become marks", "\x81\x30\xFF", "GBK",
         "\xEF\xBF\xBD"
         "0\xEF\xBF\xBD",
         "GBK"},
        {"unknown name reads windows-1252", "caf\xE9", "no-such-charset", "caf\xC3\xA9",
         "windows-1252"},
        {"utf-8 is never overridden", "\xD0\xAF", "windows-1251", "\xD0\xAF", "UTF-8"},
        {"utf-16 with a mark is never overridden",
         std::string("\xFF\xFE"
                     "A\0",
                     4),
         "KOI8-R", "A", "UTF-16LE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = DecodeFileBytes(c.bytes, c.setting);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.charset, c.charset);
    }
    // An empty setting and "auto" in any letter case mean detection; a charset name does not.
    EXPECT_TRUE(IsAutoLegacyCharset("AUTO"));
    EXPECT_TRUE(IsAutoLegacyCharset(""));
    EXPECT_FALSE(IsAutoLegacyCharset("GBK"));
}

TEST(LegacyCharset, ConvertsStrictlyOrWithMarks) {
    // In strict mode an incomplete trailing sequence fails the whole conversion. In lenient mode
    // the converted part is kept and one replacement mark follows it. An unknown charset fails in
    // both modes.
    EXPECT_EQ(ConvertToUtf8("\xC4\xE3\xBA\xC3", "GBK", true), "\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_EQ(ConvertToUtf8("\xC4\xE3\xBA", "GBK", true), std::nullopt);
    EXPECT_EQ(ConvertToUtf8("\xC4\xE3\xBA", "GBK", false), "\xE4\xBD\xA0\xEF\xBF\xBD");
    EXPECT_EQ(ConvertToUtf8("abc", "no-such-charset", false), std::nullopt);
    // Longer than one conversion buffer.
    const std::string big(10'000, '\xE9');
    // 10,000 input bytes become 20,000 output bytes, so output from every buffer must be kept, in
    // order.
    const auto converted = ConvertToUtf8(big, "WINDOWS-1251", true);
    ASSERT_TRUE(converted.has_value());
    std::string expected;
    for (int i = 0; i < 10'000; ++i) {
        expected += "\xD0\xB9";  // й
    }
    EXPECT_EQ(*converted, expected);
}

}  // namespace
}  // namespace zelvaro::text
