/*
 * Checks TTextLyrics::LoadLyricFile on files written into a per-test folder under the gtest temp
 * directory. Covered are how bytes are decoded (UTF-16 with either byte-order mark, UTF-8 with or
 * without one, a legacy code page guessed or set) and which characters end a line. Also covered
 * are how stamps and [offset:] become line times and what a missing file or one that is not a
 * regular file does to the lines. Files longer than kMaxLyricFileBytes, and stamps that would
 * repeat a long text past kMaxLyricTextBytes, must be cut and reported. Each case compares the
 * lines, HasTimestamps and the LyricFileResult status, message and charset.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/core/lyrics/text_lyrics.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

using namespace std::string_literals;
using Lines = std::vector<TLyricTextLine>;
// The time TTextLyrics gives a last line without a stamp of its own, as "Hello" in the "empty last
// line" case.
constexpr std::int32_t kLate = TTextLyrics::kUntimedLastLineMs;

// UTF-16 bytes with a byte-order mark, from UTF-16 code units.
std::string Utf16File(std::u16string_view units, bool bigEndian) {
    // The byte-order mark comes first: FE FF for big-endian, FF FE for little-endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : units) {
        // Each code unit is split into its high and low byte and written in the chosen order; code
        // unit 0x0041 becomes 00 41 big-endian or 41 00 little-endian.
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

    // Writes the bytes unchanged under dir_ and returns the path; writing a name again replaces
    // its earlier content.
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
    // One pair of stamped lines serves four encodings, and each must decode to sampleLines: the
    // first line at 1000 ms, the second at 2500 ms.
    const std::u16string sample = u"[00:01.00]Caf\u00e9\r\n[00:02.50]\u03a9 \u201cq\u201d";
    const Lines sampleLines = {{"Caf\xC3\xA9", 1'000},
                               {"\xCE\xA9 \xE2\x80\x9Cq\xE2\x80\x9D", 2'500}};
    // "[00:01]" without hundredths gives 1000 ms. Bytes that are not valid UTF-8 are read as
    // windows-1252. Vertical tab, form feed and the two Unicode separators each end a line, and
    // text after a NUL is dropped. The "s" suffix keeps the NUL inside the std::string. An empty
    // file, or one holding only header tags, still loads, with no lines and HasTimestamps false.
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
        // Starts opposite to the expected value, so the check proves the load set it.
        lyrics.HasTimestamps = !c.hasTimestamps;
        const LyricFileResult result = lyrics.LoadLyricFile(Write("song.lrc", c.bytes));
        EXPECT_EQ(result.status, LyricFileStatus::Loaded);
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(lyrics.Lines(), c.lines);
        EXPECT_EQ(lyrics.HasTimestamps, c.hasTimestamps);
    }
}

TEST_F(LyricFileTest, ReadsLegacyCodePagesAndSaysWhichItUsed) {
    // One lyric line, as a legacy editor saved it and as UTF-8.
    const std::string gbk =
        "\xCE\xD2\xC3\xC7\xD2\xBB\xC6\xF0\xD7\xDF\xB9\xFD\xB5\xC4\xC8\xD5\xD7\xD3";
    const std::string chinese =
        "\xE6\x88\x91\xE4\xBB\xAC\xE4\xB8\x80\xE8\xB5\xB7\xE8\xB5\xB0\xE8\xBF\x87\xE7\x9A\x84\xE6"
        "\x97\xA5\xE5\xAD\x90";  // 我们一起走过的日子
    const std::string shiftJis =
        "\x96\xE9\x8B\xF3\x82\xC9\x8B\x50\x82\xAD\x90\xAF\x82\xCC\x82\xE6\x82\xA4\x82\xC9";
    const std::string japanese =
        "\xE5\xA4\x9C\xE7\xA9\xBA\xE3\x81\xAB\xE8\xBC\x9D\xE3\x81\x8F\xE6\x98\x9F\xE3\x81\xAE\xE3"
        "\x82\x88\xE3\x81\x86\xE3\x81\xAB";  // 夜空に輝く星のように
    const std::string cp1251 =
        "\xDF \xEF\xEE\xEC\xED\xFE \xF7\xF3\xE4\xED\xEE\xE5 \xEC\xE3\xED\xEE\xE2\xE5\xED\xFC\xE5";
    const std::string russian =
        "\xD0\xAF \xD0\xBF\xD0\xBE\xD0\xBC\xD0\xBD\xD1\x8E \xD1\x87\xD1\x83\xD0\xB4\xD0\xBD\xD0\xBE"
        "\xD0\xB5 \xD0\xBC\xD0\xB3\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C\xD0\xB5";
    struct Case {
        const char* name;
        std::string line;  // after "[00:01.00]"
        std::string setting;
        std::string text;
        const char* charset;
    };
    // With "auto" the code page is chosen from the bytes and named in result.charset with the
    // spellings shown; a set charset is used as given and reported in the setting's own spelling.
    const Case cases[] = {
        {"gbk", gbk, "auto", chinese, "GB18030"},
        {"shift-jis", shiftJis, "auto", japanese, "CP932"},
        {"windows-1251", cp1251, "auto", russian, "WINDOWS-1251"},
        {"latin stays windows-1252", "Caf\xE9 cr\xE8me", "auto", "Caf\xC3\xA9 cr\xC3\xA8me",
         "windows-1252"},
        {"forced charset", "\xCF\xF0\xE8\xE2\xE5\xF2", "windows-1251",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "windows-1251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTextLyrics lyrics;
        lyrics.LegacyCharset = c.setting;
        const LyricFileResult result =
            lyrics.LoadLyricFile(Write("song.lrc", "[ti:Song]\r\n[00:01.00]" + c.line + "\r\n"));
        EXPECT_EQ(result.status, LyricFileStatus::Loaded);
        EXPECT_EQ(result.charset, c.charset);
        EXPECT_EQ(lyrics.Lines(), (Lines{{c.text, 1'000}}));
    }
}

TEST_F(LyricFileTest, FileOffsetIsAppliedAndReported) {
    TTextLyrics lyrics;
    const LyricFileResult result = lyrics.LoadLyricFile(
        Write("song.lrc", "[ar:Artist]\r\n[offset:+300]\r\n[00:01.000]A\r\n[0:02.5]B\r\n"));
    EXPECT_EQ(result.charset, "UTF-8");
    EXPECT_EQ(lyrics.FileOffsetMs(), 300);
    EXPECT_EQ(lyrics.Lines(), (Lines{{"A", 700}, {"B", 2'200}}));
    EXPECT_TRUE(lyrics.HasTimestamps);
}

TEST_F(LyricFileTest, UnreadableFileClearsLinesAndIsReportedToTheCaller) {
    const std::string missing = (dir_ / "missing.lrc").string();
    const std::string dangling = (dir_ / "dangling.lrc").string();
    std::filesystem::create_symlink(dir_ / "gone.lrc", dangling);
    // A pipe would block a reader that opened it, or never end.
    const std::string pipe = (dir_ / "pipe.lrc").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string linkToPipe = (dir_ / "link-to-pipe.lrc").string();
    std::filesystem::create_symlink(pipe, linkToPipe);
    const struct {
        std::string path;
        LyricFileStatus status;
    } cases[] = {
        {missing, LyricFileStatus::NotFound},         {dangling, LyricFileStatus::NotFound},
        {dir_.string(), LyricFileStatus::Unreadable}, {pipe, LyricFileStatus::Unreadable},
        {linkToPipe, LyricFileStatus::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TTextLyrics lyrics;
        // Fills the lines and sets HasTimestamps first, so the checks show a failed load empties
        // the lines but keeps the flag.
        lyrics.LoadFromText("[00:01]A\n[00:02]B");
        const LyricFileResult result = lyrics.LoadLyricFile(c.path);
        EXPECT_EQ(result.status, c.status);
        EXPECT_FALSE(result.loaded());
        // The message names the path that failed.
        EXPECT_NE(result.message.find(c.path), std::string::npos) << result.message;
        EXPECT_TRUE(lyrics.Lines().empty());
        EXPECT_TRUE(lyrics.HasTimestamps);  // only a load sets it
    }
}

TEST_F(LyricFileTest, LargeFileIsReadUpToTheLimitAndCutAtItsLastWholeLine) {
    // Lines of one width whose text is not ASCII, so that the limit falls inside a line
    // and a careless cut would split a character or keep half a line.
    const std::u16string line = u"[01:02.03]\u00e9\u00e9\u00e9 line words\r\n";
    std::string utf8Line;
    // Every unit of this line is a single BMP code unit, not a surrogate, so converting unit by
    // unit gives correct UTF-8.
    for (const char16_t u : line) {
        text::AppendUtf8(utf8Line, u);
    }
    struct Case {
        const char* name;
        std::string mark;
        std::string line;
    };
    const Case cases[] = {
        {"utf-8", "", utf8Line},
        {"utf-16", "\xFF\xFE", Utf16File(line, false).substr(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.mark;
        // 4096 bytes past the limit, so the limit falls inside some line.
        while (bytes.size() < kMaxLyricFileBytes + 4096) {
            bytes += c.line;
        }
        const std::string path = Write("big.lrc", bytes);

        TTextLyrics lyrics;
        const LyricFileResult result = lyrics.LoadLyricFile(path);
        EXPECT_EQ(result.status, LyricFileStatus::Cut);
        EXPECT_TRUE(result.loaded());
        EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
        // Exactly the lines that fit the limit whole, each decoded as it was written.
        EXPECT_EQ(lyrics.Lines().size(), (kMaxLyricFileBytes - c.mark.size()) / c.line.size());
        // "[01:02.03]" is 62 s and 3 hundredths: 62 * 1000 + 30 = 62030 ms.
        const TLyricTextLine expected{"\xC3\xA9\xC3\xA9\xC3\xA9 line words", 62'030};
        EXPECT_EQ(std::count(lyrics.Lines().begin(), lyrics.Lines().end(), expected),
                  static_cast<std::ptrdiff_t>(lyrics.Lines().size()));
    }
}

// No CR or LF within the limit: the lines end in U+2028 (or never), and the cut must
// still not split a character, or the whole file would read as Windows-1252.
TEST_F(LyricFileTest, ALargeFileWithoutLineFeedsIsCutBetweenCharacters) {
    // Units of five and two bytes: a cut made at the limit in bytes can land inside a character
    // unless it is moved back to a boundary.
    const struct {
        const char* name;
        std::string unit;
        std::size_t firstLines;
        std::string first;
    } cases[] = {
        {"line separators", "\xD0\x96\xE2\x80\xA8", 2, "\xD0\x96"},
        {"one endless line", "\xD0\x96", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        while (bytes.size() < kMaxLyricFileBytes + 10) {
            bytes += c.unit;
        }
        TTextLyrics lyrics;
        const LyricFileResult result = lyrics.LoadLyricFile(Write("big.lrc", bytes));
        EXPECT_EQ(result.status, LyricFileStatus::Cut);
        EXPECT_EQ(result.charset, "UTF-8");
        // With separators the first line is the lone two-byte character; the endless line is
        // checked only for being there.
        ASSERT_GE(lyrics.Lines().size(), c.firstLines);
        if (!c.first.empty()) {
            EXPECT_EQ(lyrics.Lines()[0].Text, c.first);
        }
    }
}

// Each time stamp of a line repeats its text: thousands of stamps before a long text
// must not multiply a small file into gigabytes.
TEST_F(LyricFileTest, StampsRepeatingALongLineAreBoundedInTheTextTheyMake) {
    std::string bytes;
    // 20000 stamps share one text of 1 MiB; a copy per stamp would come to 20,971,520,000 bytes.
    for (int i = 0; i < 20'000; ++i) {
        bytes += "[0:0]";
    }
    bytes += std::string(1024 * 1024, 'x') + "\r\n";
    TTextLyrics lyrics;
    const LyricFileResult result = lyrics.LoadLyricFile(Write("stamps.lrc", bytes));
    EXPECT_EQ(result.status, LyricFileStatus::Cut);
    // The message says how many lines were kept, here 16 copies of the 1 MiB text.
    EXPECT_NE(result.message.find("only the first 16 lines"), std::string::npos) << result.message;
    std::size_t textBytes = 0;
    for (const auto& line : lyrics.Lines()) {
        textBytes += line.Text.size();
    }
    EXPECT_LE(textBytes, kMaxLyricTextBytes);
    EXPECT_EQ(lyrics.Lines().size(), 16u);
}

}  // namespace
}  // namespace zelvaro
