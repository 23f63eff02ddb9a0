#include "agent/core/pagetext/entities.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

// Shorthand for the character a Windows-1252 byte stands for.
std::string Cp(std::string_view bytes) {
    return text::Windows1252ToUtf8(bytes);
}

void ExpectBothDecode(std::string_view in, std::string_view want) {
    SCOPED_TRACE(std::string(in));
    EXPECT_EQ(DecodeEntitiesSequential(in), want);
    EXPECT_EQ(DecodeEntities(in), want);
}

bool IsBodyByte(char c) {
    return c == '#' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The premises of the single walk (see entities.cpp), checked on the real table.
TEST(DecodeEntities, TableHasTheShapeTheSingleWalkReliesOn) {
    const auto& rows = EntityReplacements();
    ASSERT_EQ(rows.size(), 270u);
    std::set<std::string> patterns;
    std::size_t r = 0;
    for (; r < rows.size() && rows[r].pattern.front() == '&'; ++r) {
        const std::string& p = rows[r].pattern;
        SCOPED_TRACE(p);
        ASSERT_GE(p.size(), 3u);
        EXPECT_EQ(p.back(), ';');
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            EXPECT_TRUE(IsBodyByte(p[i]));
        }
        EXPECT_TRUE(patterns.insert(p).second) << "duplicate";
        const std::string& rep = rows[r].replacement;
        if (rep != "&") {
            for (const char c : rep) {
                EXPECT_FALSE(IsBodyByte(c) || c == '&' || c == ';');
            }
        }
    }
    ASSERT_EQ(r, 263u);
    // The repair rows: "Ã" plus one character without a C3 byte, replaced by one
    // character whose C3 lead is not followed by 83, or by nothing as the last of them.
    const std::string lead = Cp("\xC3");
    std::size_t group = r;
    for (; group < rows.size() && rows[group].pattern.starts_with(lead); ++group) {
        const std::string rest = rows[group].pattern.substr(lead.size());
        std::size_t pos = 0;
        text::NextCodePoint(rest, pos);
        EXPECT_EQ(pos, rest.size());
        EXPECT_EQ(rest.find('\xC3'), std::string::npos);
        const std::string& rep = rows[group].replacement;
        if (rep.empty()) {
            EXPECT_TRUE(group + 1 == rows.size() || !rows[group + 1].pattern.starts_with(lead));
        } else {
            EXPECT_EQ(rep.size(), 2u);
            EXPECT_EQ(rep[0], '\xC3');
            EXPECT_NE(rep[1], '\x83');
        }
    }
    EXPECT_EQ(group, 269u);
    EXPECT_EQ(rows[269].pattern, Cp("\xE2\x80\x99"));
}

TEST(DecodeEntities, DecodesEveryKindOfRow) {
    struct Case {
        const char* in;
        std::string want;
    };
    const Case cases[] = {
        // The first rows, to ASCII.
        {"&quot;&#45;&#33;&#40;&#41;&#34;&#39;", "\"-!()\"'"},
        {"&amp;&#38;&lt;&#60;&gt;&#62;", "&&<<>>"},
        // Telling rows: the character of the byte the reference stands for.
        {"&iexcl;|&#161;", Cp("\xA1|\xA1")},
        {"&times;|&#215;", Cp("\xD7|\xD7")},
        {"&divide;|&#247;", Cp("\xF7|\xF7")},
        {"&eacute;|&#233;", Cp("\xE9|\xE9")},
        {"&OElig;|&#338;", Cp("\x8C|\x8C")},
        {"&ndash;|&#8211;", Cp("\x96|\x96")},
        {"&rsquo;|&#8217;", Cp("\x92|\x92")},
        {"&hellip;|&#8230;", Cp("\x85|\x85")},
        {"&euro;|&#8364;", Cp("\x80|\x80")},
        {"&frac14;&frac12;&frac34;", Cp("\xBC\xBD\xBE")},
        {"&yuml;&Yuml;&circ;&tilde;", Cp("\xFF\x9F\x88\x98")},
        // The exceptions.
        {"&nbsp;&#160;&ensp;&emsp;&#8194;&#8195;", "      "},
        {"&thinsp;&zwnj;&zwj;&lrm;&rlm;&#8201;&#8204;&#8205;&#8206;&#8207;", "??????????"},
        // What is not in the table stays.
        {"&#8482; &#x41; &#65; &foo; &EACUTE; &eacute &; &",
         "&#8482; &#x41; &#65; &foo; &EACUTE; &eacute &; &"},
        // UTF-8 read as Windows-1252, repaired.
        {"\xC3\x83\xC2\xBC \xC3\x83\xC5\xB8 \xC3\x83\xE2\x80\x93 \xC3\x83\xC2\xB6 \xC3\x83\xC2\xA4",
         Cp("\xFC \xDF \xD6 \xF6 \xE4")},
        {"a\xC3\x83\xE2\x82\xAC"
         "b",
         "ab"},                                             // "Ã€" goes
        {"don\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2t", "don't"},  // "â€™"
        {"\xC3\xBC \xE2\x80\x99 \xC3\x83\xC2\xA9", "\xC3\xBC \xE2\x80\x99 \xC3\x83\xC2\xA9"},
    };
    for (const Case& c : cases) {
        ExpectBothDecode(c.in, c.want);
    }
}

