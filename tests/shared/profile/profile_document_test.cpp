/*
 * Tests ProfileDocument, which parses INI text into sections and keys, answers lookups by name
 * regardless of case with the first match winning, and edits the text line by line so untouched
 * lines, comments and line ends survive. FromBytes takes raw file bytes and handles byte-order
 * marks, UTF-16 and Windows-1252; FromText takes text as it is, and Text returns the edited
 * document for comparison. The tests cover parsing, the value length limit, enumeration, integer
 * parsing, in-place writes, line ends, round trips, refusal of bad input and deletion.
 */
#include "shared/profile/profile_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvaro::profile {
namespace {

using Strings = std::vector<std::string>;

TEST(ProfileDocument, ReadsFilesAsUsersWriteThem) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // A case with nullopt expects Find to report absence and ReadString to return the default.
    // Names are trimmed on both sides. Values lose blanks and control characters at the ends, then
    // at most one matching pair of outer quotes, while blanks inside the quotes stay. A repeated
    // section is searched in file order and adds its keys. Keys before any header are ignored. A
    // header without "]" still names its section, and a name runs to the last "]".
    const Case cases[] = {
        {"crlf", "[General]\r\nFontSize=12\r\n", "General", "FontSize", "12"},
        {"lf", "[General]\nFontSize=12\n", "General", "FontSize", "12"},
        {"cr only", "[General]\rFontSize=12\r", "General", "FontSize", "12"},
        {"no final line end", "[General]\r\nFontSize=12", "General", "FontSize", "12"},
        {"utf-8 mark", "\xEF\xBB\xBF[General]\r\nFontSize=12\r\n", "General", "FontSize", "12"},
        {"utf-16 le mark", std::string("\xFF\xFE[\0G\0]\0\r\0\n\0k\0=\0v\0", 18), "G", "k", "v"},
        {"names in other case", "[GENERAL]\nfontsize=12\n", "general", "FONTSIZE", "12"},
        {"blanks around names", "  [ General ]  \n\t FontSize \t= 12\n", " General ", "FontSize ",
         "12"},
        {"blanks and controls around value", "[S]\nk= \t\x01 a b \x1F \n", "S", "k", "a b"},
        {"double quotes removed", "[S]\nk=  \" a \"  \n", "S", "k", " a "},
        {"single quotes removed", "[S]\nk='x'\n", "S", "k", "x"},
        {"only one pair of quotes", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
        {"mismatched quotes kept", "[S]\nk='x\"\n", "S", "k", "'x\""},
        {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
        {"equals inside value", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"empty value is not missing", "[S]\nk=\n", "S", "k", ""},
        {"missing key", "[S]\nk=1\n", "S", "other", std::nullopt},
        {"missing section", "[S]\nk=1\n", "T", "k", std::nullopt},
        {"key of another section", "[S]\nk=1\n[T]\nj=2\n", "T", "k", std::nullopt},
        {"repeated key: first wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"repeated section: first wins", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
        {"repeated section adds keys", "[S]\nk=1\n[T]\n[s]\nj=2\n", "S", "j", "2"},
        {"keys before any section are not read", "k=1\n[S]\n", "S", "k", std::nullopt},
        {"comment is not a key", "[S]\n;k=1\n", "S", "k", std::nullopt},
        {"header without closing bracket", "[S\nk=1\n", "S", "k", "1"},
        {"text after header ignored", "[S] ; note\nk=1\n", "S", "k", "1"},
        {"name runs to last bracket", "[a]b]\nk=1\n", "a]b", "k", "1"},
        {"line without equals ignored", "[S]\njunk\nk=1\n", "S", "k", "1"},
        {"windows-1252 file", "[S]\nk=caf\xE9\n", "S", "k", "caf\xC3\xA9"},
        {"nul byte in value", std::string("[S]\nk=a\0b\n", 10), "S", "k", std::string("a\0b", 3)},
        {"empty file", "", "S", "k", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FromBytes turns a Windows-1252 file into UTF-8 and keeps NUL bytes inside values.
        const ProfileDocument doc = ProfileDocument::FromBytes(c.bytes);
        EXPECT_EQ(doc.Find(c.section, c.key), c.value);
        EXPECT_EQ(doc.ReadString(c.section, c.key, "dflt"), c.value.value_or("dflt"));
    }
}

// The limit counts characters. 3000 two-byte characters are cut to kMaxValueLength characters,
// which is 2 * kMaxValueLength bytes, so no character is split. The quote pair is removed before
// the cut, since a lone quote would otherwise be kept.
TEST(ProfileDocument, ReadsAtMost2047CharactersOfAValue) {
    std::string eAcutes;
    for (int i = 0; i < 3000; ++i) {
        eAcutes += "\xC3\xA9";
    }
    const ProfileDocument doc = ProfileDocument::FromText("[S]\nlong=\"" + eAcutes +
                                                          "\"\nexact=" + eAcutes.substr(0, 4094));
    const std::string value = doc.ReadString("S", "long", "");
    EXPECT_EQ(value, eAcutes.substr(0, 2 * kMaxValueLength));  // whole characters, quote gone
    EXPECT_EQ(doc.ReadString("S", "exact", ""), eAcutes.substr(0, 2 * kMaxValueLength));
}

TEST(ProfileDocument, EnumeratesSectionsAndKeysInFileOrderOnce) {
    const ProfileDocument doc = ProfileDocument::FromText(
        "lead=1\n[Filter1]\nUrl=b\n[Filter0]\nUrl=a\nDescription=x\n; c=1\n[]\n[filter1]\n"
        "URL=again\nAuthor=y\n");
    // Sections appear in order of first appearance with their first spelling, and repeats are
    // merged. Text before any header gives nothing, and neither does the empty header "[]".
    EXPECT_EQ(doc.SectionNames(), (Strings{"Filter1", "Filter0"}));
    // The keys of all occurrences of a section are merged, and a repeated key such as URL is
    // dropped regardless of case.
    EXPECT_EQ(doc.KeyNames("FILTER1"), (Strings{"Url", "Author"}));
    EXPECT_EQ(doc.KeyNames("Filter0"), (Strings{"Url", "Description"}));
    EXPECT_TRUE(doc.KeyNames("Missing").empty());
    EXPECT_TRUE(doc.HasSection("filter0"));
    EXPECT_FALSE(doc.HasSection("Filter2"));
}

// An optional sign, decimal or 0x hexadecimal, and surrounding blanks are accepted. Hex up to 32
// bits wraps into int, so 0xFFFFFFFF is -1. Leading zeros after 0x do not count toward the limit.
// A decimal value must fit int, and any leftover text fails the whole value.
TEST(ProfileDocument, ParsesIntegersOnlyWhenTheWholeValueIsOne) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {" 42 ", 42},
        {"007", 7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x10", -16},
        {"0xFFFFFFFF", -1},
        {"0x000000010", 16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0x100000000", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"0x1G", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseProfileInt(text), expected) << '"' << text << '"';
    }
    // ReadInt removes the quotes before parsing, so "5" gives 5. Unparsable, empty and missing
    // values all give the default.
    const ProfileDocument doc = ProfileDocument::FromText("[S]\nq=\"5\"\nbad=12abc\nempty=\n");
    EXPECT_EQ(doc.ReadInt("S", "q", 9), 5);
    EXPECT_EQ(doc.ReadInt("S", "bad", 9), 9);
    EXPECT_EQ(doc.ReadInt("S", "empty", 9), 9);
    EXPECT_EQ(doc.ReadInt("S", "missing", 9), 9);
}

// An in-place write keeps the indentation and the text up to the value and drops trailing blanks.
// A new key goes after the last key of the section's first occurrence, before its blank line. A
// key found only in a repeated header is changed there. A new section goes at the end after a
// blank line, and the unterminated last line gets an end first.
TEST(ProfileDocument, WritingChangesOneLineAndKeepsEverythingElse) {
    ProfileDocument doc = ProfileDocument::FromText(
        "; Zelvaro settings\n"
        "[General]\n"
        "  FontSize = 12   \n"
        "AnimateButtons=1\n"
        "\n"
        "; the files\n"
        "[Files]\n"
        "junk line\n"
        "LyricsDir=/music/lyrics\n"
        "[General]\n"
        "Extra=x");
    ASSERT_TRUE(doc.WriteString("general", "fontsize", "14").ok());    // in place
    ASSERT_TRUE(doc.WriteInt("General", "UseMouseGestures", 0).ok());  // after last key
    ASSERT_TRUE(doc.WriteString("general", "extra", "y").ok());        // found in repeated section
    ASSERT_TRUE(doc.WriteString("Display", "Scroll", "1").ok());       // new section
    EXPECT_EQ(doc.Text(),
              "; Zelvaro settings\n"
              "[General]\n"
              "  FontSize = 14\n"
              "AnimateButtons=1\n"
              "UseMouseGestures=0\n"
              "\n"
              "; the files\n"
              "[Files]\n"
              "junk line\n"
              "LyricsDir=/music/lyrics\n"
              "[General]\n"
              "Extra=y\n"
              "\n"
              "[Display]\n"
              "Scroll=1\n");
}

TEST(ProfileDocument, NewLinesTakeTheFilesLineEnds) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // New lines take the end of the file's first line, or CRLF when no line has one. The mixed
    // case shows this: the first line's CRLF wins over the LF used near [S]. An added section gets
    // one blank line before it, unless the file already ends with one.
    const Case cases[] = {
        {"new file gets crlf", "", "[S]\r\nk=v\r\n"},
        {"lf file stays lf", "[S]\nj=1\n", "[S]\nj=1\nk=v\n"},
        {"crlf file stays crlf", "[S]\r\nj=1\r\n", "[S]\r\nj=1\r\nk=v\r\n"},
        {"cr file stays cr", "[S]\rj=1\r", "[S]\rj=1\rk=v\r"},
        {"last line gets its end", "[S]\nj=1", "[S]\nj=1\nk=v\n"},
        {"header only without end", "[S]", "[S]\r\nk=v\r\n"},
        {"mixed ends kept", "[T]\r\nx=1\n[S]\nj=1", "[T]\r\nx=1\n[S]\nj=1\r\nk=v\r\n"},
        {"section appended after blank", "[T]\nx=1\n", "[T]\nx=1\n\n[S]\nk=v\n"},
        {"no extra blank line", "[T]\nx=1\n\n", "[T]\nx=1\n\n[S]\nk=v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileDocument doc = ProfileDocument::FromText(c.before);
        ASSERT_TRUE(doc.WriteString("S", "k", "v").ok());
        EXPECT_EQ(doc.Text(), c.after);
    }
}

TEST(ProfileDocument, WrittenValuesReadBackAsThemselves) {
    // These values would read back differently if written plainly, because of end blanks, outer
    // quotes and control characters. WriteString must store them so that parsing gives the same
    // string, both when replacing k and when adding a key.
    for (const std::string value :
         {"", "plain", " lead", "trail\t", "\"quoted\"", "'single'", "\"half", "a\"b\"", "'mixed\"",
          "=", "caf\xC3\xA9 \xD0\x96", "\x01"}) {
        ProfileDocument doc = ProfileDocument::FromText("[S]\nk=old\n");
        ASSERT_TRUE(doc.WriteString("S", "k", value).ok());
        ASSERT_TRUE(doc.WriteString("S", "new", value).ok());
        const ProfileDocument again = ProfileDocument::FromText(doc.Text());
        EXPECT_EQ(again.Find("S", "k"), value);
        EXPECT_EQ(again.Find("S", "new"), value);
    }
}

TEST(ProfileDocument, RefusesNamesAndValuesThatWouldBreakTheFile) {
    struct Case {
        const char* name;
        std::string section;
        std::string key;
        std::string value;
        ProfileError error;
    };
    // Every refusal leaves the text unchanged and sets a non-empty message. A section of only
    // blanks trims to an empty name.
    const Case cases[] = {
        {"empty section", " ", "k", "v", ProfileError::InvalidName},
        {"line break in section", "a\nb", "k", "v", ProfileError::InvalidName},
        {"empty key", "S", "", "v", ProfileError::InvalidName},
        {"equals in key", "S", "a=b", "v", ProfileError::InvalidName},
        {"key looks like section", "S", "[k]", "v", ProfileError::InvalidName},
        {"key looks like comment", "S", ";k", "v", ProfileError::InvalidName},
        {"nul in key", "S", std::string("k\0", 2) + "x", "v", ProfileError::InvalidName},
        {"line break in value", "S", "k", "a\r\n[X]", ProfileError::InvalidValue},
        {"nul in value", "S", "k", std::string("a\0b", 3), ProfileError::InvalidValue},
        // Saved, these would make the whole file read back as Windows-1252.
        {"section not UTF-8", "S\xC3", "k", "v", ProfileError::InvalidName},
        {"key not UTF-8", "S", "k\xFF", "v", ProfileError::InvalidName},
        {"value not UTF-8", "S", "k", "caf\xE9", ProfileError::InvalidValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileDocument doc = ProfileDocument::FromText("[S]\nk=1\n");
        const ProfileStatus status = doc.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(status.error, c.error);
        EXPECT_FALSE(status.message.empty());
        EXPECT_EQ(doc.Text(), "[S]\nk=1\n");
    }
}

TEST(ProfileDocument, DeletesKeysAndSections) {
    // DeleteKey removes every matching line in every occurrence of the section, so both k=1 and
    // K=3 go and a second call returns false. DeleteSection removes every occurrence of B together
    // with its body, including the comment lying inside it.
    ProfileDocument doc =
        ProfileDocument::FromText("[A]\nk=1\nj=2\nK=3\n[B]\nx=1\n; about C\n[b]\ny=2\n[C]\nz=1");
    EXPECT_TRUE(doc.DeleteKey("a", "K"));
    EXPECT_FALSE(doc.DeleteKey("A", "k"));
    EXPECT_TRUE(doc.DeleteSection("B"));
    EXPECT_FALSE(doc.DeleteSection("B"));
    EXPECT_EQ(doc.Text(), "[A]\nj=2\n[C]\nz=1");
}

}  // namespace
}  // namespace zelvaro::profile
