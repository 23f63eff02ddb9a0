#include "shared/platform/file_io.h"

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

}  // namespace
}  // namespace zelvaro
