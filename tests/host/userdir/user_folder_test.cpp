/*
 * Tests the per-user folder built from an installed player tree: where it goes, and which of its
 * entries are links into the tree and which are real files. A tree without the install marker is
 * used in place and nothing is created; an installed one gets a folder in the user's data
 * location. Shared parts are linked there, while the agent and the files a user may edit are
 * copied. PrepareUserFolder must also survive several processes building the same folder at once,
 * re-aim links on an upgrade while keeping the user's files, and ChoosePlayerPath falls back to
 * the installed path with a reason when the folder cannot be made.
 */
#include "host/core/userdir/user_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace zelvaro::host {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// An installed tree as the install step lays it out, with a default filter file.
void MakeInstalledTree(const fs::path& tree, std::string_view agentBytes = "agent v1") {
    // kInstalledMarker marks the tree as installed; removing it, as the staged-tree test does,
    // makes ChoosePlayerPath use the tree in place.
    fs::create_directories(tree / "lib");
    fs::create_directories(tree / "demo");
    fs::create_directories(tree / "Plugins/Zelvaro/Help");
    fs::create_directories(tree / "Plugins/Zelvaro/lyrics");
    WriteBytes(tree / "zelvaro", "host");
    WriteBytes(tree / "lib/libx.so", "lib");
    WriteBytes(tree / "Plugins/vis_Zelvaro.so", "plugin");
    WriteBytes(tree / "Plugins/Zelvaro/ZelvaroAgent", agentBytes);
    WriteBytes(tree / "Plugins/Zelvaro/Filters.ini", "[Filters]\n");
    WriteBytes(tree / "Plugins/Zelvaro/Help/index.html", "help");
    WriteBytes(tree / "Plugins/Zelvaro/lyrics/Demo.lrc", "[00:01.00]demo");
    WriteBytes(tree / kInstalledMarker, "");
}

