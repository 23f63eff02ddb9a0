/*
 * Tests TMp3Tag's readers against real files written into a temporary folder. They cover ID3v2
 * lyrics frames of versions 2.2 to 2.4 with their text encodings, the size cap on lyrics, Lyrics3
 * lyrics turned into UTF-8 text, the log entries each reader writes on failure, and title and
 * artist fields from ID3v2 and ID3v1. The fixture's PluginLog receives entries through the sink
 * TMp3Tag gets at construction, so each test checks both the returned text and Entries(). Every
 * result is UTF-8, whatever encoding the tag used.
 */
#include "plugin/core/tags/mp3_tag.h"

#include <gtest/gtest.h>

#include "plugin/core/log/plugin_log.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "tests/plugin/mp3_fixture.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using namespace test;

class Mp3TagTest : public ::testing::Test {
protected:
    // Writes the bytes under the given name in the temporary folder and returns the path; the
    // default name means each call overwrites the last song.
    std::filesystem::path Song(const std::string& bytes, const std::string& name = "song.mp3") {
        const auto path = dir_.path() / name;
        WriteFile(path, bytes);
        return path;
    }

    testing::TempDir dir_;
    // The time callback returns a fixed "T"; log_ is declared before tag_ because tag_ is built
    // from its sink.
    PluginLog log_{dir_.path() / "Zelvaro.log", [] { return std::string("T"); }};
    TMp3Tag tag_{log_.Sink()};
};