TEST(DecodeEntities, LaterRowsSeeWhatEarlierRowsWrote) {
    struct Case {
        const char* in;
        std::string want;
    };
    const Case cases[] = {
        {"&amp;lt;", "<"},
        {"&amp;eacute;", Cp("\xE9")},
        {"&#38;gt;", ">"},
        {"&amp;#38;lt;", "<"},       // amp, then #38, then lt
        {"&amp;#38;amp;", "&amp;"},  // the amp row has passed by then
        {"&amp;amp;", "&amp;"},      // a pass does not rescan its own output
        {"&#38;#38;", "&#38;"},
        {"&#38;amp;", "&amp;"},
        {"&amp;quot;", "&quot;"},  // quot ran before amp
        {"&amp;#39;", "&#39;"},
        {"&&amp;lt;", "&<"},
        {"&amp;&lt;", "&<"},
        {"&amp;;", "&;"},
        {"&amp;lt", "&lt"},
        {"&amp;x&lt;", "&x<"},
        // References that spell a mis-decoded sequence get it repaired.
        {"&Atilde;&frac14;", Cp("\xFC")},
        {"&amp;Atilde;&#188;", Cp("\xFC")},
        {"&Atilde;&euro;x", "x"},
        {"&acirc;&euro;\xE2\x84\xA2", "'"},
        // Removing "Ã€" joins what stood around it: only the last row sees the join.
        {"\xC3\xA2\xC3\x83\xE2\x82\xAC\xE2\x82\xAC\xE2\x84\xA2", "'"},
        {"\xC3\x83\xC3\x83\xE2\x82\xAC\xC2\xBC", Cp("\xC3\xBC")},
        {"\xC3\x83\xC3\x83\xE2\x82\xAC\xE2\x82\xAC", Cp("\xC3\x80")},
    };
    for (const Case& c : cases) {
        ExpectBothDecode(c.in, c.want);
    }
}

// Texts built from the pieces that make rows interact: the walk must agree with the
// passes on every one of them.
TEST(DecodeEntities, AgreesWithTheLiteralPassesOnDenseTexts) {
    const std::vector<std::string> pieces = {
        "&",        "amp;",     "#38;",     "lt;",      "gt;",      "quot;",    "#39;",
        "eacute;",  "Atilde;",  "acirc;",   "euro;",    "frac14;",  "#8364;",   "#188;",
        ";",        "#",        "a",        "1",        " ",        "\r\n",     Cp("\xC3"),
        Cp("\xE2"), Cp("\x80"), Cp("\x99"), Cp("\xBC"), Cp("\x9F"), Cp("\x96"), "\xC3",
        "\x83",     "\xE2",     "&amp",     "&#",
    };
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 50'000; ++round) {
        std::string in;
        for (int n = length(rng); n > 0; --n) {
            in += pieces[pick(rng)];
        }
        ASSERT_EQ(DecodeEntities(in), DecodeEntitiesSequential(in)) << in;
    }
}

}  // namespace
}  // namespace zelvaro
