/*
 * Checks that LyricFileIndex::Find(top, name, subfolders) always answers exactly as ScanForFiles
 * would on a fresh look at the disk. The test changes files, folders and symbolic links under the
 * index, moves or relinks the lyrics folder itself, overflows the inotify queue, and makes a
 * linked folder readable. The first Find for a folder builds its index; later Find calls and
 * Refresh bring it up to date. NotifyFd gives a descriptor that becomes readable while changes
 * wait. Names match regardless of case.
 */
#include "plugin/core/lookup/lyric_file_index.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
#include <random>

#include "tests/plugin/mp3_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace zelvaro {
namespace {

namespace fs = std::filesystem;

// The names differ only in case, carry a semicolon and a blank, or differ in extension, so one
// query hits several of them at once.
const char* const kFileNames[] = {"Song.lrc",  "song.LRC", "Song.txt", "A; B.lrc",
                                  "Other.lrc", "x.txt",    "SONG.lrc"};
// One folder name is spelled like a lyric file, so index and scan must agree on a folder that
// looks like a match.
const char* const kFolderNames[] = {"d", "D", "sub", "Song.lrc", "z"};
// The queries use other cases than the names on disk; "sub" names only a folder.
const char* const kQueries[] = {"song.lrc", "Song.txt", "a; b.lrc", "other.lrc", "X.TXT", "sub"};

// Every folder below `top` (top included), read from the disk.
std::vector<fs::path> FoldersUnder(const fs::path& top) {
    // The top itself comes first, so a change can also land directly in the lyrics folder.
    std::vector<fs::path> folders{top};
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        std::error_code ec;  // a link that leads round cannot be resolved
        // Links to folders are left out, so new files and folders are only made at real paths.
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            folders.push_back(entry.path());
        }
    }
    return folders;
}

// Every file, folder and link below top. Links to folders are not followed, so these are the
// candidates for delete, rename and move.
std::vector<fs::path> EntriesUnder(const fs::path& top) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        entries.push_back(entry.path());
    }
    return entries;
}

class LyricFileIndexTest : public ::testing::Test {
protected:
    // Compares Find with ScanForFiles for every query, both with and without subfolders.
    // SCOPED_TRACE tags any failure with the step and the change that led to it.
    void ExpectSameAsFreshScan(const std::string& when) {
        for (const char* query : kQueries) {
            for (const bool subfolders : {true, false}) {
                SCOPED_TRACE(when + ", query " + query + (subfolders ? " with" : " without") +
                             " subfolders");
                EXPECT_EQ(index_.Find(top_, query, subfolders),
                          ScanForFiles(top_, query, subfolders));
            }
        }
    }

    testing::TempDir dir_;
    // The lyrics folder sits inside the temporary folder, so entries can be moved out beside it
    // and links can point outside it.
    fs::path top_ = dir_.path() / "lyrics";
    LyricFileIndex index_;
};

