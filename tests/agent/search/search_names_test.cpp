/*
 * Checks the text helpers that turn a song name into search words and links, and that judge a
 * fetched page. The name cases split an "Artist - Title" string. The link cases build a fixed-site
 * address, pick a results link out of a page, and resolve a relative link against the page
 * address. The last cases decide whether text has the line shape of lyrics.
 */
#include "agent/core/search/search_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zelvaro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The split is at the first hyphen, even one inside a word: "Ex-Band - Song" gives artist "Ex" and
// title "Band - Song". Both parts are trimmed of blanks and control bytes such as \x01. With no
// hyphen the artist is empty and the whole trimmed name is the title.
TEST(SongName, ArtistAndTitleSplitAtTheFirstHyphen) {
    EXPECT_EQ(ArtistOf(" Some Band - Song "), "Some Band");
    EXPECT_EQ(TitleOf(" Some Band - Song "), "Song");
    EXPECT_EQ(ArtistOf("Ex-Band - Song"), "Ex");
    EXPECT_EQ(TitleOf("Ex-Band - Song"), "Band - Song");
    EXPECT_EQ(ArtistOf("No Hyphen"), "");
    EXPECT_EQ(TitleOf("\t No Hyphen \x01"), "No Hyphen");
    EXPECT_EQ(TitleOf("Band -"), "");
}

// Words are split on spaces only, so a tab stays inside a word. A matched pair of quotes makes one
// word even when it is empty. An opening quote with no partner is dropped. A quote inside a word
// is kept, and text right after a closing quote starts a new word.
TEST(SongName, SplitQuotedWords) {
    EXPECT_THAT(SplitQuotedWords(""), IsEmpty());
    EXPECT_THAT(SplitQuotedWords("   "), IsEmpty());
    EXPECT_THAT(SplitQuotedWords(" one  two three "), ElementsAre("one", "two", "three"));
    EXPECT_THAT(SplitQuotedWords("\"two words\" three"), ElementsAre("two words", "three"));
    EXPECT_THAT(SplitQuotedWords("a \"\" b"), ElementsAre("a", "", "b"));
    EXPECT_THAT(SplitQuotedWords("\"unmatched quote here"),
                ElementsAre("unmatched", "quote", "here"));
    EXPECT_THAT(SplitQuotedWords("x\"y z"), ElementsAre("x\"y", "z"));
    EXPECT_THAT(SplitQuotedWords("\"a\"b"), ElementsAre("a", "b"));
    EXPECT_THAT(SplitQuotedWords("tab\tinside"), ElementsAre("tab\tinside"));
}

// Printable ASCII, including quotes and the ampersand, passes through unchanged; only high bytes
// become percent escapes.
TEST(SearchAddress, EncodeHighBytes) {
    EXPECT_EQ(EncodeHighBytes("plain &'\" ~"), "plain &'\" ~");
    EXPECT_EQ(EncodeHighBytes("\xC3\xA9"), "%E9");                 // é is a Windows-1252 byte
    EXPECT_EQ(EncodeHighBytes("\xE2\x80\x9A\xC5\xA0"), "%82%8A");  // bytes 128..137 too
    EXPECT_EQ(EncodeHighBytes("\xD0\xB6"), "%D0%B6");              // no such byte: UTF-8 bytes
    EXPECT_EQ(EncodeHighBytes("\xFF"), "%FF");                     // a stray byte
}

// The path is the lowercased first letter, then the lowercased artist, then the title with
// apostrophes removed and ".html" added. A non-ASCII first letter keeps its whole byte sequence
// and its case. A name with nothing left after cleaning gives no link.
TEST(Links, FixedSiteLink) {
    EXPECT_EQ(FixedSiteLink("lyr.test", "The Band - It's A-Song"),
              "http://lyr.test/t/the band/its a-song.html");
    EXPECT_EQ(FixedSiteLink("lyr.test", "\xC3\x89t\xC3\xA9 - X"),
              "http://lyr.test/\xC3\x89/\xC3\x89t\xC3\xA9/x.html");
    EXPECT_EQ(FixedSiteLink("lyr.test", "'''"), std::nullopt);
    EXPECT_EQ(FixedSiteLink("lyr.test", ""), std::nullopt);
}

