#include "plugin/core/lookup/lyric_file_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "plugin/core/lookup/lyric_file_index.h"
#include "tests/plugin/mp3_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace zelvaro {
namespace {

namespace fs = std::filesystem;

class FindLyricFilesTest : public ::testing::Test {
protected:
    void Touch(const fs::path& relative) {
        fs::create_directories((dir_.path() / relative).parent_path());
        test::WriteFile(dir_.path() / relative, "[00:01.00]la");
    }

    // The search through the index and a fresh scan must agree; returns the paths
    // relative to the lyrics folder.
    std::vector<std::string> Find(std::string_view songName, bool subfolders) {
        const auto found = FindLyricFiles(index_, dir_.path(), songName, subfolders);
        std::vector<fs::path> scanned =
            ScanForFiles(dir_.path(), std::string(songName) + ".lrc", subfolders);
        if (scanned.empty()) {
            scanned = ScanForFiles(dir_.path(), std::string(songName) + ".txt", subfolders);
        }
        EXPECT_EQ(found, scanned);
        std::vector<std::string> relative;
        for (const fs::path& p : found) {
            relative.push_back(p.lexically_relative(dir_.path()).string());
        }
        return relative;
    }

    testing::TempDir dir_;
    testing::TempDir outside_;  // beside the lyrics folder
    LyricFileIndex index_;
};

using Paths = std::vector<std::string>;

TEST_F(FindLyricFilesTest, MatchesWholeNamesWithoutRegardToCase) {
    Touch("artist - title.LRC");
    Touch("Artist - Title.lrc.bak");
    Touch("Artist - Title Live.lrc");
    Touch("X Artist - Title.lrc");
    Touch(
        "\xC3\x89"
        "DITH - \xC3\x80 BOUT.lrc");
    EXPECT_EQ(Find("Artist - Title", false), Paths{"artist - title.LRC"});
    EXPECT_EQ(Find("\xC3\xA9"
                   "dith - \xC3\xA0 bout",
                   false),
              Paths{"\xC3\x89"
                    "DITH - \xC3\x80 BOUT.lrc"});
    EXPECT_EQ(Find("Nobody", false), Paths{});
}

// The song name is searched as GetSongName gave it, the name the agent saves lyrics
// under; cleaning it again could change it ("Song.mp3" -> "Song").
TEST_F(FindLyricFilesTest, SearchesTheSongNameAsGiven) {
    Touch("Song.lrc");
    Touch("Song.mp3.lrc");
    EXPECT_EQ(Find("Song.mp3", false), Paths{"Song.mp3.lrc"});
}

TEST_F(FindLyricFilesTest, LrcWinsOverTxtWhereverItLies) {
    Touch("Song.txt");
    Touch("deep/Song.lrc");
    EXPECT_EQ(Find("Song", true), Paths{"deep/Song.lrc"});
    // Without subfolders only the lyrics folder itself is searched.
    EXPECT_EQ(Find("Song", false), Paths{"Song.txt"});
    Touch("Other/Only.txt");
    EXPECT_EQ(Find("Only", false), Paths{});
    EXPECT_EQ(Find("Only", true), Paths{"Other/Only.txt"});
}

TEST_F(FindLyricFilesTest, ListsFilesBeforeSubfoldersDepthFirstInNameOrder) {
    for (const char* p : {"b/S.lrc", "b/z/S.lrc", "b/a/S.lrc", "A/s.lrc", "S.lrc", "s.lrc",
                          "c/S.lrc", "B2/S.lrc"}) {
        Touch(p);
    }
    EXPECT_EQ(Find("S", true), (Paths{"S.lrc", "s.lrc", "A/s.lrc", "b/S.lrc", "b/a/S.lrc",
                                      "b/z/S.lrc", "B2/S.lrc", "c/S.lrc"}));
}

// A ";" would split a file searcher's pattern into alternatives, so that the song
// "A; B" found the lyrics of "A". Names are matched literally.
TEST_F(FindLyricFilesTest, MatchesSemicolonsAndWildcardsLiterally) {
    Touch("A.lrc");
    Touch(" B.lrc");
    EXPECT_EQ(Find("A; B", true), Paths{});
    Touch("a; b.LRC");
    EXPECT_EQ(Find("A; B", true), Paths{"a; b.LRC"});
    Touch("Ab.lrc");
    EXPECT_EQ(Find("A?", true), Paths{});
    EXPECT_EQ(Find("A*", true), Paths{});
}

TEST_F(FindLyricFilesTest, LinkedFoldersAreSearchedLinksToFilesAreFiles) {
    Touch("real/Song.lrc");
    // A collection kept elsewhere, linked in.
    const fs::path collection = outside_.path() / "collection";
    fs::create_directories(collection / "inner");
    test::WriteFile(collection / "inner/Kept.lrc", "la");
    fs::create_directory_symlink(collection, dir_.path() / "linked");
    fs::create_directory_symlink(dir_.path() / "real", dir_.path() / "link");
    fs::create_symlink(dir_.path() / "real/Song.lrc", dir_.path() / "Linked.lrc");
    fs::create_symlink(dir_.path() / "nowhere.lrc", dir_.path() / "Dangling.lrc");

    EXPECT_EQ(Find("Kept", true), Paths{"linked/inner/Kept.lrc"});
    EXPECT_EQ(Find("Kept", false), Paths{});
    // A folder reached two ways is searched on both.
    EXPECT_EQ(Find("Song", true), (Paths{"link/Song.lrc", "real/Song.lrc"}));
    EXPECT_EQ(Find("Linked", true), Paths{"Linked.lrc"});
    EXPECT_EQ(Find("Dangling", true), Paths{"Dangling.lrc"});
}

TEST_F(FindLyricFilesTest, LinksThatLeadRoundEndTheWalk) {
    Touch("a/b/Song.lrc");
    // Up to the lyrics folder, to the folder itself, and two folders linked to each
    // other through a third way in.
    fs::create_directory_symlink(dir_.path(), dir_.path() / "a/b/top");
    fs::create_directory_symlink(dir_.path() / "a/b", dir_.path() / "a/b/self");
    fs::create_directory_symlink(dir_.path() / "a", dir_.path() / "a/b/up");
    fs::create_directories(dir_.path() / "c");
    fs::create_directory_symlink(dir_.path() / "c", dir_.path() / "a/to-c");
    fs::create_directory_symlink(dir_.path() / "a", dir_.path() / "c/to-a");
    // a/to-c/to-a leads back to a: passed over. c/to-a is a second way into a.
    EXPECT_EQ(Find("Song", true), (Paths{"a/b/Song.lrc", "c/to-a/b/Song.lrc"}));
}

TEST_F(FindLyricFilesTest, LinksAboveTheLyricsFolderArePassedOver) {
    // The lyrics folder lies in dir_; links lead to dir_ and to "/" (a drive a Windows
    // prefix maps, say), and the lyrics folder is named once through a link of its own.
    const fs::path lyrics = dir_.path() / "lyrics";
    fs::create_directories(lyrics / "a");
    test::WriteFile(lyrics / "a/Song.lrc", "[00:01.00]la");
    test::WriteFile(dir_.path() / "Song.lrc", "[00:01.00]outside");
    fs::create_directory_symlink(dir_.path(), lyrics / "a/parent");
    fs::create_directory_symlink("/", lyrics / "a/root");
    fs::create_directory_symlink(lyrics, dir_.path() / "named");
    for (const fs::path& folder : {lyrics, dir_.path() / "named"}) {
        SCOPED_TRACE(folder.string());
        const std::vector<fs::path> expected{folder / "a/Song.lrc"};
        EXPECT_EQ(ScanForFiles(folder, "Song.lrc", true), expected);
        EXPECT_EQ(FindLyricFiles(index_, folder, "Song", true), expected);
    }
}

TEST_F(FindLyricFilesTest, AFolderThatIsMissingOrUnreadableGivesNothing) {
    Touch("Song.lrc");
    EXPECT_EQ(Find("Song", true), Paths{"Song.lrc"});
    EXPECT_TRUE(FindLyricFiles(index_, dir_.path() / "missing", "Song", true).empty());
    EXPECT_TRUE(FindLyricFiles(index_, dir_.path() / "Song.lrc", "Song", true).empty());
    EXPECT_EQ(Find("Song", true), Paths{"Song.lrc"});
    // What permissions stop, played by a user they bind.
    const auto scene = [&]() -> std::string {
        // Find's own checks would not reach the test from the child: these do.
        const auto expect = [&](const Paths& expected, const char* when) -> std::string {
            const auto found = FindLyricFiles(index_, dir_.path(), "Song", true);
            if (found != ScanForFiles(dir_.path(), "Song.lrc", true)) {
                return std::string("the index and a fresh scan disagree ") + when + "; ";
            }
            Paths relative;
            for (const fs::path& p : found) {
                relative.push_back(p.lexically_relative(dir_.path()).string());
            }
            return relative == expected ? "" : std::string("wrong files ") + when + "; ";
        };
        Touch("locked/Song.lrc");
        fs::permissions(dir_.path() / "locked", fs::perms::none);
        std::string problem = expect(Paths{"Song.lrc"}, "with a folder that cannot be read");
        fs::permissions(dir_.path() / "locked", fs::perms::owner_all);
        problem += expect(Paths{"Song.lrc", "locked/Song.lrc"}, "once it can be read");
        fs::permissions(dir_.path(), fs::perms::none);
        problem += expect(Paths{}, "with the lyrics folder unreadable");
        fs::permissions(dir_.path(), fs::perms::owner_all);
        problem += expect(Paths{"Song.lrc", "locked/Song.lrc"}, "with it readable again");
        return problem;
    };
    EXPECT_EQ(testing::AsUnprivilegedUser(dir_.path(), scene), "");
}

}  // namespace
}  // namespace zelvaro