// Random changes of every kind; after each, the index answers exactly as a fresh scan.
TEST_F(LyricFileIndexTest, StaysEqualToAFreshScanThroughRandomChanges) {
    fs::create_directories(top_);
    // The fixed seed makes all 400 steps repeat the same way on every run, so a failure can be
    // reproduced.
    std::mt19937 random(20240505);
    // Returns a uniformly chosen element of any array or vector; std::size gives the upper bound.
    const auto pick = [&](const auto& list) {
        return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)];
    };
    std::ignore = index_.Find(top_, "song.lrc", true);  // the index exists from here on
    for (int step = 0; step < 400; ++step) {
        const std::vector<fs::path> folders = FoldersUnder(top_);
        const std::vector<fs::path> entries = EntriesUnder(top_);
        const fs::path folder = pick(folders);
        std::error_code ec;  // some moves are refused (a folder into itself): fine
        std::string what;
        // Out of ten outcomes, creating files, deleting and renaming each take two, so they come
        // up twice as often as the other changes.
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0:
            case 1:
                what = "create file";
                test::WriteFile(folder / pick(kFileNames), "la");
                break;
            case 2:
                what = "create folder";
                // A folder is created only while the picked folder is fewer than four levels below
                // top, so the tree stays at most four levels deep.
                if (std::distance(top_.begin(), top_.end()) + 4 >
                    std::distance(folder.begin(), folder.end())) {
                    fs::create_directory(folder / pick(kFolderNames), ec);
                }
                break;
            case 3:
            case 4:
                what = "delete";
                if (!entries.empty()) {
                    fs::remove_all(pick(entries), ec);
                }
                break;
            case 5:
            case 6:
                what = "rename";
                if (!entries.empty()) {
                    const fs::path from = pick(entries);
                    // is_directory follows links, so a link to a folder also gets a folder name. A
                    // rename onto an existing file replaces it; one onto a non-empty folder fails
                    // into ec.
                    const fs::path to = folder / (fs::is_directory(from, ec) ? pick(kFolderNames)
                                                                             : pick(kFileNames));
                    fs::rename(from, to, ec);
                }
                break;
            case 7:
                what = "move out and back in";
                if (!entries.empty()) {
                    const fs::path from = pick(entries);
                    // A move out and back reaches the index as a departure and an arrival rather
                    // than as a rename within the tree.
                    fs::rename(from, dir_.path() / "outside", ec);
                    if (!ec) {
                        fs::rename(dir_.path() / "outside", folder / from.filename(), ec);
                        if (ec) {
                            // If the way back fails, the moved entry is deleted, so the name
                            // "outside" is free for the next step.
                            fs::remove_all(dir_.path() / "outside", ec);
                        }
                    }
                }
                break;
            case 8: {
                // To a folder (followed unless it leads round), to a file, or to a name
                // that may appear or go later; named like a file or like a folder.
                what = "symbolic link";
                const auto coin = [&] { return std::uniform_int_distribution<int>(0, 1)(random); };
                fs::path target = pick(folders);
                if (coin()) {
                    target /= coin() ? pick(kFileNames) : pick(kFolderNames);
                }
                const fs::path link = folder / (coin() ? pick(kFileNames) : pick(kFolderNames));
                // Fails into ec when the link name is already taken.
                fs::create_symlink(target, link, ec);
                break;
            }
            case 9:
                what = "folder full of files";
                // Puts all seven file names into one folder at once, so several of them match the
                // same query together.
                fs::create_directory(folder / "full", ec);
                for (const char* name : kFileNames) {
                    test::WriteFile(folder / "full" / name, "la");
                }
                break;
        }
        // Checks every third step and then each step after 350. This keeps the run short but still
        // checks a long unbroken stretch at the end.
        if (step % 3 == 0 || step > 350) {
            ExpectSameAsFreshScan("step " + std::to_string(step) + " (" + what + ")");
            // Stops at the first mismatch, since later steps would only compare a tree that has
            // already gone wrong.
            if (HasFailure()) {
                return;
            }
        }
    }
}

TEST_F(LyricFileIndexTest, FollowsTheLyricsFolderItselfGoingAndComing) {
    fs::create_directories(top_);
    test::WriteFile(top_ / "Song.lrc", "la");
    EXPECT_EQ(index_.Find(top_, "song.lrc", true).size(), 1u);

    // The old lyrics folder now lives at "old", and the index must notice that top_ is gone.
    fs::rename(top_, dir_.path() / "old");
    EXPECT_TRUE(index_.Find(top_, "song.lrc", true).empty());
    fs::create_directories(top_ / "new");
    test::WriteFile(top_ / "new/Song.lrc", "la");
    EXPECT_EQ(index_.Find(top_, "song.lrc", true), std::vector<fs::path>{top_ / "new/Song.lrc"});

    fs::remove_all(top_);
    EXPECT_TRUE(index_.Find(top_, "song.lrc", true).empty());
    fs::create_directories(top_);
    test::WriteFile(top_ / "SONG.LRC", "la");
    EXPECT_EQ(index_.Find(top_, "song.lrc", true), std::vector<fs::path>{top_ / "SONG.LRC"});

    // Another folder (a changed setting) is indexed on its own.
    const fs::path other = dir_.path() / "old";
    // A different top gets its own index, which finds the file that left with the rename.
    EXPECT_EQ(index_.Find(other, "song.lrc", true), std::vector<fs::path>{other / "Song.lrc"});
}