TEST(Links, ResultsPageLink) {
    const struct {
        const char* page;
        const char* url;
        std::optional<std::string> link;
    } cases[] = {
        {"<a href=http://www.a.test/x/y.html>", "www.a.test", "http://www.a.test/x/y.html"},
        {"<a href=http://www.a.test/x/y.html>", "http://www.a.test", "http://www.a.test/x/y.html"},
        {"<a href=www.a.test/x/y.htmlz", "a.test", "www.a.test/x/y.html"},
        {"<a href=http://www.a.test/song more", "www.a.test", "http://www.a.test/song"},
        {"<a href=http://www.a.test/song>", "www.a.test", "http://www.a.test/song"},
        {"<a href=http://www.a.test/song<", "www.a.test", "http://www.a.test/song"},
        {"<a href=http://www.a.test/song\r\n", "www.a.test", "http://www.a.test/song"},
        {"<a href=\"http://www.a.test/song.html\">", "www.a.test", std::nullopt},  // quoted
        {"<a href=http://www.a.test/song.html", "www.b.test", std::nullopt},
        {"<a href=http://www.a.test/x.html", "a.test(", std::nullopt},  // no expression
        {"<a href=http://www.aXtest/x.html", "a.test", "http://www.aXtest/x.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindResultsLink(c.page, c.url), c.link) << c.page << " / " << c.url;
    }
}

// The last href in the text wins. "../" climbs one folder from the page's folder "/a/b/", and a
// leading "/" starts from the host. Tag case and quotes do not matter. A bare "x" gives nothing,
// and a base without a scheme resolves the same way.
TEST(Links, LinkBeforeResolvesAgainstThePageAddress) {
    const std::string base = "http://www.h.test/a/b/c.html";
    const struct {
        const char* text;
        std::optional<std::string> link;
    } cases[] = {
        {"<a href=../x.html>", "http://www.h.test/a/x.html"},
        {"<a href=\"/x.html\">", "http://www.h.test/x.html"},
        {"<A HREF=x.html ", "http://www.h.test/a/b/x.html"},
        {"<a href=../../x.html", "http://www.h.test/x.html"},
        {"href=http://o.test/p.html href=\"www.o.test/q\"", "www.o.test/q"},
        {"href=\"http://o.test/p.html\"", "http://o.test/p.html"},
        {"no link", std::nullopt},
        {"href=x", std::nullopt},
        {"href=\"x\"", std::nullopt},
        {"href=", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindLinkBefore(c.text, base), c.link) << c.text;
    }
    EXPECT_EQ(FindLinkBefore("href=/x.html", "www.h.test/a.html"), "www.h.test/x.html");
}

// The text needs at least 5 characters and 3 lines, and "<br>" counts as a line break. A blank
// line, even one holding only spaces or a tab, raises the count: a blank line at position n needs
// n + 2 lines in all, so a blank 2nd line needs 4.
TEST(Lyrics, LooksLikeLyrics) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"a\nb\nc", true},
        {"ab\nc", false},         // fewer than 5 characters
        {"one\ntwo", false},      // two lines
        {"one\n\nthree", false},  // blank 2nd line needs 4 lines
        {"one\n\nthree\nfour", true},
        {"one\ntwo\n \nfour", false},  // blank 3rd line needs 5
        {"one\ntwo\n\nfour\nfive", true},
        {"a\nb\nc\n\t", false},  // blank 4th line needs 6
        {"a<br>b<br>c", true},
        {"<p></p><p></p>", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LooksLikeLyrics(c.text), c.accepted) << c.text;
    }
}

}  // namespace
}  // namespace zelvaro
