// Pages in charsets the core cannot decode itself, read through Qt's converters.

#include "agent/net/qt_charset_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "agent/core/pagetext/page_text.h"

namespace zelvaro {
namespace {

// Each body is run through PageTextFromBody with the decoder attached; the charset comes from the
// Content-Type header or, failing that, from a meta tag in the body, and a lone newline comes out
// as CRLF.
TEST(QtCharsetDecoder, PagesInShiftJisGbkAndKoi8rDecode) {
    struct Case {
        const char* name;
        std::string contentType;
        std::string body;
        std::string want;
    };
    const Case cases[] = {
        {"Shift_JIS from the header", "text/html; charset=Shift_JIS",
         "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x89\xCC\x8E\x8C", "日本語の歌詞"},
        {"GBK from a meta tag", "text/html",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
         "\xD6\xD0\xCE\xC4\xB8\xE8\xB4\xCA",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">中文歌词"},
        {"KOI8-R", "text/html; charset=koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4 \xCD\xC9\xD2",
         "Привет мир"},
        {"GBK, an invalid sequence replaced", "text/html; charset=GBK", "a\xD6\nb",
         "a\xEF\xBF\xBD\r\nb"},
        {"an unknown label still means Windows-1252", "text/html; charset=x-vulcan", "\xE9",
         "\xC3\xA9"},
    };
    // One decoder serves every case, so it must carry no state from one page to the next.
    const QtCharsetDecoder decoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageTextFromBody(c.body, c.contentType, &decoder), c.want);
    }
}

// Two ASCII bytes followed by two-byte characters make the body length even at every step, so
// body.size() can equal kPageByteLimit + 1 only when the limit is odd and the last pair straddles
// it.
TEST(QtCharsetDecoder, ACharacterSplitByThePageLimitIsDropped) {
    // Two-byte Shift_JIS characters after two ASCII bytes: the limit falls inside one.
    std::string body = "ab";
    std::string want = "ab";
    while (body.size() < kPageByteLimit) {
        body += "\x93\xFA";
        want += "日";
    }
    ASSERT_EQ(body.size(), kPageByteLimit + 1);
    // The expected text loses the straddling character entirely instead of ending in a replacement
    // character.
    want.resize(want.size() - std::string("日").size());
    const QtCharsetDecoder decoder;
    EXPECT_EQ(PageTextFromBody(body, "text/html; charset=shift_jis", &decoder), want);
}

TEST(QtCharsetDecoder, KnowsRealLabelsOnly) {
    const QtCharsetDecoder decoder;
    // Labels are matched without regard to case and with surrounding spaces ignored.
    for (const char* label : {"Shift_JIS", "gbk", " KOI8-R ", "euc-kr", "big5", "windows-1251"}) {
        EXPECT_TRUE(decoder.Knows(label)) << label;
    }
    // Empty labels, unknown names, a label with trailing markup and a 100-character label are all
    // refused.
    for (const char* label : {"", "x-vulcan", "utf-8\n<script>"}) {
        EXPECT_FALSE(decoder.Knows(label)) << label;
    }
    EXPECT_FALSE(decoder.Knows(std::string(100, 'a')));
}

}  // namespace
}  // namespace zelvaro
