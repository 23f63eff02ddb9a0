/*
 * Tests the step from a downloaded body to page text: line-end normalization, lyric cleaning, and
 * PageTextFromBody's choice of charset, its byte limit and its use of a plugged-in
 * text::CharsetDecoder for labels it does not know. Each test runs a table of cases and streams
 * the input or the case name into failure messages. UpperDecoder records every call it gets, so a
 * case can state both the text and what reached the decoder.
 */
#include "agent/core/pagetext/page_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

using namespace std::string_literals;

// CR LF, lone LF, lone CR and LF CR each count as one break and become CR LF, and so does an at
// sign. The three-character cases fix how pairs are taken: LF CR CR LF is read as LF CR then CR
// LF, which gives two breaks, not three.
TEST(NormalizeLineEnds, GivesCrLfForEveryKindOfLineEndAndEveryAtSign) {
    struct Case {
        std::string in;
        std::string want;
    };
    const Case cases[] = {
        {"a\r\nb\nc\rd\n\re", "a\r\nb\r\nc\r\nd\r\ne"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},  // two breaks stay two
        {"a\n\nb", "a\r\n\r\nb"},
        {"\n\r\n", "\r\n\r\n"},    // LF, then CR LF
        {"\r\n\r", "\r\n\r\n"},    // CR LF, then CR
        {"\n\r\r\n", "\r\n\r\n"},  // LF CR, then CR LF
        {"mail me@home", "mail me\r\nhome"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeLineEnds(c.in), c.want) << c.in;
    }
}

// References are decoded first, so an escaped br still breaks the line and a non-breaking space is
// trimmed like a blank. A br in all lower or all upper case, with optional blanks and slash, gives
// one break, and no extra one when a line end follows it. A mixed-case Br is just a tag and
// vanishes. Any '<' opens a tag that runs to the next '>', across lines too: '1 < 2 <b>x</b>'
// keeps '1 x'. Every output line, blank ones included, ends in CR LF.
TEST(CleanLyricText, GivesTrimmedLinesWithBreaksFromThePageAndFromBrTags) {
    struct Case {
        const char* name;
        std::string in;
        std::string want;
    };
    const Case cases[] = {
        {"br at a line end gives one break", "one<br>\r\ntwo", "one\r\ntwo\r\n"},
        {"br with blanks then the break", "one<br />  \r\ntwo", "one\r\ntwo\r\n"},
        {"upper-case br with a slash", "one<BR/>two", "one\r\ntwo\r\n"},
        {"mixed-case br is only a tag", "one<Br>two", "onetwo\r\n"},
        {"br before a blank line", "one<br>\r\n\r\ntwo", "one\r\n\r\ntwo\r\n"},
        {"two br in a row", "a<br><br>b", "a\r\n\r\nb\r\n"},
        {"br alone on a line", "a\r\n<br>\r\nb", "a\r\n\r\nb\r\n"},
        {"unescaped < swallows up to the tag end", "1 < 2 <b>x</b>", "1 x\r\n"},
        {"a tag across a line break", "a<span\r\nclass=x>b", "ab\r\n"},
        {"lines trimmed, blank lines kept", "  one \t\r\n\r\n\x01two  \n", "one\r\n\r\ntwo\r\n"},
        {"any line end splits", "a\rb\nc\n\rd", "a\r\nb\r\nc\r\n\r\nd\r\n"},
        {"references decoded first", "&amp;eacute;t&eacute; &lt;3", "\xC3\xA9t\xC3\xA9 <3\r\n"},
        {"an escaped br is still a br", "a&lt;br&gt;b", "a\r\nb\r\n"},
        {"nbsp is trimmed as a blank", "&nbsp;la&nbsp;", "la\r\n"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanLyricText(c.in), c.want) << c.name;
    }
}

