/*
 * Drives LoadForCurrentSong against a temporary song.mp3 whose tags name it "Artist - Title" and
 * hold both ID3v2 and Lyrics3 lyrics, beside a lyrics folder that has a "sub" subfolder. The
 * fixture's TTextLyrics, TMp3Tag, LyricFileIndex and options are shared by every call within a
 * test. Each call therefore sees what earlier steps left: a lyric file written earlier stays on
 * disk and takes part in later lookups. Tests change LyricsLookupOptions or write files between
 * calls. They check the order of sources, how non-MP3 songs and streams are named, and how a found
 * file that cannot be read is reported.
 */
#include "plugin/core/lookup/lyrics_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "plugin/core/lookup/lyric_file_index.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "plugin/core/tags/mp3_tag.h"
#include "tests/plugin/mp3_fixture.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using namespace test;

class LyricsLookupTest : public ::testing::Test {
protected:
    // Runs before each test: it creates the lyrics folder with its sub folder, points LyricsDir at
    // it, and writes the song as ID3v2.3 tag, audio frames, Lyrics3 block and ID3v1 tag, in that
    // order.
    LyricsLookupTest() {
        std::filesystem::create_directories(dir_ / "lyrics/sub");
        options.LyricsDir = (dir_ / "lyrics").string();
        // A song whose tags name it "Artist - Title" and carry both kinds of lyrics.
        WriteFile(Song(),
                  Id3v2Tag(3, {{"TIT2", TextFrameBody(kLatin1, "Title")},
                               {"TPE1", TextFrameBody(kLatin1, "Artist")},
                               {"USLT", LyricsFrameBody(kLatin1, "", "[00:01.00]from id3v2")}}) +
                      MpegFrames() + Lyrics3v1("from lyrics3") + Id3v1Tag());
    }
    std::string Song() const { return (dir_ / "song.mp3").string(); }
    // Looks up lyrics with "Player Title.mp3" as the player's title, keeps the whole result in
    // last and passes its source out; the checks make every lookup sent through here end Found or
    // NotFound with an empty message, so a test expecting FileUnreadable calls LoadForCurrentSong
    // itself.
    bool Load(const std::string& file, LyricsSource* source) {
        last = LoadForCurrentSong(lyrics, tags, index, options, file, "Player Title.mp3");
        *source = last.source;
        EXPECT_EQ(last.status,
                  last.found() ? LyricsLookupStatus::Found : LyricsLookupStatus::NotFound);
        EXPECT_EQ(last.message, "");
        return last.found();
    }

    testing::TempDir dir_;
    TTextLyrics lyrics;
    TMp3Tag tags{nullptr};
    LyricFileIndex index;
    LyricsLookupOptions options;
    LyricsLookupResult last;
};

TEST_F(LyricsLookupTest, FollowsTheFixedOrderOfSources) {
    LyricsSource source{};
    ASSERT_TRUE(Load(Song(), &source));
    EXPECT_EQ(source, LyricsSource::Id3v2);
    EXPECT_EQ(lyrics.SongName, "Artist - Title");
    EXPECT_EQ(lyrics.SongFileName, Song());
    // Empty because these lyrics came from a tag, not from a file.
    EXPECT_EQ(lyrics.LyricFileName, "");
    // The USLT text "[00:01.00]from id3v2" yields one line with its stamp taken off.
    ASSERT_EQ(lyrics.Lines().size(), 1u);
    EXPECT_EQ(lyrics.Lines()[0].Text, "from id3v2");

    options.SearchID3v2 = false;
    ASSERT_TRUE(Load(Song(), &source));
    EXPECT_EQ(source, LyricsSource::Lyrics3);
    EXPECT_EQ(lyrics.Lines()[0].Text, "from lyrics3");

    options.SearchLyrics3 = false;
    // With both tag sources off and no lyric file yet, nothing is found and the lines from the
    // previous load are cleared.
    EXPECT_FALSE(Load(Song(), &source));
    EXPECT_TRUE(lyrics.Lines().empty());

    // A ".txt" in the folder itself loses to a ".lrc" in a subfolder; both beat tags.
    WriteFile(dir_ / "lyrics/artist - title.TXT", "plain words");
    ASSERT_TRUE(Load(Song(), &source));
    EXPECT_EQ(source, LyricsSource::File);
    EXPECT_EQ(lyrics.Lines()[0].Text, "plain words");
    WriteFile(dir_ / "lyrics/sub/Artist - Title.lrc", "[00:02.00]timed words\r\n[00:04.00]more");
    ASSERT_TRUE(Load(Song(), &source));
    // Holds the full path of the file used, here the one in sub.
    EXPECT_EQ(lyrics.LyricFileName, (dir_ / "lyrics/sub/Artist - Title.lrc").string());
    // Set because this file's lines carry stamps, unlike the plain .txt before it.
    EXPECT_TRUE(lyrics.HasTimestamps);
    // Without subfolders the .lrc in sub is out of reach, so the .txt in the folder itself is used
    // again.
    options.IncludeSubDirectoriesInSearch = false;
    ASSERT_TRUE(Load(Song(), &source));
    EXPECT_EQ(lyrics.Lines()[0].Text, "plain words");
}