TEST_F(LyricFileIndexTest, FollowsALyricsFolderThatIsALink) {
    const fs::path real = dir_.path() / "real";
    fs::create_directories(real / "sub");
    fs::create_directory_symlink(real, top_);
    EXPECT_TRUE(index_.Find(top_, "song.lrc", true).empty());
    test::WriteFile(real / "sub/Song.lrc", "la");
    EXPECT_EQ(index_.Find(top_, "song.lrc", true), std::vector<fs::path>{top_ / "sub/Song.lrc"});
    test::WriteFile(real / "Song.lrc", "la");
    EXPECT_EQ(index_.Find(top_, "song.lrc", true).size(), 2u);
    // The link turned to another folder.
    const fs::path other = dir_.path() / "other";
    fs::create_directories(other);
    // The link itself is replaced while its old target stays, so Find must notice that top_ now
    // leads to an empty folder.
    fs::remove(top_);
    fs::create_directory_symlink(other, top_);
    EXPECT_TRUE(index_.Find(top_, "song.lrc", true).empty());
}

TEST_F(LyricFileIndexTest, FollowsChangesInsideLinkedFolders) {
    // A collection kept beside the lyrics folder, linked in, and linked twice.
    const fs::path collection = dir_.path() / "collection";
    fs::create_directories(collection / "inner");
    fs::create_directories(top_);
    fs::create_directory_symlink(collection, top_ / "linked");
    fs::create_directory_symlink(collection / "inner", top_ / "inner too");
    EXPECT_TRUE(index_.Find(top_, "song.lrc", true).empty());

    test::WriteFile(collection / "inner/Song.lrc", "la");
    // The same file is reported once for each path that reaches it: through the direct link and
    // through the link to its parent.
    EXPECT_EQ(index_.Find(top_, "song.lrc", true),
              (std::vector<fs::path>{top_ / "inner too/Song.lrc", top_ / "linked/inner/Song.lrc"}));
    // A folder made inside a link's target, not under top itself, must still show up.
    fs::create_directories(collection / "new");
    test::WriteFile(collection / "new/Song.txt", "la");
    EXPECT_EQ(index_.Find(top_, "song.txt", true),
              std::vector<fs::path>{top_ / "linked/new/Song.txt"});
    fs::remove(collection / "inner/Song.lrc");
    ExpectSameAsFreshScan("a file removed from a linked folder");
    EXPECT_TRUE(index_.Find(top_, "song.lrc", true).empty());
}

TEST_F(LyricFileIndexTest, FollowsWhatLinksLeadToAsItComesAndGoes) {
    // Nothing tells the index when the target of a link appears, moves or goes; it
    // answers as a fresh scan all the same.
    const fs::path collection = dir_.path() / "collection";
    fs::create_directories(top_);
    fs::create_directory_symlink(collection, top_ / "linked");  // dangling: a file for now
    // A dangling link matches a name query as a file would.
    EXPECT_EQ(index_.Find(top_, "linked", true), std::vector<fs::path>{top_ / "linked"});

    fs::create_directories(collection);
    test::WriteFile(collection / "Song.lrc", "la");
    EXPECT_EQ(index_.Find(top_, "song.lrc", true), std::vector<fs::path>{top_ / "linked/Song.lrc"});
    // Once its target exists, the link leads to a folder and no longer matches as a name.
    EXPECT_TRUE(index_.Find(top_, "linked", true).empty());

    fs::rename(collection, dir_.path() / "moved");
    EXPECT_TRUE(index_.Find(top_, "song.lrc", true).empty());
    test::WriteFile(dir_.path() / "moved/Other.lrc", "la");  // no longer reached
    ExpectSameAsFreshScan("the linked folder moved away");

    fs::create_directories(collection);
    // Recreating the collection at its old place makes the link lead somewhere again, now with
    // Other.lrc inside.
    fs::rename(dir_.path() / "moved/Other.lrc", collection / "Other.lrc");
    EXPECT_EQ(index_.Find(top_, "other.lrc", true),
              std::vector<fs::path>{top_ / "linked/Other.lrc"});
    // The link turned to a file.
    fs::remove(top_ / "linked");
    // moved/Song.lrc exists from the earlier rename, so the link now leads to a real file and
    // matches as one.
    fs::create_symlink(dir_.path() / "moved/Song.lrc", top_ / "linked");
    EXPECT_EQ(index_.Find(top_, "linked", true), std::vector<fs::path>{top_ / "linked"});
    ExpectSameAsFreshScan("the link turned to a file");
}

