/*
 * Checks how TTextLyrics turns lyric text into timed lines: timestamp parsing, header and offset
 * tags, sorting, the times given to untimed lines, the HasTimestamps flag and the current-line
 * lookup at a playback position with an optional delay. Most tests are case tables, and
 * ExpectLoads runs each case on a fresh object. The randomized tests check the object's own search
 * and insertion against LinearCurrentLineIndex and LinearInsertPosition, with fixed seeds so a
 * failing round can be reproduced. The last test guards against slow parsing of one very long
 * line.
 */
#include "plugin/core/lyrics/text_lyrics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "plugin/core/lyrics/linear_line_search.h"

namespace zelvaro {
namespace {

using namespace std::string_literals;

using Lines = std::vector<TLyricTextLine>;
// Time an untimed line gets when no later stamp follows it; it is shared with the library so the
// tables stay right if that value changes.
constexpr std::int32_t kLate = TTextLyrics::kUntimedLastLineMs;

// A lyric text and the lines and HasTimestamps it loads as.
struct TextCase {
    const char* name;
    std::string text;
    Lines lines;
    // HasTimestamps expected after the load; the cases show it is not simply "any stamp was read".
    bool hasTimestamps;
};

// Each case loads into a new TTextLyrics, and SCOPED_TRACE adds the case name to any failure in
// the loop body.
void ExpectLoads(std::span<const TextCase> cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTextLyrics lyrics;
        // Starting from the opposite of the expected flag makes the check fail if LoadFromText
        // leaves the field untouched.
        lyrics.HasTimestamps = !c.hasTimestamps;  // must be set either way
        lyrics.LoadFromText(c.text);
        EXPECT_EQ(lyrics.Lines(), c.lines);
        EXPECT_EQ(lyrics.HasTimestamps, c.hasTimestamps);
    }
}

TEST(TextLyrics, ParsesEveryKindOfRawLine) {
    // Worked example: "[01:02.50]" is 1 × 60000 + 2 × 1000 + 50 × 10 = 62500 ms. "[+1:-5]" is
    // 60000 − 5000 = 55000, and an unreadable fraction field counts as 0, so "[00:10.xx]" stays
    // 10000. An untimed line after a stamped one takes the next stamp's time, here 20000.
    const TextCase cases[] = {
        {"minutes and seconds", "[01:02]Hello", {{"Hello", 62'000}}, false},
        {"hundredths after a dot", "[01:02.50]Hello", {{"Hello", 62'500}}, false},
        {"hundredths after a comma", "[01:02,50]Hello", {{"Hello", 62'500}}, false},
        {"hundredths after a colon", "[01:02:50]Hello", {{"Hello", 62'500}}, false},
        {"two stamps on one line",
         "[00:10][00:45]Chorus",
         {{"Chorus", 10'000}, {"Chorus", 45'000}},
         true},
        {"milliseconds", "[12345]Text", {{"Text", 12'345}}, false},
        {"stamp without text", "[00:07]", {{"", 7'000}}, false},
        {"empty raw line", "\n", {{"", kLate}}, true},
        {"artist header tag", "[ar:Some Artist]", {}, false},
        {"title header tag", "[ti:Some Title]", {}, false},
        {"bracketed word", "[Chorus]", {{"", kLate}}, true},
        {"offset tag", "[offset:+500]", {}, false},
        {"milliseconds after a dot", "[00:10.123]Hi", {{"Hi", 10'123}}, false},
        {"hundredths field that is no number", "[00:10.xx]A", {{"A", 10'000}}, false},
        {"tenths", "[00:10.5]A", {{"A", 10'500}}, false},
        {"tenths without text", "[00:10.5]", {{"", 10'500}}, false},
        {"blank in the minutes field", "[ 1:02]A", {}, false},
        {"signs are part of numbers", "[+1:-5]A", {{"A", 55'000}}, false},
        {"largest 32-bit time", "[2147483647]A", {{"A", 2'147'483'647}}, false},
        {"smallest 32-bit time", "[-2147483648]A", {{"A", -2'147'483'648}}, false},
        {"time past 32 bits is no number", "[2147483648]A", {{"A", kLate}}, true},
        {"empty brackets", "[]A", {{"A", kLate}}, true},
        {"unreadable field repeats the running time",
         "[00:10][xx]A",
         {{"A", 10'000}, {"A", 10'000}},
         true},
        {"header tag before a stamp", "[ab:cd][00:05]Hi", {{"Hi", 5'000}}, false},
        {"stamp of -1 means no time", "[-1]A\nB", {{"A", -1}, {"B", kLate}}, false},
        {"lone bracket", "[", {{"[", kLate}}, true},
        {"positions count characters, not bytes", "[\xC3\xA9\xC3\xA9:10]Hi", {}, false},
        {"multibyte hundredths field",
         "[00:10.\xC3\xA9"
         "5]X",
         {{"X", 10'000}},
         false},
        {"multibyte character shortens the rest",
         "[00:10.\xC3\xA9]",
         {{"\xC3\xA9]", 10'000}},
         false},
        {"text is trimmed", "[00:01] \t Hello \x01", {{"Hello", 1'000}}, false},
        {"vertical tab and form feed stay inside a line", "A\vB\fC", {{"A\vB\fC", kLate}}, true},
        {"out of order lines are sorted",
         "[00:20]B\n[00:10]A",
         {{"A", 10'000}, {"B", 20'000}},
         true},
        {"equal stamps keep their order",
         "[00:10]A\n[00:10]B\n[00:05]C",
         {{"C", 5'000}, {"A", 10'000}, {"B", 10'000}},
         true},
        {"no stamp at all",
         "One\nTwo\nThree",
         {{"One", -1}, {"Two", kLate}, {"Three", kLate}},
         false},
        {"single stamp on the first line",
         "[00:05]One\nTwo\nThree",
         {{"One", 5'000}, {"Two", kLate}, {"Three", kLate}},
         false},
        {"stamp on a later line",
         "One\n[00:05]Two\nThree",
         {{"One", -1}, {"Two", 5'000}, {"Three", kLate}},
         true},
        {"two stamps on the first line",
         "[00:01][00:02]One\nTwo",
         {{"One", 1'000}, {"One", 2'000}, {"Two", kLate}},
         true},
        {"untimed line between timed ones",
         "[00:10]A\nB\n[00:20]C",
         {{"A", 10'000}, {"B", 20'000}, {"C", 20'000}},
         true},
        {"negative time goes before untimed lines",
         "X\n[-1:00]A",
         {{"A", -60'000}, {"X", kLate}},
         false},
        {"untimed last line after a late stamp",
         "[00:01]A\n[20:00]B\nC",
         {{"A", 1'000}, {"B", 1'200'000}, {"C", kLate}},
         true},
        {"NUL ends the text",
         "[00:01]A\n[00:02]B\0[00:03]C\n"s,
         {{"A", 1'000}, {"B", 2'000}},
         true},
        {"CR, LF and CR LF breaks",
         "[00:01]A\r[00:02]B\r\n[00:03]C\n[00:04]D",
         {{"A", 1'000}, {"B", 2'000}, {"C", 3'000}, {"D", 4'000}},
         true},
        {"break at the end starts no line, a blank line does",
         "A\r\n\r\n",
         {{"A", -1}, {"", kLate}},
         false},
        {"empty text", "", {}, false},
        {"only header tags", "[ar:Some Artist]\r\n[ti:Some Title]\r\n", {}, false},
        {"display placeholder",
         "\r\n[00:00]Artist - Title\r\n[00:00]\r\n\r\n",
         {{"", -1}, {"Artist - Title", 0}, {"", 0}, {"", kLate}},
         true},
    };
    // Passing the C array gives ExpectLoads a span over every case in the table.
    ExpectLoads(cases);
}

// Stamps of varying field widths. "[0:01.73]" gives 1000 + 73 × 10 = 1730, "[00:01:005]" gives
// 1000 + 5 = 1005, and "[999:59.999]" gives 999 × 60000 + 59 × 1000 + 999 = 59999999.
TEST(TextLyrics, ReadsStampsOfEveryWidthEditorsWrite) {
    const TextCase cases[] = {
        {"milliseconds", "[00:22.801]You know the rules", {{"You know the rules", 22'801}}, false},
        {"tenths", "[01:02.5]X", {{"X", 62'500}}, false},
        {"one-digit tenths keep their text", "[00:00.1]c", {{"c", 100}}, false},
        {"hundredths", "[00:01.73]X", {{"X", 1'730}}, false},
        {"one-digit minutes", "[1:02]X", {{"X", 62'000}}, false},
        {"one-digit minutes with hundredths",
         "[0:01.73]Is all you got",
         {{"Is all you got", 1'730}},
         false},
        {"one-digit seconds and milliseconds", "[0:1.730]X", {{"X", 1'730}}, false},
        {"three-digit minutes", "[100:00.00]X", {{"X", 6'000'000}}, false},
        {"largest stamp", "[999:59.999]X", {{"X", 59'999'999}}, false},
        {"tenths after a comma", "[00:01,5]X", {{"X", 1'500}}, false},
        {"milliseconds after a colon", "[00:01:005]X", {{"X", 1'005}}, false},
        {"two stamps of the new forms",
         "[0:10.5][1:00.250]Chorus",
         {{"Chorus", 10'500}, {"Chorus", 60'250}},
         true},
        {"new form beside a milliseconds stamp",
         "[0:01.5][2000]A",
         {{"A", 1'500}, {"A", 2'000}},
         true},
        {"every line of a file in the new forms",
         "[0:01.73]A\n[0:02.5]B\n[0:03]C",
         {{"A", 1'730}, {"B", 2'500}, {"C", 3'000}},
         true},
        // Forms outside these widths are read at fixed positions, as before.
        {"four fraction digits", "[00:01.1234]A", {{"4]A", 1'120}}, false},
        {"three seconds digits", "[00:100]A", {{"]A", 10'000}}, false},
        {"fraction separator without digits", "[00:01.]A", {{"]A", 1'000}}, false},
        {"four minute digits", "[0000:01]A\n[00:02]B", {{"A", -1}, {"B", 2'000}}, true},
        {"blank inside a stamp", "[0:01 ]A\n[00:02]B", {{"A", -1}, {"B", 2'000}}, true},
    };
    ExpectLoads(cases);
}

// Every tag in this header is of the key:value kind, including an uppercase key, a nested bracket
// and a tag followed by text, and none yields a line.
TEST(TextLyrics, HeaderTagsGiveNoLine) {
    const std::string header =
        "[ar:Some Artist]\r\n[ti:Some Title]\r\n[al:Album]\r\n[au:Writer]\r\n[by:Maker]\r\n"
        "[re:Editor 1.0]\r\n[ve:1.0]\r\n[length:03:45]\r\n[lang:en]\r\n[tool:Tool 2]\r\n"
        "[#:a comment]\r\n[offset:0]\r\n[LENGTH:1:00]\r\n[ti:Song [Live]]\r\n[ti:Title]Text\r\n";
    TTextLyrics lyrics;
    // Lines come only from the stamps after the header.
    lyrics.LoadFromText(header + "[00:01.00]A\r\n[00:02.00]B\r\n");
    EXPECT_EQ(lyrics.Lines(), (Lines{{"A", 1'000}, {"B", 2'000}}));
    EXPECT_TRUE(lyrics.HasTimestamps);

    // A tag on the same line as a stamp no longer doubles the line; a bracketed word
    // that is no tag still reads as before.
    lyrics.LoadFromText("[offset:+500][00:01.00]Hello\n[ti:X][00:02.00]World\n[Chorus]\n");
    // The offset of +500 moves 1000 to 500 and 2000 to 1500. The later "[ti:X]" tag neither
    // duplicates "World" nor cancels the offset, and "[Chorus]" still gives an untimed line at
    // kLate.
    EXPECT_EQ(lyrics.Lines(), (Lines{{"Hello", 500}, {"World", 1'500}, {"", kLate}}));
}

// FileOffsetMs reports the offset read from the tag, and a positive offset is subtracted from each
// stamp.
TEST(TextLyrics, OffsetTagMovesEveryStampedLine) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
        // Value FileOffsetMs must return after the load.
        std::int32_t offsetMs;
    };
    // Largest time, which the overflow case must clamp to.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Worked example: offset 1500 takes 1000 to 0 rather than −500, and 2000 to 500. With offset
    // −2147483648, the sum 2147483000 + 2147483648 does not fit in 32 bits, so the time saturates
    // at kMax. With two tags, only the first (100) applies, giving 1000 − 100 = 900.
    const Case cases[] = {
        {"positive comes earlier",
         "[offset:+500]\n[00:01.00]A\n[00:02.00]B",
         {{"A", 500}, {"B", 1'500}},
         500},
        {"negative comes later", "[offset:-250]\n[00:01.00]A", {{"A", 1'250}}, -250},
        {"no line below 0",
         "[offset:1500]\n[00:01.00]A\n[00:02.00]B\n[00:03.00]C",
         {{"A", 0}, {"B", 500}, {"C", 1'500}},
         1'500},
        {"lines pushed to 0 keep the order of their stamps",
         "[offset:5000]\n[00:02]B\n[00:01]A",
         {{"A", 0}, {"B", 0}},
         5'000},
        {"tag after the lines", "[00:01.00]A\n[offset:500]", {{"A", 500}}, 500},
        {"blanks around the number", "[offset: +500 ]\n[00:01.00]A", {{"A", 500}}, 500},
        {"first tag counts", "[offset:100]\n[offset:900]\n[00:01.00]A", {{"A", 900}}, 100},
        {"no number is no offset", "[offset:soon]\n[00:01.00]A", {{"A", 1'000}}, 0},
        {"untimed lines follow the moved ones",
         "Title\n[offset:500]\n[00:01]A\nB\n[00:03]C",
         {{"Title", -1}, {"A", 500}, {"B", 2'500}, {"C", 2'500}},
         500},
        {"untimed last line keeps 15 minutes",
         "[offset:500]\n[00:01]A\nB",
         {{"A", 500}, {"B", kLate}},
         500},
        {"no overflow", "[offset:-2147483648]\n[2147483000]A", {{"A", kMax}}, -2'147'483'648},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTextLyrics lyrics;
        lyrics.LoadFromText(c.text);
        EXPECT_EQ(lyrics.Lines(), c.lines);
        EXPECT_EQ(lyrics.FileOffsetMs(), c.offsetMs);
    }
    TTextLyrics lyrics;
    lyrics.LoadFromText("[offset:500]\n[00:01]A");
    // ClearLines also forgets the file offset.
    lyrics.ClearLines();
    EXPECT_EQ(lyrics.FileOffsetMs(), 0);
}

// Both lines lie at 1000 and 2000, and a line is current only once position − delay is strictly
// past its time.
TEST(TextLyrics, DelayMovesTheCurrentLine) {
    struct Case {
        std::int32_t positionMs;
        std::int32_t delayMs;
        int index;
    };
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Example: 1301 with delay 300 gives 1001, which is past 1000, so index 0; 1300 gives exactly
    // 1000, so −1. The subtraction saturates rather than wrapping: kMax − (−1000) stays kMax
    // (index 1), and 0 − kMin becomes kMax (index 1). kMax − kMax and kMin − kMin are both 0,
    // which comes before either line (index −1).
    const Case cases[] = {
        {1'001, 0, 0},    {1'300, 300, -1}, {1'301, 300, 0},   {700, -300, -1},
        {701, -300, 0},   {2'301, 300, 1},  {kMin, 1'000, -1}, {kMax, -1'000, 1},
        {kMin, kMin, -1}, {kMax, kMax, -1}, {0, kMin, 1},
    };
    TTextLyrics lyrics;
    lyrics.LoadFromText("[00:01]A\n[00:02]B");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.positionMs) + " delayed " + std::to_string(c.delayMs));
        EXPECT_EQ(lyrics.CurrentLineIndex(c.positionMs, c.delayMs), c.index);
    }
}

// The second load has only a header tag, so it leaves no line and resets HasTimestamps, and the
// lookup then returns −1.
TEST(TextLyrics, LoadingReplacesEarlierLines) {
    TTextLyrics lyrics;
    lyrics.LoadFromText("[00:01]A\n[00:02]B");
    lyrics.LoadFromText("[ar:Nobody]");
    EXPECT_TRUE(lyrics.Lines().empty());
    EXPECT_FALSE(lyrics.HasTimestamps);
    EXPECT_EQ(lyrics.CurrentLineIndex(5'000), -1);
}

// ClearLines empties the line list only; HasTimestamps and SongName keep their values.
TEST(TextLyrics, ClearLinesKeepsTheOtherFields) {
    TTextLyrics lyrics;
    lyrics.LoadFromText("[00:01]A\n[00:02]B");
    lyrics.SongName = "Artist - Title";
    lyrics.ClearLines();
    EXPECT_TRUE(lyrics.Lines().empty());
    EXPECT_TRUE(lyrics.HasTimestamps);
    EXPECT_EQ(lyrics.SongName, "Artist - Title");
}

// The expected index is the last line whose time lies strictly before the position.
TEST(TextLyrics, CurrentLineFollowsThePosition) {
    struct Case {
        const char* text;
        std::int32_t positionMs;
        int index;
    };
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // "Intro" before the first stamp gets time −1, so it is current from position 0 but not at −1.
    // With three lines at 1000, position 1500 picks the last of them, index 2.
    const Case cases[] = {
        {"[00:01]A\n[00:02]B", kMin, -1},
        {"[00:01]A\n[00:02]B", 0, -1},
        {"[00:01]A\n[00:02]B", 1'000, -1},
        {"[00:01]A\n[00:02]B", 1'001, 0},
        {"[00:01]A\n[00:02]B", 2'000, 0},
        {"[00:01]A\n[00:02]B", 2'001, 1},
        {"[00:01]A\n[00:02]B", kMax, 1},
        {"Intro\n[00:01]A", -1, -1},
        {"Intro\n[00:01]A", 0, 0},
        {"Intro\n[00:01]A", 1'001, 1},
        {"[00:01]A\n[00:01]B\n[00:01]C\n[00:02]D", 1'500, 2},
        {"", 0, -1},
        // A stamp later than the 15 minutes given to an untimed last line: that line
        // becomes current only after the stamp.
        {"[00:01]A\n[20:00]B\nC", 1'000'000, 0},
        {"[00:01]A\n[20:00]B\nC", 1'200'001, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.positionMs));
        TTextLyrics lyrics;
        lyrics.LoadFromText(c.text);
        EXPECT_EQ(lyrics.CurrentLineIndex(c.positionMs), c.index);
    }
}

// Random lyric texts with crowded, repeated, untimed, negative and very late stamps.
std::string RandomLyricText(std::mt19937& rng) {
    // Up to 60 lines, so empty texts also occur.
    std::uniform_int_distribution<int> lineCount(0, 60);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> small(0, 12);
    std::string text;
    const int n = lineCount(rng);
    for (int i = 0; i < n; ++i) {
        // Kinds 0 to 2, three in ten, leave the line unstamped; otherwise it gets 1 to 3 stamps.
        const int stamps = kind(rng) < 3 ? 0 : 1 + small(rng) % 3;
        for (int s = 0; s < stamps; ++s) {
            switch (kind(rng)) {
                case 0:
                    // Millisecond stamps from −2000 to 10000 in steps of 1000, so negatives and
                    // repeats are common.
                    text += "[" + std::to_string(small(rng) * 1000 - 2000) + "]";
                    break;
                case 1:
                    // Stamps at 25 minutes, later than the time given to an untimed last line.
                    text += "[25:0" + std::to_string(small(rng) % 10) + "]";
                    break;
                case 2:
                    // A header tag mixed in among stamps.
                    text += "[ar:x]";
                    break;
                default:
                    // Kinds 3 to 9 give stamps within the first ten seconds, with hundredths of 50
                    // to 59, so many collide.
                    text += "[00:0" + std::to_string(small(rng) % 10) + ".5" +
                            std::to_string(small(rng) % 10) + "]";
            }
        }
        // One line in ten ends with a bare CR, the rest with CR LF.
        text += "line " + std::to_string(i) + (kind(rng) == 0 ? "\r" : "\r\n");
    }
    return text;
}

TEST(TextLyrics, BinarySearchMatchesTheLinearWalk) {
    // A fixed seed makes the reported round number enough to rerun a failure.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::int32_t> anyTime(-5'000, 2'000'000);
    for (int round = 0; round < 400; ++round) {
        TTextLyrics lyrics;
        lyrics.LoadFromText(RandomLyricText(rng));
        const Lines& lines = lyrics.Lines();
        // The two extremes and 0, then each line's time and its neighbours, where the expected
        // index can change.
        std::vector<std::int32_t> positions = {std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max(), 0};
        for (const TLyricTextLine& line : lines) {
            positions.insert(positions.end(), {line.TimeMs - 1, line.TimeMs, line.TimeMs + 1});
        }
        for (int i = 0; i < 50; ++i) {
            positions.push_back(anyTime(rng));
        }
        for (const std::int32_t p : positions) {
            // ASSERT stops at the first mismatch so one bad text does not flood the output.
            ASSERT_EQ(lyrics.CurrentLineIndex(p), LinearCurrentLineIndex(lines, p))
                << "round " << round << " position " << p;
        }
    }
}

TEST(TextLyrics, AddLinePlacesLikeTheLinearWalk) {
    std::mt19937 rng(7);
    // A narrow range of −300 to 1200 in steps of 100 makes duplicates frequent.
    std::uniform_int_distribution<std::int32_t> time(-3, 12);
    for (int round = 0; round < 200; ++round) {
        TTextLyrics lyrics;
        Lines expected;
        for (int i = 0; i < 80; ++i) {
            // Small range so that equal times, -1 and negatives are frequent.
            const std::int32_t t = time(rng) * 100 - (time(rng) == 0 ? 1 : 0);
            const std::string text = std::to_string(i);
            lyrics.AddLine(text, t);
            // The expected list is built by inserting each new line where the linear walk places
            // it, so AddLine must match it line for line.
            expected.insert(
                expected.begin() + static_cast<std::ptrdiff_t>(LinearInsertPosition(expected, t)),
                TLyricTextLine{text, t});
            ASSERT_EQ(lyrics.Lines(), expected) << "round " << round << " line " << i;
            // Before the missing times are filled, -1 may sit between timed lines.
            ASSERT_EQ(lyrics.CurrentLineIndex(t + 1), LinearCurrentLineIndex(expected, t + 1));
        }
    }
}

TEST(TextLyrics, LoadFromTextOrdersLikeAddingLineByLine) {
    std::mt19937 rng(11);
    // Zero stamps gives untimed lines, and up to three gives lines that repeat.
    std::uniform_int_distribution<int> stampCount(0, 3);
    std::uniform_int_distribution<std::int32_t> time(-4, 12);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        TTextLyrics expected;
        for (int i = 0; i < 40; ++i) {
            const std::string lineText = "line " + std::to_string(i);
            const int stamps = stampCount(rng);
            for (int s = 0; s < stamps; ++s) {
                // A negative second draw (4 in 17) adds 99, so −100 becomes −1 and −300 becomes
                // −201.
                const std::int32_t t = time(rng) * 100 + (time(rng) < 0 ? 99 : 0);  // some -1
                text += "[" + std::to_string(t) + "]";
                expected.AddLine(lineText, t);
            }
            if (stamps == 0) {
                // An unstamped line is added with kNoTime, matching what the loader does for a
                // line without a stamp.
                expected.AddLine(lineText, TTextLyrics::kNoTime);
            }
            text += lineText + "\n";
        }
        // The missing times are filled once, after all lines are in, which is the order
        // LoadFromText must reproduce.
        expected.FillMissingTimes();
        TTextLyrics lyrics;
        lyrics.LoadFromText(text);
        // The whole generated text is printed on failure, so the case can be rebuilt.
        ASSERT_EQ(lyrics.Lines(), expected.Lines()) << text;
        ASSERT_EQ(lyrics.HasTimestamps, expected.HasTimestamps) << text;
    }
}

TEST(TextLyrics, ALineOfManyBracketsIsReadInOnePass) {
    // Each bracket once searched the rest of the line for ":" and "]": minutes for one
    // line of a few megabytes (this test then runs into its time limit).
    struct Case {
        std::string unit;
        std::size_t count;
        std::int32_t timeMs;
    } cases[] = {
        {"[1]", 1'000'000, 1}, {"[12:34x", 430'000, 754'000},  // no "]" anywhere
    };
    for (const Case& c : cases) {
        std::string text;
        // One extra byte for the trailing "A".
        text.reserve(c.unit.size() * c.count + 1);
        for (std::size_t i = 0; i < c.count; ++i) {
            text += c.unit;
        }
        text += "A";
        TTextLyrics lyrics;
        lyrics.LoadFromText(text);
        // Every bracket yields its own line, all carrying the final text.
        ASSERT_EQ(lyrics.Lines().size(), c.count) << c.unit;
        EXPECT_EQ(lyrics.Lines().front(), (TLyricTextLine{"A", c.timeMs})) << c.unit;
        EXPECT_EQ(lyrics.Lines().back(), (TLyricTextLine{"A", c.timeMs})) << c.unit;
    }
}

}  // namespace
}  // namespace zelvaro
