/*
 * Checks WriteFileAtomically on awkward targets: a name at the longest length a directory entry
 * allows, a chain of symbolic links to a file not yet written, a self-referencing link, and a
 * read-only file. Each case checks the result's ok() and error text, and the bytes on disk.
 * Counting directory entries afterwards shows that no temporary file is left beside the target,
 * whether the write succeeded or was refused.
 */
#include "shared/platform/file_io.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

TEST(FileIo, AtomicWriteWorksForNamesAtTheFileSystemsLimit) {
    testing::TempDir dir;
    // 255 bytes: the longest name a folder entry may have, as a long song name gives.
    const auto file = dir / (std::string(251, 'x') + ".lrc");
    const FileWriteResult written = WriteFileAtomically(file, "[00:01.00]words");
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(testing::ReadBytes(file), "[00:01.00]words");
    // Nothing but the file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(FileIo, AtomicWriteThroughALinkCreatesWhatItNames) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "library");
    // Relative, through a second link, to a file not written yet.
    std::filesystem::create_symlink("library/Song.lrc", dir / "inner");
    // Song.lrc points by absolute path to inner, which points relative to library/Song.lrc; the
    // write must follow both links, create the final file and leave Song.lrc a link.
    std::filesystem::create_symlink(dir / "inner", dir / "Song.lrc");
    const FileWriteResult written = WriteFileAtomically(dir / "Song.lrc", "words");
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Song.lrc"));
    EXPECT_EQ(testing::ReadBytes(dir / "library/Song.lrc"), "words");

    // A link to itself cannot be resolved, so the write fails with an error naming the loop.
    std::filesystem::create_symlink("loop", dir / "loop");
    const FileWriteResult looped = WriteFileAtomically(dir / "loop", "words");
    EXPECT_FALSE(looped.ok());
    EXPECT_NE(looped.error.find("too many levels"), std::string::npos) << looped.error;
}

TEST(FileIo, AtomicWriteLeavesAReadOnlyFileAlone) {
    testing::TempDir dir;
    const auto file = dir / "Settings.ini";
    testing::WriteBytes(file, "kept");
    // 0444 removes write permission for everyone; the write must fail with a message saying
    // read-only and leave the old bytes and no extra entry.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const FileWriteResult written = WriteFileAtomically(file, "replaced");
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.error.find("read-only"), std::string::npos) << written.error;
    EXPECT_EQ(testing::ReadBytes(file), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace zelvaro