// The copy holds the same tag bytes, yet no lyrics come from them (source None) while SongName is
// still "Artist - Title": the name is read from tags even where tag lyrics are not.
TEST_F(LyricsLookupTest, SongsThatAreNoMp3ReadNoTags) {
    const std::string ogg = (dir_ / "song.ogg").string();
    std::filesystem::copy_file(Song(), ogg);
    LyricsSource source{};
    EXPECT_FALSE(Load(ogg, &source));
    EXPECT_EQ(source, LyricsSource::None);
    EXPECT_EQ(lyrics.SongName, "Artist - Title");
    // A stream is named by the player's title.
    EXPECT_FALSE(Load("http://radio.example/stream", &source));
    // The player's title loses its ".mp3" and names the stream.
    EXPECT_EQ(lyrics.SongName, "Player Title");
    WriteFile(dir_ / "lyrics/Player Title.lrc", "[00:00.50]streamed");
    // Once a file carries that name, the stream finds it.
    EXPECT_TRUE(Load("http://radio.example/stream", &source));
}

TEST_F(LyricsLookupTest, FoundFileThatCannotBeReadIsReportedAndStopsTheLookup) {
    // Found, but the file behind the name is gone (a link to a removed file) or is no
    // file at all; the song's tags hold lyrics, and must not stand in for the file.
    const std::filesystem::path file = dir_ / "lyrics/Artist - Title.lrc";
    // First a link to a file that does not exist, then a link to a named pipe, which is no regular
    // file.
    const std::function<void()> makeUnreadable[] = {
        [&] { std::filesystem::create_symlink(dir_ / "elsewhere.lrc", file); },
        [&] {
            ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
            std::filesystem::create_symlink(dir_ / "pipe", file);
        },
    };
    for (const auto& make : makeUnreadable) {
        // Drops the previous case's link so create_symlink does not fail on a path that already
        // exists.
        std::filesystem::remove(file);
        make();
        // Set beforehand so that the check further down shows a failed read leaves HasTimestamps
        // as it was.
        lyrics.HasTimestamps = true;
        const LyricsLookupResult result =
            LoadForCurrentSong(lyrics, tags, index, options, Song(), "Player Title.mp3");
        // ID3v2 is still enabled and the tags still hold lyrics, but the lookup stops at the file
        // it found.
        EXPECT_EQ(result.status, LyricsLookupStatus::FileUnreadable);
        EXPECT_FALSE(result.found());
        EXPECT_EQ(result.source, LyricsSource::None);
        EXPECT_NE(result.message.find(file.string()), std::string::npos) << result.message;
        EXPECT_EQ(lyrics.LyricFileName, file.string());
        EXPECT_EQ(lyrics.SongName, "Artist - Title");
        EXPECT_TRUE(lyrics.Lines().empty());
        EXPECT_TRUE(lyrics.HasTimestamps);
    }
}

}  // namespace
}  // namespace zelvaro
