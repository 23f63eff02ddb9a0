#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/core/lyrics/text_lyrics.h"

namespace zelvaro {
namespace {

using namespace std::string_literals;
using Lines = std::vector<TLyricTextLine>;
constexpr std::int32_t kLate = TTextLyrics::kUntimedLastLineMs;

// UTF-16 bytes with a byte-order mark, from UTF-16 code units.
std::string Utf16File(std::u16string_view units, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : units) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

class LyricFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("lyrics_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path dir_;
};

TEST_F(LyricFileTest, ReadsEveryEncodingAndFileLineBreak) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
        bool hasTimestamps;
    };
    const std::u16string sample = u"[00:01.00]Caf\u00e9\r\n[00:02.50]\u03a9 \u201cq\u201d";
    const Lines sampleLines = {{"Caf\xC3\xA9", 1'000},
                               {"\xCE\xA9 \xE2\x80\x9Cq\xE2\x80\x9D", 2'500}};
    const Case cases[] = {
        {"utf-16 little-endian", Utf16File(sample, false), sampleLines, true},
        {"utf-16 big-endian", Utf16File(sample, true), sampleLines, true},
        // The mark is dropped, so the first line's stamp is read.
        {"utf-8 with mark",
         "\xEF\xBB\xBF[00:01.00]Caf\xC3\xA9\r\n[00:02.50]\xCE\xA9 \xE2\x80\x9Cq\xE2\x80\x9D",
         sampleLines, true},
        {"utf-8 without mark",
         "[00:01.00]Caf\xC3\xA9\n[00:02.50]\xCE\xA9 \xE2\x80\x9Cq\xE2\x80\x9D", sampleLines, true},
        {"windows-1252",
         "[00:01]Caf\xE9\r\n[00:02]\x93q\x94",
         {{"Caf\xC3\xA9", 1'000}, {"\xE2\x80\x9Cq\xE2\x80\x9D", 2'000}},
         true},
        {"file line breaks",
         "[00:01]A\v[00:02]B\f[00:03]C\xE2\x80\xA8[00:04]D\xE2\x80\xA9[00:05]E",
         {{"A", 1'000}, {"B", 2'000}, {"C", 3'000}, {"D", 4'000}, {"E", 5'000}},
         true},
        {"utf-16 paragraph separator",
         Utf16File(u"[00:01]A\u2029[00:02]B", false),
         {{"A", 1'000}, {"B", 2'000}},
         true},
        {"NUL ends the text",
         "[00:01]A\n[00:02]B\0\n[00:03]C"s,
         {{"A", 1'000}, {"B", 2'000}},
         true},
        {"utf-16 NUL ends the text",
         Utf16File(u"[00:01]A\r\n[00:02]B\0C"s, true),
         {{"A", 1'000}, {"B", 2'000}},
         true},
        // Lines are joined with CR LF between them, so an empty last line is lost.
        {"empty last line", "Hello\n\n", {{"Hello", kLate}}, true},
        {"empty file", "", {}, false},
        {"only header tags", "[ar:Some Artist]\r\n[ti:Some Title]\r\n", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTextLyrics lyrics;
        lyrics.HasTimestamps = !c.hasTimestamps;
        EXPECT_TRUE(lyrics.LoadLyricFile(Write("song.lrc", c.bytes)));
        EXPECT_EQ(lyrics.Lines(), c.lines);
        EXPECT_EQ(lyrics.HasTimestamps, c.hasTimestamps);
    }
}

TEST_F(LyricFileTest, UnreadableFileClearsLinesAndReachesTheCaller) {
    const std::string missing = (dir_ / "missing.lrc").string();
    for (const std::string& path : {missing, dir_.string()}) {
        SCOPED_TRACE(path);
        TTextLyrics lyrics;
        lyrics.LoadFromText("[00:01]A\n[00:02]B");
        try {
            (void)lyrics.LoadLyricFile(path);
            ADD_FAILURE() << "no error";
        } catch (const LyricFileError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_TRUE(lyrics.Lines().empty());
        EXPECT_TRUE(lyrics.HasTimestamps);  // only a load sets it
    }
}

}  // namespace
}  // namespace zelvaro
