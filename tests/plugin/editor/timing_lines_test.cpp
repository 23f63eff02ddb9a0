// The timing editor's rules on plain lines: keeping the columns equally long, nudging,
// the current line, the seek target, the save path and the saved text.

#include "plugin/core/editor/timing_lines.h"
#include "plugin/core/lyrics/text_lyrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvaro {
namespace {

using Lines = std::vector<std::string>;

// A log sink that drops every message, for the calls that need one.
const LogFunction kNoLog = [](std::string_view, std::string_view) {};

TEST(TimingLinesTest, TheTimingColumnFollowsTheLyricColumn) {
    const Lines four{"0:01.00", "0:02.00", "0:03.00", "0:04.00"};
    const struct {
        const char* what;
        Lines timing;
        int lyricLines, caret;
        Lines expected;
    } cases[] = {
        {"Enter at the end of line 2 of 4: the new line takes the stamp below it",
         four,
         5,
         3,
         {"0:01.00", "0:02.00", "0:03.00", "0:03.00", "0:04.00"}},
        {"Enter at the end of the last line: 15:00.00",
         four,
         5,
         5,
         {"0:01.00", "0:02.00", "0:03.00", "0:04.00", "15:00.00"}},
        {"three lines pasted into line 2: three copies of the following stamp",
         four,
         7,
         5,
         {"0:01.00", "0:02.00", "0:03.00", "0:03.00", "0:03.00", "0:03.00", "0:04.00"}},
        {"Backspace at the start of line 4 removes stamp 4",
         four,
         3,
         3,
         {"0:01.00", "0:02.00", "0:03.00"}},
        {"everything deleted: the first stamp stays", four, 1, 1, {"0:01.00"}},
        {"a blank following stamp gives 15:00.00",
         {"0:01.00", "  "},
         3,
         2,
         {"0:01.00", "15:00.00", "  "}},
        {"a caret above the added lines puts them at the top",
         four,
         6,
         1,
         {"0:01.00", "0:01.00", "0:01.00", "0:02.00", "0:03.00", "0:04.00"}},
        {"a caret past the end removes the last stamps", four, 2, 9, {"0:01.00", "0:02.00"}},
        {"from nothing", {}, 2, 2, {"15:00.00", "15:00.00"}},
        {"no change", four, 4, 2, four},
    };
    for (const auto& c : cases) {
        Lines timing = c.timing;
        // The vector is changed in place.
        AlignTimingLines(timing, c.lyricLines, c.caret);
        EXPECT_EQ(timing, c.expected) << c.what;
    }
}

TEST(TimingLinesTest, NudgesNeverGoBelowZero) {
    // A nudge is in milliseconds: -100 from 0.05 s stops at zero, and +100 from 59.95 s carries
    // into the minutes.
    EXPECT_EQ(NudgeStamp("0:00.05", -100, kNoLog), "0:00.00");
    EXPECT_EQ(NudgeStamp("0:59.95", 100, kNoLog), "1:00.05");
    EXPECT_EQ(NudgeStamp("0:00.00", -100, kNoLog), "0:00.00");
}

TEST(TimingLinesTest, TheCurrentLineIsTheLastStampedBeforeThePosition) {
    const Lines timing{"0:10.00", "0:20.00", "0:30.00"};
    EXPECT_EQ(CurrentEditLine(timing, 5000, kNoLog), -1);
    // A stamp exactly at the position is not yet current; it must lie strictly before the
    // position.
    EXPECT_EQ(CurrentEditLine(timing, 10000, kNoLog), -1);
    EXPECT_EQ(CurrentEditLine(timing, 10010, kNoLog), 0);
    EXPECT_EQ(CurrentEditLine(timing, 25000, kNoLog), 1);
    EXPECT_EQ(CurrentEditLine(timing, 99000, kNoLog), 2);
    EXPECT_EQ(CurrentEditLine({}, 99000, kNoLog), -1);
}

TEST(TimingLinesTest, SeeksStopShortOfTheSongsEnd) {
    // 205 000 ms lies past a 200 000 ms song, so the seek stops 100 ms short. A length of -1
    // applies no cap.
    EXPECT_EQ(SeekTarget("3:25.00", 200000, kNoLog), 199900);
    EXPECT_EQ(SeekTarget("3:25.00", -1, kNoLog), 205000);
    EXPECT_EQ(SeekTarget("1:00.00", 200000, kNoLog), 60000);
}

TEST(TimingLinesTest, SavePathAndSavedText) {
    // A found file stays the save path.
    EXPECT_EQ(EditorSavePath("/l/Artist - Title.txt", "/l/", "Artist - Title"),
              "/l/Artist - Title.txt");
    // Without a found file the path is folder, separator, song name and ".lrc"; the separator is
    // added when the folder lacks one.
    EXPECT_EQ(EditorSavePath("", "/music/lyrics", "Artist - Title"),
              "/music/lyrics/Artist - Title.lrc");
    // Minutes are padded to two digits, lines end in "\r\n", and an empty lyric leaves the stamp
    // alone on its line.
    EXPECT_EQ(LyricFileText({"1:05.37", "12:00.00", "100:00.00"}, {"Some text", "", "late"}),
              "[01:05.37]Some text\r\n[12:00.00]\r\n[100:00.00]late\r\n");
    // A stamp without a lyric line is saved with empty text.
    EXPECT_EQ(LyricFileText({"0:01.00", "0:02.00"}, {"only one"}),
              "[00:01.00]only one\r\n[00:02.00]\r\n");
    EXPECT_EQ(LyricFileText({}, {}), "");
}

// Whatever the lyric column holds reads back as itself.
TEST(TimingLinesTest, SavedLinesReadBackAsTheyWere) {
    const std::vector<std::string> texts = {
        "[Chorus]", "[x2] again", "[ar:Someone]", "[00:05.00]stamp-like", "plain", ""};
    const std::vector<std::string> timing(texts.size(), "0:20.00");
    TTextLyrics lyrics;
    // Each text saved after its stamp reads back unchanged, even when it looks like a tag or a
    // stamp itself.
    lyrics.LoadFromText(LyricFileText(timing, texts));
    ASSERT_EQ(lyrics.Lines().size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(lyrics.Lines()[i].Text, texts[i]);
        EXPECT_EQ(lyrics.Lines()[i].TimeMs, 20000) << texts[i];
    }
}

TEST(TimingLinesTest, SaveAsAddsTheLyricExtensionWhereTheNameHasNone) {
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/l/a", "/l/a.lrc"},
        {"/l/a.txt", "/l/a.txt"},
        {"/l/a.LRC", "/l/a.LRC"},
        {"/l/R.E.M. - Losing It", "/l/R.E.M. - Losing It.lrc"},
        {"/l/R.E.M. - Losing It.txt", "/l/R.E.M. - Losing It.txt"},
        {"/l/v1.2/song", "/l/v1.2/song.lrc"},
    };
    for (const auto& c : cases) {
        // An existing extension is kept in any case. Dots earlier in the file name, or in a folder
        // name, do not count as one.
        EXPECT_EQ(WithLyricExtension(c.chosen), c.saved) << c.chosen;
    }
}

}  // namespace
}  // namespace zelvaro
