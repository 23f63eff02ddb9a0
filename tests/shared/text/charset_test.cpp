/*
 * Tests the charset helpers: mapping a charset label to one of a few known charsets, pulling the
 * charset parameter out of a Content-Type value, trimming a multi-byte character cut off at the
 * end of a buffer, and decoding with replacement marks. Each helper is checked on its own input.
 */
#include "shared/text/charset.h"

#include <gtest/gtest.h>

namespace zelvaro::text {
namespace {

using namespace std::string_literals;

// Surrounding blanks are ignored; latin1, ISO-8859-1 and us-ascii all give Windows-1252, a bare
// utf-16 means little-endian, and an unsupported or empty label gives nullopt rather than a
// default.
TEST(Charset, ReadsLabelsAsBrowsersDo) {
    EXPECT_EQ(CharsetFromLabel(" UTF-8 "), Charset::Utf8);
    EXPECT_EQ(CharsetFromLabel("utf8"), Charset::Utf8);
    EXPECT_EQ(CharsetFromLabel("Windows-1252"), Charset::Windows1252);
    EXPECT_EQ(CharsetFromLabel("latin1"), Charset::Windows1252);
    EXPECT_EQ(CharsetFromLabel("ISO-8859-1"), Charset::Windows1252);
    EXPECT_EQ(CharsetFromLabel("us-ascii"), Charset::Windows1252);
    EXPECT_EQ(CharsetFromLabel("utf-16"), Charset::Utf16LE);
    EXPECT_EQ(CharsetFromLabel("UTF-16BE"), Charset::Utf16BE);
    EXPECT_EQ(CharsetFromLabel("koi8-r"), std::nullopt);
    EXPECT_EQ(CharsetFromLabel(""), std::nullopt);
}

// The parameter name is matched without regard to case and only as a whole name, so xcharset is
// not found. Blanks around "=" and single or double quotes are removed, and a following ";" ends
// the value; when there is no such parameter the result is empty.
TEST(Charset, FindsTheCharsetParameterOfAContentType) {
    EXPECT_EQ(CharsetParameter("text/html; charset=UTF-8"), "UTF-8");
    EXPECT_EQ(CharsetParameter("text/html;charset=\"latin1\";q=1"), "latin1");
    EXPECT_EQ(CharsetParameter("text/html; format=flowed; CHARSET = 'utf-8' "), "utf-8");
    EXPECT_EQ(CharsetParameter("text/html; xcharset=utf-8"), "");
    EXPECT_EQ(CharsetParameter("text/html"), "");
    EXPECT_EQ(CharsetParameter(""), "");
}

// Only an incomplete sequence at the very end is dropped. Stray continuation bytes stay,
// Windows-1252 input never loses a byte, and in UTF-16 a trailing high surrogate or a lone odd
// byte is removed.
TEST(Charset, DropsOnlyACharacterCutShortAtTheEnd) {
    EXPECT_EQ(DropSplitTail("ab\xC3", Charset::Utf8), "ab");
    EXPECT_EQ(DropSplitTail("ab\xF0\x9F\x98", Charset::Utf8), "ab");
    EXPECT_EQ(DropSplitTail("ab\xC3\xA9", Charset::Utf8), "ab\xC3\xA9");
    EXPECT_EQ(DropSplitTail("ab\x80\x80\x80\x80", Charset::Utf8), "ab\x80\x80\x80\x80");
    EXPECT_EQ(DropSplitTail("ab\xC3", Charset::Windows1252), "ab\xC3");
    EXPECT_EQ(DropSplitTail("a\0\x3D\xD8"s, Charset::Utf16LE), "a\0"s);
    EXPECT_EQ(DropSplitTail("\0a\xD8"s, Charset::Utf16BE), "\0a"s);
}

// A cut-off sequence yields one mark in all. Bytes that can never begin a valid sequence, such as
// an overlong lead or an encoded surrogate, yield one mark each: two for the two-byte case and
// three for the three-byte case.
TEST(Charset, GivesOneReplacementMarkPerBrokenSequence) {
    EXPECT_EQ(DecodeCharset("a\xE2\x82"
                            "b",
                            Charset::Utf8),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(DecodeCharset("a\xF0\x9F\x98", Charset::Utf8), "a\xEF\xBF\xBD");
    EXPECT_EQ(DecodeCharset("\xC0\xAF", Charset::Utf8), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(DecodeCharset("\xED\xA0\x80", Charset::Utf8), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(DecodeCharset("\x80", Charset::Windows1252), "\xE2\x82\xAC");
}

}  // namespace
}  // namespace zelvaro::text
