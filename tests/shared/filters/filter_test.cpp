/*
 * Tests how LoadFilterFiles merges the user's filter file with the maker's filter file, how
 * AddOrReplaceFilter treats a repeated Url, and how SaveFilterList writes the list back.
 * LoadFilterFiles takes the user's file first and the maker's file second. SaveFilterList returns
 * an empty string on success and an error text otherwise.
 */
#include "shared/filters/filter.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using testing::ReadBytes;

// Builds a filter with only the fields these tests vary; every other field keeps TFilter's
// default.
TFilter Site(std::string url, std::string description = "n/a", bool enabled = true) {
    TFilter f;
    f.Url = std::move(url);
    f.Description = std::move(description);
    f.Enabled = enabled;
    return f;
}

void Write(const std::filesystem::path& p, const std::string& text) {
    testing::WriteBytes(p, text);
}

TEST(Filters, UserOrderAndChoicesWinMakerTextsWin) {
    testing::TempDir dir;
    // [NoUrl] has no Url and is dropped. That is why five user sections and three maker sections
    // give five sites: b, own, a and B from the user, and only c as new.
    Write(dir / "UserFilters.ini",
          "[Mine]\nUrl=b.example\nEnabled=0\nRegExpr=old\n"
          "[Filter0]\nUrl=own.example\nDescription=my own\n"
          "[Filter1]\nUrl=a.example\nEnabled=yes\n"
          "[NoUrl]\nDescription=skipped\n"
          "[Filter2]\nUrl=B.example\nEnabled=0x0\n");
    // Sections here are matched to the user's sections by Url alone; the names x, y and z play no
    // part.
    Write(dir / "Filters.ini",
          "[x]\nUrl=a.example\nDescription=A site\nAuthor=Ann\nRegExpr=new-a\nEnabled=0\n"
          "[y]\nUrl=b.example\nRegExpr=new-b\nRegExprSecondary=link\nAuthorWeb=w\n"
          "[z]\nUrl=c.example\n");
    const FilterList list = LoadFilterFiles(dir / "UserFilters.ini", dir / "Filters.ini");
    ASSERT_EQ(list.size(), 5u);
    // The user's order first; a site new in the maker's file comes last, enabled.
    EXPECT_EQ(list[0].Url, "b.example");
    EXPECT_EQ(list[1].Url, "own.example");
    EXPECT_EQ(list[2].Url, "a.example");
    EXPECT_EQ(list[3].Url, "B.example");  // letter case makes a different site
    EXPECT_EQ(list[4].Url, "c.example");
    // A switched-off site stays off, with the maker's expressions.
    EXPECT_FALSE(list[0].Enabled);
    EXPECT_EQ(list[0].RegExpr, "new-b");
    EXPECT_EQ(list[0].RegExprSecondary, "link");
    // Neither file gives b.example a description, so TFilter's default "n/a" shows through.
    EXPECT_EQ(list[0].Description, "n/a");
    EXPECT_EQ(list[0].AuthorWeb, "");  // never read from a file
    EXPECT_EQ(list[1].Description, "my own");
    // "yes" is no number: the site stays on; the maker's file cannot switch it off.
    EXPECT_TRUE(list[2].Enabled);
    EXPECT_EQ(list[2].Author, "Ann");
    // "0x0" counts as off, unlike "yes", which left a.example on.
    EXPECT_FALSE(list[3].Enabled);
    EXPECT_TRUE(list[4].Enabled);
}

TEST(Filters, DuplicateUrlKeepsFirstPlaceWithLastTexts) {
    FilterList list;
    AddOrReplaceFilter(list, Site("s", "first", false));
    AddOrReplaceFilter(list, Site("t"));
    // The repeated "s" keeps index 0 and takes "second" as its description, but Enabled stays
    // false from the first add; "t" keeps index 1.
    AddOrReplaceFilter(list, Site("s", "second", true));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Description, "second");
    EXPECT_FALSE(list[0].Enabled);
}

TEST(Filters, MissingFilesGiveNoSites) {
    testing::TempDir dir;
    // Absent files are not an error: both give no sites.
    EXPECT_TRUE(LoadFilterFiles(dir / "none.ini", dir / "nothing.ini").empty());
}

TEST(Filters, SaveWritesNumberedSectionsAndKeepsTheRest) {
    testing::TempDir dir;
    const auto file = dir / "UserFilters.ini";
    // CRLF line ends, a comment line, a hand-named section and a numbered section the list no
    // longer holds must all survive the save byte for byte.
    Write(file, "; mine\r\n[Hand]\r\nUrl=z.example\r\n[Filter3]\r\nUrl=old.example\r\n");
    FilterList list = {Site("a.example", "A"), Site("b.example", "n/a", false)};
    list[0].AuthorWeb = "dropped";
    list[0].RegExpr = "(x)";
    ASSERT_EQ(SaveFilterList(list, file), "");
    const std::string text = ReadBytes(file);
    EXPECT_NE(text.find("; mine\r\n[Hand]\r\nUrl=z.example\r\n[Filter3]\r\nUrl=old.example\r\n"),
              std::string::npos);
    // Every field is written in a fixed order, empty ones included. AuthorWeb is written empty
    // although the list held "dropped", and Author shows TFilter's default "n/a".
    EXPECT_NE(text.find("[Filter0]\r\nUrl=a.example\r\nDescription=A\r\nAuthor=n/a\r\n"
                        "AuthorWeb=\r\nRegExpr=(x)\r\nRegExprSecondary=\r\nEnabled=1\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Filter1]\r\nUrl=b.example\r\n"), std::string::npos);
    EXPECT_NE(text.find("Enabled=0"), std::string::npos);

    // Read back: the hand-written section still decides its site's place.
    const FilterList back = LoadFilterFiles(file, dir / "none.ini");
    // Four sites: the two kept sections come first in file order, then the written Filter0 and
    // Filter1.
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].Url, "z.example");
    EXPECT_EQ(back[1].Url, "old.example");
    EXPECT_EQ(back[2].Url, "a.example");
    EXPECT_FALSE(back[3].Enabled);
}

TEST(Filters, SaveIntoAMissingFolderReportsTheError) {
    testing::TempDir dir;
    // A nonempty return is the error report when the target folder does not exist.
    EXPECT_NE(SaveFilterList({Site("a")}, dir / "no" / "such" / "UserFilters.ini"), "");
}

}  // namespace
}  // namespace zelvaro
