/*
 * Checks that PercentDecode turns only complete %XX escapes, in either hex case, into bytes and
 * leaves everything else as written. It also checks that AppendPercentEscape writes uppercase
 * escapes that decode back to the same bytes.
 */
#include "shared/text/percent_encoding.h"

#include <gtest/gtest.h>

namespace zelvaro::text {
namespace {

TEST(PercentEncoding, DecodesOnlyWholeEscapes) {
    // In "%%41" the first "%" is not an escape and stays as written, and scanning goes on at the
    // next character, which starts "%41".
    const std::pair<std::string, std::string> cases[] = {
        {"AC%3DDC", "AC=DC"},          {"%5bx%5D", "[x]"}, {"50% off", "50% off"},
        {"%zz %4 %", "%zz %4 %"},      {"%%41", "%A"},     {"%00", std::string(1, '\0')},
        {"%FF%c3%A9", "\xFF\xC3\xA9"},
    };
    for (const auto& [text, decoded] : cases) {
        EXPECT_EQ(PercentDecode(text), decoded) << text;
    }
    std::string escaped;
    for (const unsigned char byte : {0x00, 0x3D, 0xAF, 0xFF}) {
        AppendPercentEscape(escaped, byte);
    }
    EXPECT_EQ(escaped, "%00%3D%AF%FF");
    EXPECT_EQ(PercentDecode(escaped), std::string("\0\x3D\xAF\xFF", 4));
}

}  // namespace
}  // namespace zelvaro::text