TEST_F(Mp3TagTest, ReadsTheFirstLyricsFrameOfEveryId3v2Version) {
    struct Case {
        const char* name;
        std::string tag;
        std::string lyrics;
    };
    // Only the first lyrics frame is read, whatever its language, and every encoding comes back as
    // UTF-8.
    const Case cases[] = {
        {"2.3 latin-1, first of two frames",
         Id3v2Tag(3, {{"TIT2", TextFrameBody(kLatin1, "T")},
                      {"USLT", LyricsFrameBody(kLatin1, "", "[00:01.00]Hello\r\nworld")},
                      {"USLT", LyricsFrameBody(kLatin1, "", "Hallo", "deu")}}),
         "[00:01.00]Hello\r\nworld"},
        {"2.3 latin-1 bytes are Windows-1252",
         Id3v2Tag(3, {{"USLT", LyricsFrameBody(kLatin1, "d", "caf\xE9 \x80")}}),
         "caf\xC3\xA9 \xE2\x82\xAC"},
        {"2.3 utf-16 with a mark",
         Id3v2Tag(3,
                  {{"USLT", LyricsFrameBody(kUtf16, Utf16Le(u"desc"), Utf16Le(u"\u00E9\u0416"))}}),
         "\xC3\xA9\xD0\x96"},
        {"2.4 utf-8", Id3v2Tag(4, {{"USLT", LyricsFrameBody(kUtf8, "", "\xD0\x96 la")}}),
         "\xD0\x96 la"},
        {"2.4 utf-16 big-endian",
         Id3v2Tag(4, {{"USLT", LyricsFrameBody(kUtf16BE, "", std::string("\0A\x04\x16", 4))}}),
         "A\xD0\x96"},
        {"2.2 ULT",
         Id3v2Tag(2, {{"TT2", TextFrameBody(kLatin1, "T")},
                      {"ULT", LyricsFrameBody(kLatin1, "", "two-two")}}),
         "two-two"},
        {"no lyrics frame", Id3v2Tag(3, {{"TIT2", TextFrameBody(kLatin1, "T")}}), ""},
        {"no ID3v2 tag", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tag goes first, then the audio frames and an ID3v1 tag, as in a file.
        EXPECT_EQ(tag_.ReadId3v2Lyrics(Song(c.tag + MpegFrames() + Id3v1Tag("T"))), c.lyrics);
    }
    // No case here, not even a file without a tag, writes a log entry.
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(Mp3TagTest, LyricsLargerThanALyricFileAreCutAtALineEnd) {
    struct Case {
        std::string unit;
        std::size_t expected;
    } cases[] = {
        {"la\n", kMaxLyricFileBytes - kMaxLyricFileBytes % 3},
        {"\xD0\x96", kMaxLyricFileBytes - 2},  // one long line: whole characters only
    };
    // With "la\n" units the text is cut after the last whole line that fits, kMaxLyricFileBytes
    // minus its remainder by 3. A single line of two-byte characters is expected to come back two
    // bytes short of the cap.
    for (const Case& c : cases) {
        std::string lyrics;
        // Builds lyrics a little over the cap so the cut must happen.
        while (lyrics.size() <= kMaxLyricFileBytes + 1000) {
            lyrics += c.unit;
        }
        const std::string text = tag_.ReadId3v2Lyrics(
            Song(Id3v2Tag(4, {{"USLT", LyricsFrameBody(kUtf8, "", lyrics)}}) + MpegFrames()));
        EXPECT_EQ(text.size(), c.expected);
        EXPECT_TRUE(text == lyrics.substr(0, c.expected));  // no megabytes in the output
    }
    // One log entry for each oversized case.
    ASSERT_EQ(log_.Entries().size(), 2u);
    EXPECT_EQ(log_.Entries()[0].where, "TMp3Tag.Id3v2Lyrics Error");
    EXPECT_NE(log_.Entries()[0].what.find("is larger than 4 MiB"), std::string::npos);
}

TEST_F(Mp3TagTest, ReadsLyrics3LyricsAsText) {
    const std::string tag = Lyrics3v2({{"IND", "10"}, {"LYR", "caf\xE9"}});
    // The Latin byte becomes two UTF-8 bytes, and version 2.00 lyrics end in an added line feed.
    EXPECT_EQ(tag_.ReadLyrics3Lyrics(Song(MpegFrames() + tag + Id3v1Tag())), "caf\xC3\xA9\n");
    // Bytes that are valid UTF-8 stay UTF-8.
    EXPECT_EQ(tag_.ReadLyrics3Lyrics(Song(MpegFrames() + Lyrics3v1("\xD0\x96") + Id3v1Tag())),
              "\xD0\x96");
    // A tag that breaks the layout is no error.
    EXPECT_EQ(tag_.ReadLyrics3Lyrics(Song(MpegFrames() + Id3v1Tag())), "");
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(Mp3TagTest, LogsErrorsUnderTheReadersTitles) {
    const auto missing = dir_.path() / "gone.mp3";
    EXPECT_EQ(tag_.ReadId3v2Lyrics(missing), "");
    EXPECT_EQ(tag_.ReadLyrics3Lyrics(missing), "");
    const std::string badSize = Lyrics3v2({{"IND", "10"}, {"LYR", "la"}}, "00002x");
    EXPECT_EQ(tag_.ReadLyrics3Lyrics(Song(MpegFrames() + badSize + Id3v1Tag())), "");
    // A folder fails to read as a song and is logged like a missing file.
    EXPECT_EQ(tag_.ReadLyrics3Lyrics(dir_.path()), "");  // a folder is no song file

    // In order: the missing file for each reader, the bad size text, then the folder.
    ASSERT_EQ(log_.Entries().size(), 4u);
    EXPECT_EQ(log_.Entries()[0].where, "TMp3Tag.Id3v2Lyrics Error");
    EXPECT_EQ(log_.Entries()[0].what,
              "Cannot open file \"" + missing.string() + "\". No such file or directory");
    EXPECT_EQ(log_.Entries()[1].where, "TMp3Tag.Lyric3Lyrics");
    EXPECT_EQ(log_.Entries()[2].where, "TMp3Tag.Lyric3Lyrics");
    EXPECT_EQ(log_.Entries()[2].what, "'00002x' is not a valid Lyrics3 size");
    EXPECT_EQ(log_.Entries()[3].where, "TMp3Tag.Lyric3Lyrics");
}

TEST_F(Mp3TagTest, ReadsTitleAndLeadArtistFields) {
    struct Case {
        const char* name;
        std::string file;
        // A missing lead artist is nullopt, while missing titles and ID3v1 fields read as empty
        // strings.
        SongTitleTags expected;
    };
    const std::string frames = MpegFrames();
    const Case cases[] = {
        {"2.3 latin-1",
         Id3v2Tag(3, {{"TIT2", TextFrameBody(kLatin1, " Title ")},
                      {"TPE1", TextFrameBody(kLatin1, "Bj\xF6rk")}}) +
             frames,
         {" Title ", "Bj\xC3\xB6rk", "", ""}},
        {"2.4 lead artist is the first of several entries",
         Id3v2Tag(4, {{"TIT2", TextFrameBody(kUtf8, "\xD0\x96")},
                      {"TPE1", TextFrameBody(kUtf8, std::string("A\0B", 3))}}) +
             frames,
         {"\xD0\x96", "A", "", ""}},
        {"2.3 utf-16",
         Id3v2Tag(3, {{"TIT2", TextFrameBody(kUtf16, Utf16Le(u"T\u00E9"))}}) + frames,
         {"T\xC3\xA9", std::nullopt, "", ""}},
        {"2.2 TT2 and TP1",
         Id3v2Tag(
             2, {{"TT2", TextFrameBody(kLatin1, "Old")}, {"TP1", TextFrameBody(kLatin1, "Band")}}) +
             frames,
         {"Old", "Band", "", ""}},
        {"ID3v1 only",
         frames + Id3v1Tag("One Title", "Caf\xE9"),
         {"", std::nullopt, "One Title", "Caf\xC3\xA9"}},
        {"no tags", frames, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tags = tag_.ReadSongTitleTags(Song(c.file));
        ASSERT_TRUE(tags.has_value());
        EXPECT_EQ(tags->id3v2Title, c.expected.id3v2Title);
        EXPECT_EQ(tags->id3v2LeadArtist, c.expected.id3v2LeadArtist);
        EXPECT_EQ(tags->id3v1Title, c.expected.id3v1Title);
        EXPECT_EQ(tags->id3v1Artist, c.expected.id3v1Artist);
    }
    // A file that cannot be opened gives no value at all, and unlike the lyrics readers it writes
    // no log entry.
    EXPECT_FALSE(tag_.ReadSongTitleTags(dir_.path() / "gone.mp3").has_value());
    EXPECT_TRUE(log_.Entries().empty());
}

}  // namespace
}  // namespace zelvaro