// The charset comes from a byte-order mark, then from a known Content-Type label, then from a meta
// charset or http-equiv tag outside comments, and otherwise Windows-1252 is used. ISO-8859-1 and
// us-ascii are also read as Windows-1252, and a meta tag naming UTF-16 means UTF-8. UTF-16 without
// a mark is little-endian. The text stops at the first NUL, line ends and at signs become CR LF,
// references are decoded, and each bad or cut-off UTF-8 sequence becomes one replacement
// character.
TEST(PageTextFromBody, DecodesTheDeclaredCharset) {
    struct Case {
        const char* name;
        std::string contentType;
        std::string body;
        std::string want;
    };
    const Case cases[] = {
        {"header utf-8", "text/html; charset=utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"nothing declared", "text/html", "caf\xE9 \x93x\x94",
         "caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"no header", "", "\xE9", "\xC3\xA9"},
        {"latin-1 read as windows-1252", "text/html; charset=ISO-8859-1", "\x80\xE9",
         "\xE2\x82\xAC\xC3\xA9"},
        {"quoted label", "text/html; charset=\"UTF-8\"", "\xC3\xA9", "\xC3\xA9"},
        {"us-ascii", "text/html;Charset = us-ascii ", "\xE9", "\xC3\xA9"},
        {"meta charset", "text/html", "<meta charset=\"utf-8\">\xC3\xA9",
         "<meta charset=\"utf-8\">\xC3\xA9"},
        {"meta http-equiv", "",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\xC3\xA9",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\xC3\xA9"},
        {"header wins over meta", "text/html; charset=windows-1252", "<meta charset=utf-8>\xC3\xA9",
         "<meta charset=utf-8>\xC3\x83\xC2\xA9"},
        {"unknown header label, meta decides", "text/html; charset=x-klingon",
         "<meta charset=utf-8>\xC3\xA9", "<meta charset=utf-8>\xC3\xA9"},
        {"unknown everywhere", "text/html; charset=x-klingon", "<meta charset=x-vulcan>\xE9",
         "<meta charset=x-vulcan>\xC3\xA9"},
        {"commented-out meta", "", "<!--<meta charset=utf-8>-->\xC3\xA9",
         "<!--<meta charset=utf-8>-->\xC3\x83\xC2\xA9"},
        {"meta claiming utf-16 means utf-8", "", "<meta charset=utf-16>\xC3\xA9",
         "<meta charset=utf-16>\xC3\xA9"},
        {"utf-8 mark wins over the header", "text/html; charset=windows-1252",
         "\xEF\xBB\xBF\xC3\xA9", "\xC3\xA9"},
        {"utf-16 mark", "",
         "\xFF\xFE"
         "a\0\xE9\0"s,
         "a\xC3\xA9"},
        {"utf-16 without a mark is little-endian", "text/html; charset=utf-16", "a\0\n\0b\0"s,
         "a\r\nb"},
        {"utf-16be", "text/html; charset=UTF-16BE", "\0a\0&\0a\0m\0p\0;"s, "a&"},
        {"text ends at the first NUL", "", "ab\0cd"s, "ab"},
        {"a NUL character in utf-16", "text/html; charset=utf-16le", "a\0\0\0b\0"s, "a"},
        {"line ends, then references", "", "one\ntwo&amp;lt;@x", "one\r\ntwo<\r\nx"},
        {"invalid utf-8", "text/html; charset=utf-8",
         "a\xFF"
         "b\xE2\x82",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageTextFromBody(c.body, c.contentType), c.want) << c.name;
    }
}

// Only the first kPageByteLimit bytes are decoded. A character split by the cut is dropped, and no
// replacement mark is left in its place. In the UTF-16 case the surrogate pair starts at byte
// kPageByteLimit - 3, which the assert on the total size confirms. The cut therefore keeps the
// high half and one byte of the low half, the whole pair goes, and only the 'a's remain.
TEST(PageTextFromBody, KeepsOnlyTheFirstBytesAndDropsACharacterSplitByTheCut) {
    const std::string a(kPageByteLimit, 'a');
    EXPECT_EQ(PageTextFromBody(a + "bcd", ""), a);
    EXPECT_EQ(PageTextFromBody(a, ""), a);

    // "é" straddles the limit: it goes, the cut leaves no replacement mark.
    const std::string before(kPageByteLimit - 1, 'a');
    // The two-byte character starts at the last byte kept, so its second byte falls past the cut.
    EXPECT_EQ(PageTextFromBody(before + "\xC3\xA9 tail", "text/html; charset=utf-8"), before);
    // A three-byte character cut after two bytes.
    const std::string shorter(kPageByteLimit - 2, 'a');
    EXPECT_EQ(PageTextFromBody(shorter + "\xE2\x82\xAC", "text/html; charset=utf-8"), shorter);

    // UTF-16: the cut falls inside a surrogate pair, after one byte of its second half.
    std::string utf16 = "\xFF\xFE";
    std::string want;
    while (utf16.size() < kPageByteLimit - 3) {
        utf16 += "a\0"s;
        want += 'a';
    }
    utf16 +=
        "\x3D\xD8\x00\xDE"
        "b\0"s;
    ASSERT_EQ(utf16.size(), kPageByteLimit + 3);
    EXPECT_EQ(PageTextFromBody(utf16, ""), want);
}

// Stands for converters the core does not have: it reads the charset "x-upper", whose
// every byte is the upper-case ASCII letter, and says how it was called.
class UpperDecoder final : public text::CharsetDecoder {
public:
    // Claims 'x-upper' and 'utf-32' in any ASCII case. Claiming 'utf-32' shows that a meta tag
    // naming a wide charset is read as UTF-8 without calling the decoder, even though the decoder
    // knows the label.
    bool Knows(std::string_view label) const override {
        return text::EqualsIgnoreAsciiCase(label, "x-upper") ||
               text::EqualsIgnoreAsciiCase(label, "utf-32");
    }
    // Logs the label exactly as written in the header or meta tag, together with the number of
    // bytes received. The byte count shows that the body arrives already cut to kPageByteLimit.
    std::string Decode(std::string_view label, std::string_view bytes) const override {
        calls.push_back(std::string(label) + " " + std::to_string(bytes.size()));
        std::string out(bytes);
        for (char& c : out) {
            // std::toupper needs a value representable as unsigned char, so bytes above 0x7F are
            // cast first.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return out;
    }
    mutable std::vector<std::string> calls;
};

// A label that the built-in decoders lack goes to the plugged-in decoder, which gets the whole
// body. In the meta case the tag itself is upper-cased too, and 23 is the body's length. Built-in
// labels never reach the decoder, a header label still beats a meta one, and a label that neither
// side knows falls back to Windows-1252.
TEST(PageTextFromBody, CharsetsBeyondTheBuiltInOnesGoToThePluggedInDecoder) {
    struct Case {
        const char* name;
        std::string contentType;
        std::string body;
        std::string want;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"header label", "text/html; charset=X-Upper", "abc", "ABC", {"X-Upper 3"}},
        {"meta label",
         "text/html",
         "<meta charset=x-upper>b",
         "<META CHARSET=X-UPPER>B",
         {"x-upper 23"}},
        {"built-in labels stay built in", "text/html; charset=iso-8859-1", "\xE9", "\xC3\xA9", {}},
        {"header wins over meta",
         "text/html; charset=utf-8",
         "<meta charset=x-upper>b",
         "<meta charset=x-upper>b",
         {}},
        {"a wide charset named in a meta tag means utf-8",
         "",
         "<meta charset=utf-32>\xC3\xA9",
         "<meta charset=utf-32>\xC3\xA9",
         {}},
        {"unknown to both", "text/html; charset=x-vulcan", "\xE9", "\xC3\xA9", {}},
        {"cut at the page limit",
         "text/html; charset=x-upper",
         std::string(kPageByteLimit + 5, 'a'),
         std::string(kPageByteLimit, 'A'),
         {"x-upper " + std::to_string(kPageByteLimit)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh decoder per case, so its call log starts empty.
        const UpperDecoder upper;
        EXPECT_EQ(PageTextFromBody(c.body, c.contentType, &upper), c.want);
        EXPECT_EQ(upper.calls, c.calls);
    }
    // Without a decoder such a page reads as Windows-1252, as before.
    EXPECT_EQ(PageTextFromBody("ab\xE9", "text/html; charset=x-upper"), "ab\xC3\xA9");
}

}  // namespace
}  // namespace zelvaro