// A linked folder that cannot be read when the index is built, made readable later:
// its own parent lies outside the lyrics folder, so no event says so. Returns what
// went wrong, or nothing.
std::string LinkedFolderBecomingReadable(const fs::path& base) {
    const fs::path top = base / "lyrics";
    const fs::path collection = base / "collection";
    fs::create_directories(top);
    fs::create_directories(collection);
    fs::create_directory_symlink(collection, top / "linked");
    test::WriteFile(collection / "Song.lrc", "la");
    // With no permissions the index cannot list the folder. A privileged user ignores permissions,
    // so the test below runs this without privileges.
    fs::permissions(collection, fs::perms::none);
    LyricFileIndex index;
    if (!index.Find(top, "song.lrc", true).empty()) {
        return "a folder that cannot be read was read";
    }
    // Giving the owner full access again must make the next Find read the folder, even with no
    // event about it.
    fs::permissions(collection, fs::perms::owner_all);
    const auto found = index.Find(top, "song.lrc", true);
    if (found != std::vector<fs::path>{top / "linked/Song.lrc"}) {
        return std::to_string(found.size()) + " files found after the folder became readable";
    }
    return {};
}

TEST_F(LyricFileIndexTest, ALinkedFolderThatBecomesReadableIsSeen) {
    // The scenario runs as an unprivileged user, and an empty string means every check passed.
    EXPECT_EQ(testing::AsUnprivilegedUser(
                  dir_.path(), [&] { return LinkedFolderBecomingReadable(dir_.path()); }),
              "");
}

TEST_F(LyricFileIndexTest, ALostEventQueueRebuildsTheIndex) {
    fs::create_directories(top_ / "sub");
    std::ignore = index_.Find(top_, "song.lrc", true);
    // Reads the system's inotify queue limit; when the file cannot be opened, 16384 stays in
    // place.
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    int limit = 16384;
    limitFile >> limit;
    if (limit > 200000) {
        GTEST_SKIP() << "event queue too long to overflow quickly";
    }
    // Creates limit + 1 files, each giving at least one event, so the queue overflows and the
    // index must rebuild.
    for (int i = 0; i <= limit; ++i) {
        test::WriteFile(top_ / "sub" / ("f" + std::to_string(i) + ".txt"), "");
    }
    // A lyric file created after the overflow must still be found.
    test::WriteFile(top_ / "sub/Song.lrc", "la");
    ExpectSameAsFreshScan("after an overflow");
}

TEST_F(LyricFileIndexTest, SignalsPendingChangesOnItsDescriptor) {
    fs::create_directories(top_);
    // There is no descriptor until the first Find builds the index.
    EXPECT_EQ(index_.NotifyFd(), -1);
    std::ignore = index_.Find(top_, "song.lrc", true);
    ASSERT_GE(index_.NotifyFd(), 0);
    pollfd pending{index_.NotifyFd(), POLLIN, 0};
    // A zero timeout only checks: 0 means no change is waiting.
    EXPECT_EQ(::poll(&pending, 1, 0), 0);
    test::WriteFile(top_ / "Song.lrc", "la");
    EXPECT_EQ(::poll(&pending, 1, 0), 1);
    // Refresh consumes the waiting events, so the descriptor is quiet again and the new file is
    // already in the index.
    index_.Refresh();
    EXPECT_EQ(::poll(&pending, 1, 0), 0);
    EXPECT_EQ(index_.Find(top_, "song.lrc", true).size(), 1u);
}

}  // namespace
}  // namespace zelvaro
