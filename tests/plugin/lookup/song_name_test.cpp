/*
 * Checks the two steps that turn a song into the name lyric files are searched under.
 * CleanSongName is given table cases, each with the exact text it must produce, and inputs of
 * several megabytes that must finish within the test's time limit. GetSongName reads MP3 files
 * built from tag fragments and also gets a stream URL, an empty path and a folder. It must choose
 * the first usable name among ID3v2, ID3v1 and the player's title, and write nothing to the log.
 */
#include "plugin/core/lookup/song_name.h"

#include <gtest/gtest.h>

#include "plugin/core/log/plugin_log.h"
#include "plugin/core/tags/mp3_tag.h"
#include "tests/plugin/mp3_fixture.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using namespace test;

TEST(CleanSongName, CleansEveryStepInOrder) {
    struct Case {
        std::string name;
        bool brackets;
        std::string cleaned;
    };
    const Case cases[] = {
        {"AC/DC - Back_in_Black", false, "ACDC - Back in Black"},
        {"Artist%20-%20Title.MP3", false, "Artist - Title"},
        {"Artist - Title (Live)", true, "Artist - Title"},
        {"A (x) B (y)", true, "A  B"},
        {"Artist - Title (Live)", false, "Artist - Title (Live)"},
        {"a?b*c/d\\e:f|g<h>i\"j", false, "abcdefghij"},
        {"Song.mp3.mp3", false, "Song.mp3"},  // cut once
        {"%_20", false, "% 20"},              // "_" goes before "%20" is sought
        {"Song .mp3", false, "Song"},
        {"\t Song\x01 \r\n", false, "Song"},
        {"A (B (C) D) E", true, "A  D) E"},  // a "(" pairs with the first ")" after it
        {"Smile :) - Song (Live)", true, "Smile ) - Song"},  // ")" before "(" stays
        {") (", true, ") ("},
        {"Unclosed (bracket", true, "Unclosed (bracket"},
        {"(Intro)", true, ""},
        {"Bj\xC3\xB6rk - J\xC3\xB3ga", false, "Bj\xC3\xB6rk - J\xC3\xB3ga"},
        {"A; B", false, "A; B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanSongName(c.name, c.brackets), c.cleaned);
    }
}

// Inputs of 8 MiB: 4,194,304 "()" pairs; 2,796,203 "(a)" groups then "b" (8,388,610 bytes); and
// 2,796,203 "%20" runs then "x", whose spaces are all trimmed away.
TEST(CleanSongName, AHugeTitleIsCleanedInOnePass) {
    // Cleaning in place moved the rest of the name at every match: minutes for a title
    // tag of a few megabytes (this test then runs into its time limit).
    const auto repeated = [](std::string_view unit, std::size_t bytes, std::string_view tail) {
        std::string s;
        // Reserving once keeps building the input from reallocating as it grows.
        s.reserve(bytes + tail.size());
        while (s.size() < bytes) {
            s += unit;
        }
        return s + std::string(tail);
    };
    constexpr std::size_t kBytes = 8 * 1024 * 1024;
    EXPECT_EQ(CleanSongName(repeated("()", kBytes, ""), true), "");
    EXPECT_EQ(CleanSongName(repeated("(a)", kBytes, "b"), true), "b");
    EXPECT_EQ(CleanSongName(repeated("%20", kBytes, "x"), false), "x");
}

// NameOf overwrites song.mp3 in the temp folder with each case's bytes and names it through the
// shared tag reader; the reader writes into log_, so a test can check that nothing was logged.
class GetSongNameTest : public ::testing::Test {
protected:
    std::string NameOf(const std::string& bytes, std::string_view playerTitle,
                       bool brackets = false) {
        const auto path = dir_.path() / "song.mp3";
        WriteFile(path, bytes);
        return GetSongName(tag_, path, playerTitle, brackets);
    }

    testing::TempDir dir_;
    PluginLog log_{dir_.path() / "Zelvaro.log"};
    TMp3Tag tag_{log_.Sink()};
};

TEST_F(GetSongNameTest, PrefersId3v2ThenId3v1ThenThePlayersTitle) {
    const std::string audio = MpegFrames();
    struct Case {
        const char* name;
        std::string file;
        std::string songName;
    };
    // Tag values are trimmed, a blank lead artist is dropped, ID3v2.2 frame ids are read too, and
    // a blank ID3v2 title hands over to ID3v1 even though an ID3v2 artist is set. Where no tag has
    // a title, "Player_-_Title.mp3" is cleaned to "Player - Title". Brackets are off here, so
    // "(Live)" stays.
    const Case cases[] = {
        {"ID3v2 lead artist and title",
         Id3v2Tag(3, {{"TIT2", TextFrameBody(kLatin1, " Title ")},
                      {"TPE1", TextFrameBody(kLatin1, " Artist ")}}) +
             audio + Id3v1Tag("Other", "Else"),
         "Artist - Title"},
        {"ID3v2 title alone",
         Id3v2Tag(4, {{"TIT2", TextFrameBody(kUtf8, "Title")}}) + audio + Id3v1Tag("V1", "A1"),
         "Title"},
        {"ID3v2 blank lead artist",
         Id3v2Tag(3, {{"TIT2", TextFrameBody(kLatin1, "Title")},
                      {"TPE1", TextFrameBody(kLatin1, "  ")}}) +
             audio,
         "Title"},
        {"ID3v2.2",
         Id3v2Tag(2, {{"TT2", TextFrameBody(kLatin1, "T")}, {"TP1", TextFrameBody(kLatin1, "A")}}) +
             audio,
         "A - T"},
        {"ID3v2 name is cleaned",
         Id3v2Tag(3, {{"TIT2", TextFrameBody(kLatin1, "Back_in_Black (Live)")},
                      {"TPE1", TextFrameBody(kLatin1, "AC/DC")}}) +
             audio,
         "ACDC - Back in Black (Live)"},
        {"blank ID3v2 title falls back to ID3v1",
         Id3v2Tag(3,
                  {{"TIT2", TextFrameBody(kLatin1, " ")}, {"TPE1", TextFrameBody(kLatin1, "X")}}) +
             audio + Id3v1Tag("V1 Title", "V1 Artist"),
         "V1 Artist - V1 Title"},
        {"ID3v1 title alone", audio + Id3v1Tag("Only Title"), "Only Title"},
        {"no title in any tag",
         Id3v2Tag(3, {{"TPE1", TextFrameBody(kLatin1, "A")}}) + audio + Id3v1Tag("", "A"),
         "Player - Title"},
        {"no tags", audio, "Player - Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameOf(c.file, "Player_-_Title.mp3"), c.songName);
    }
    // None of these files, the tagless ones included, may produce a log entry.
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(GetSongNameTest, ASongThatIsNoFileIsNamedByThePlayersTitle) {
    // Not a file, so no tags are read: the player's title is cleaned with brackets on, so "(24/7)"
    // goes, "_" becomes a space and the outer spaces are trimmed.
    EXPECT_EQ(GetSongName(tag_, "http://radio.example/stream", " Live_Radio (24/7) ", true),
              "Live Radio");
    EXPECT_EQ(GetSongName(tag_, "", "Artist - Title", false), "Artist - Title");
    EXPECT_EQ(GetSongName(tag_, dir_.path(), "A folder", false), "A folder");
    EXPECT_TRUE(log_.Entries().empty());
}

}  // namespace
}  // namespace zelvaro