// An absolute XDG data folder is used as given plus "zelvaro"; an unset, empty or relative one
// falls back to the home's .local/share, and with no home either the result is an empty path.
TEST(UserFolder, Location) {
    const struct {
        const char* xdg;
        const char* home;
        fs::path expected;
    } cases[] = {
        {"/x/data", "/home/u", "/x/data/zelvaro"},
        {nullptr, "/home/u", "/home/u/.local/share/zelvaro"},
        {"", "/home/u", "/home/u/.local/share/zelvaro"},
        {"relative/data", "/home/u", "/home/u/.local/share/zelvaro"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserFolderLocation(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// With the marker gone the executable is returned unchanged and no data folder is created.
TEST(UserFolder, StagedTreeRecordsItselfAndMakesNothing) {
    TempDir dir;
    MakeInstalledTree(dir / "tree");
    fs::remove(dir / "tree" / kInstalledMarker);
    const auto exe = dir / "tree/zelvaro";
    const auto choice = ChoosePlayerPath(exe, (dir / "data").c_str(), nullptr);
    EXPECT_EQ(choice.executable, exe.string());
    EXPECT_EQ(choice.error, "");
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST(UserFolder, InstalledTreeGetsACompleteFolderOfTheUsersOwn) {
    TempDir dir;
    const auto tree = dir / "tree";
    MakeInstalledTree(tree);
    const auto choice = ChoosePlayerPath(tree / "zelvaro", (dir / "data").c_str(), nullptr);
    ASSERT_EQ(choice.error, "");
    const auto mine = dir / "data/zelvaro";
    // With an installed tree the chosen executable is the link inside the user's folder, not the
    // tree's own file.
    EXPECT_EQ(choice.executable, (mine / "zelvaro").string());

    // Each of these is a link holding the tree's absolute path, so upgrades only need to re-aim
    // them.
    for (const char* linked :
         {"zelvaro", "lib", "demo", "Plugins/vis_Zelvaro.so", "Plugins/Zelvaro/Help"}) {
        EXPECT_TRUE(fs::is_symlink(mine / linked)) << linked;
        EXPECT_EQ(fs::read_symlink(mine / linked), tree / linked) << linked;
    }
    // symlink_status does not follow links, so a link to a directory would fail here: these must
    // be real folders that can hold the user's own files beside the links.
    for (const char* real : {"Plugins", "Plugins/Zelvaro", "Plugins/Zelvaro/lyrics"}) {
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(mine / real))) << real;
    }
    EXPECT_FALSE(fs::is_symlink(mine / "Plugins/Zelvaro/Filters.ini"));
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/Filters.ini"), "[Filters]\n");
    EXPECT_FALSE(fs::is_symlink(mine / "Plugins/Zelvaro/ZelvaroAgent"));
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/ZelvaroAgent"), "agent v1");
    // symlink_status makes even a dangling link to the marker count as present, so the marker is
    // neither copied nor linked.
    EXPECT_FALSE(fs::exists(fs::symlink_status(mine / kInstalledMarker)));
    EXPECT_FALSE(fs::is_symlink(mine / "Plugins/Zelvaro/lyrics/Demo.lrc"));
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/lyrics/Demo.lrc"), "[00:01.00]demo");
}

// Two players started at the same moment on a first run (a session restoring both):
// each makes the same folder, and neither may fail for the other's files.
TEST(UserFolder, PlayersStartingAtOnceBothGetTheFolder) {
    TempDir dir;
    const auto tree = dir / "tree";
    // A large agent keeps the copies going long enough to overlap.
    MakeInstalledTree(tree, std::string(8 << 20, 'a'));
    // Five rounds, each with a fresh folder, so every round is a first run.
    for (int round = 0; round < 5; ++round) {
        const auto folder = dir / ("data" + std::to_string(round));
        std::vector<pid_t> children;
        for (int i = 0; i < 3; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The child ends with _exit so the forked copy of the test runner does not run its
            // exit handlers; its status is 0 exactly when PrepareUserFolder returns no error.
            if (child == 0) {
                ::_exit(PrepareUserFolder(tree, folder).empty() ? 0 : 1);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        // 8u << 20 = 8388608 bytes, the whole agent, so no process saw a partial copy.
        EXPECT_EQ(fs::file_size(folder / "Plugins/Zelvaro/ZelvaroAgent"), 8u << 20);
        // The folder must hold as many entries as the tree's Plugins/Zelvaro (agent, Filters.ini,
        // Help, lyrics): any extra entry would be a leftover temporary copy.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Plugins/Zelvaro"),
                                fs::directory_iterator()),
                  std::distance(fs::directory_iterator(tree / "Plugins/Zelvaro"),
                                fs::directory_iterator()))
            << "no temporary copy left behind";
    }
}

// The first preparation is from "old"; the user then edits files, adds new ones and replaces the
// demo link with a file before preparing again from "new".
TEST(UserFolder, UpgradeReaimsLinksAndKeepsTheUsersFiles) {
    TempDir dir;
    MakeInstalledTree(dir / "old");
    const auto mine = dir / "data/zelvaro";
    ASSERT_EQ(PrepareUserFolder(dir / "old", mine), "");
    WriteBytes(mine / "Plugins/Zelvaro/Settings.ini", "[Settings]\nFontSize=9\n");
    WriteBytes(mine / "Plugins/Zelvaro/Filters.ini", "[Filters]\nmine=1\n");
    WriteBytes(mine / "Plugins/Zelvaro/lyrics/Song.lrc", "[00:01.00]la");
    WriteBytes(mine / "Plugins/Zelvaro/lyrics/Demo.lrc", "[00:02.00]edited");
    WriteBytes(mine / "Plugins/Zelvaro/Zelvaro.log", "log");
    // The user replaced a link with a file of their own: it stays theirs.
    fs::remove(mine / "demo");
    WriteBytes(mine / "demo", "mine");

    MakeInstalledTree(dir / "new", "agent v2");
    WriteBytes(dir / "new/Plugins/Zelvaro/Filters.ini", "[Filters]\nnew=1\n");
    WriteBytes(dir / "new/Plugins/Zelvaro/lyrics/Demo.lrc", "[00:01.00]demo v2");
    WriteBytes(dir / "new/Plugins/Zelvaro/lyrics/Bonus.lrc", "[00:01.00]bonus");
    ASSERT_EQ(PrepareUserFolder(dir / "new", mine), "");

    // Links now point into the new tree, and the agent is the new copy.
    EXPECT_EQ(fs::read_symlink(mine / "zelvaro"), dir / "new/zelvaro");
    EXPECT_EQ(fs::read_symlink(mine / "Plugins/vis_Zelvaro.so"),
              dir / "new/Plugins/vis_Zelvaro.so");
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/ZelvaroAgent"), "agent v2");
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/Settings.ini"), "[Settings]\nFontSize=9\n");
    // The user's edited Filters.ini and Demo.lrc win over the new tree's versions, while
    // Bonus.lrc, absent before, is copied in.
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/Filters.ini"), "[Filters]\nmine=1\n");
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/lyrics/Song.lrc"), "[00:01.00]la");
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/lyrics/Demo.lrc"), "[00:02.00]edited");
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/lyrics/Bonus.lrc"), "[00:01.00]bonus");
    EXPECT_EQ(ReadBytes(mine / "Plugins/Zelvaro/Zelvaro.log"), "log");
    EXPECT_EQ(ReadBytes(mine / "demo"), "mine");
}

// With no XDG folder each home gets its own .local/share/zelvaro, and a change in one user's copy
// leaves the other's default file untouched.
TEST(UserFolder, TwoUsersStayApart) {
    TempDir dir;
    MakeInstalledTree(dir / "tree");
    const auto a = ChoosePlayerPath(dir / "tree/zelvaro", nullptr, (dir / "a").c_str());
    const auto b = ChoosePlayerPath(dir / "tree/zelvaro", nullptr, (dir / "b").c_str());
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(b.error, "");
    EXPECT_NE(a.executable, b.executable);
    WriteBytes(dir / "a/.local/share/zelvaro/Plugins/Zelvaro/Filters.ini", "a");
    EXPECT_EQ(ReadBytes(dir / "b/.local/share/zelvaro/Plugins/Zelvaro/Filters.ini"), "[Filters]\n");
}

// A regular file at the data path blocks the folder; the installed executable is returned and the
// error names the blocked path.
TEST(UserFolder, UnusableDataFolderFallsBackToTheInstalledPathWithAReason) {
    TempDir dir;
    MakeInstalledTree(dir / "tree");
    // A file where the data folder should be cannot hold the player folder (a locked
    // folder would not do: tests may run as root).
    WriteBytes(dir / "blocked", "");
    const auto choice = ChoosePlayerPath(dir / "tree/zelvaro", (dir / "blocked").c_str(), nullptr);
    EXPECT_EQ(choice.executable, (dir / "tree/zelvaro").string());
    EXPECT_NE(choice.error.find("blocked"), std::string::npos) << choice.error;
}

}  // namespace
}  // namespace zelvaro::host
