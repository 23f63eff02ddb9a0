/*
 * Checks LyricOffsets, a store of per-song millisecond offsets kept in an INI file, and its
 * helpers for file keys, for applying an offset to a line time and for the on-screen label. Each
 * fixture test works in a folder of its own under the gtest temp directory, named by process id
 * and test name, and removes it afterwards. Several stores are opened over one file in turn, so
 * that what one writes another must read. The file's exact bytes are compared to pin down its
 * layout, the escaping of keys, and how the file is replaced on each write.
 */
#include "plugin/core/lyrics/lyric_offsets.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>

namespace zelvaro {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged, in binary mode, so CR LF pairs survive into the comparisons.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LyricOffsetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep concurrent runs and separate tests from sharing a folder.
        dir_ = fs::path(::testing::TempDir()) /
               ("offsets_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(LyricOffsetsTest, KeepsEachSongsOffsetAcrossRestarts) {
    const LyricOffsets store = LyricOffsets::InFolder(dir_);
    EXPECT_EQ(store.File(), dir_ / "Offsets.ini");
    EXPECT_EQ(store.Get("Artist - Title"), 0);  // no file yet

    LyricOffsets first = LyricOffsets::InFolder(dir_);
    ASSERT_TRUE(first.Set("Artist - Title", 300).ok());
    ASSERT_TRUE(first.Set("Other - Song", -1'200).ok());
    // Each Set rewrites the file: an [Offsets] section, then one key=value line per song in the
    // order they were set, with CR LF line ends.
    EXPECT_EQ(ReadAll(dir_ / "Offsets.ini"),
              "[Offsets]\r\nArtist - Title=300\r\nOther - Song=-1200\r\n");

    // A new store over the same file, as after a restart.
    LyricOffsets second = LyricOffsets::InFolder(dir_);
    EXPECT_EQ(second.Get("Artist - Title"), 300);
    EXPECT_EQ(second.Get("ARTIST - TITLE"), 300);  // names compare as lyric file names do
    EXPECT_EQ(second.Get("Other - Song"), -1'200);
    EXPECT_EQ(second.Get("Unknown - Song"), 0);

    // Clearing removes the song's line from the file as well as from the store.
    ASSERT_TRUE(second.Clear("Artist - Title").ok());
    EXPECT_EQ(second.Get("Artist - Title"), 0);
    EXPECT_EQ(ReadAll(dir_ / "Offsets.ini"), "[Offsets]\r\nOther - Song=-1200\r\n");
    // Clearing what is not there writes nothing.
    ASSERT_TRUE(second.Clear("Never - Set").ok());
    // An empty song name is refused and nothing is kept for it.
    EXPECT_FALSE(second.Set("", 100).ok());
    EXPECT_EQ(second.Get(""), 0);
}

TEST_F(LyricOffsetsTest, AdjustStepsAndSaturates) {
    LyricOffsets store(dir_ / "Offsets.ini");
    for (int i = 0; i < 3; ++i) {
        // Three steps of kLyricOffsetStepMs give 100, 200 and 300, so a step is 100 ms; one step
        // back then gives 200.
        EXPECT_EQ(store.Adjust("A - B", kLyricOffsetStepMs).offsetMs, (i + 1) * 100);
    }
    EXPECT_EQ(store.Adjust("A - B", -kLyricOffsetStepMs).offsetMs, 200);
    EXPECT_EQ(store.Get("A - B"), 200);
    ASSERT_TRUE(store.Set("A - B", std::numeric_limits<std::int32_t>::max()).ok());
    // 2147483647 plus 100 stays at 2147483647 instead of wrapping to a negative offset.
    EXPECT_EQ(store.Adjust("A - B", 100).offsetMs, std::numeric_limits<std::int32_t>::max());
    // A store that cannot be written keeps the offset in force and says why.
    LyricOffsets nowhere(dir_ / "missing-folder" / "Offsets.ini");
    const LyricOffsets::Change failed = nowhere.Adjust("A - B", 100);
    // With no file, the offset in force is 0, and the failed write leaves it at 0 rather than 100.
    EXPECT_EQ(failed.offsetMs, 0);
    EXPECT_FALSE(failed.status.ok());
    EXPECT_FALSE(failed.status.message.empty());
}

TEST_F(LyricOffsetsTest, OddSongNamesRoundTrip) {
    // Names that carry "=", "%", a leading "[" or ";", spaces at both ends, control characters,
    // invalid UTF-8 and DEL; each gets an offset 100 ms above the one before and must read back
    // from a fresh store over the same file.
    const std::string names[] = {
        "AC=DC - Back",
        "100% Pure - Love",
        "%41 is not A",
        "[Bracket] - Song",
        ";Semicolon - Song",
        "Name = Value",
        " leading and trailing ",
        "Tab\tand\nline break\r",
        "\xC3\x9Cn\xC3\xAF - \xE6\xAD\x8C",  // Ünï - 歌
        "Bad \xFF\xFE bytes - \xC3",
        "\x7F",
    };
    LyricOffsets store(dir_ / "Offsets.ini");
    std::int32_t ms = 100;
    for (const std::string& name : names) {
        ASSERT_TRUE(store.Set(name, ms).ok()) << name;
        EXPECT_EQ(DecodeOffsetKey(EncodeOffsetKey(name)), name);
        ms += 100;
    }
    const LyricOffsets reread(dir_ / "Offsets.ini");
    ms = 100;
    for (const std::string& name : names) {
        EXPECT_EQ(reread.Get(name), ms) << name;
        ms += 100;
    }
    // Ordinary names stay readable in the file.
    EXPECT_EQ(EncodeOffsetKey("Artist - Title (Live)"), "Artist - Title (Live)");
    // Only what would disturb the INI layout is escaped as %XX: "=", a "[" at the start and spaces
    // at either end, while a later "]" and inner spaces stay as they are.
    EXPECT_EQ(EncodeOffsetKey("AC=DC"), "AC%3DDC");
    EXPECT_EQ(EncodeOffsetKey("[x] y"), "%5Bx] y");
    EXPECT_EQ(EncodeOffsetKey(" a b "), "%20a b%20");
    // A "%" not followed by two hex digits is kept as written when decoding.
    EXPECT_EQ(DecodeOffsetKey("50% off %zz %4"), "50% off %zz %4");
}

TEST_F(LyricOffsetsTest, WritesAtomicallyAndKeepsOtherLines) {
    const fs::path file = dir_ / "Offsets.ini";
    // A comment line and LF line ends: Set must change only the Old - Song value and keep the rest
    // byte for byte.
    std::ofstream(file, std::ios::binary) << "; by ear\n[Offsets]\nOld - Song=500\n";
    // A hard link sees the old file: a write in place would change it too.
    fs::create_hard_link(file, dir_ / "before.ini");
    const fs::path lyricFile = dir_ / "Old - Song.lrc";
    std::ofstream(lyricFile, std::ios::binary) << "[00:01.00]A\r\n";

    LyricOffsets store(file);
    ASSERT_TRUE(store.Set("Old - Song", 600).ok());
    EXPECT_EQ(ReadAll(file), "; by ear\n[Offsets]\nOld - Song=600\n");
    // before.ini still reads 500, so Set wrote a new file and put it under the old name instead of
    // writing into the old file.
    EXPECT_EQ(ReadAll(dir_ / "before.ini"), "; by ear\n[Offsets]\nOld - Song=500\n");
    // Setting a song's offset leaves that song's lyric file unchanged.
    EXPECT_EQ(ReadAll(lyricFile), "[00:01.00]A\r\n");
}

TEST(LyricOffsets, BakingGivesTheTimeALineIsShownAt) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // The offset is added to the line time: 1000+300 gives 1300 and 1000-300 gives 700. A sum
    // below zero (200-300) is held at 0, and 2147483647+1 stays at 2147483647. A time of -1 passes
    // through unchanged whatever the offset.
    const std::tuple<std::int32_t, std::int32_t, std::int32_t> cases[] = {
        {1'000, 300, 1'300}, {1'000, -300, 700}, {200, -300, 0},
        {-1, 300, -1},       {kMax, 1, kMax},    {5'000, 0, 5'000},
    };
    for (const auto& [time, offset, baked] : cases) {
        EXPECT_EQ(BakeLyricOffset(time, offset), baked) << time << " + " << offset;
    }
}

TEST(LyricOffsetLabel, ShowsSecondsWithSign) {
    // Seconds with at least one decimal and more only as needed: -1250 gives -1.25 and 5 gives
    // +0.005. Zero has no sign, and the smallest int32 value is shown in full.
    const std::pair<std::int32_t, const char*> cases[] = {
        {300, "Lyrics +0.3 s"},
        {-300, "Lyrics -0.3 s"},
        {0, "Lyrics 0.0 s"},
        {1'000, "Lyrics +1.0 s"},
        {-1'250, "Lyrics -1.25 s"},
        {5, "Lyrics +0.005 s"},
        {std::numeric_limits<std::int32_t>::min(), "Lyrics -2147483.648 s"},
    };
    for (const auto& [ms, label] : cases) {
        EXPECT_EQ(LyricOffsetLabel(ms), label);
    }
}

}  // namespace
}  // namespace zelvaro
