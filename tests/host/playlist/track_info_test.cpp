/*
 * Checks ReadTrackInfo on generated WAV files: the title is "artist - title" from the tags, the
 * title tag alone, or else the file name, and the length comes from the file in milliseconds, -1
 * when it cannot be read.
 */
#include "host/core/playlist/track_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/host/support/test_audio.h"

namespace zelvaro::host {
namespace {

using zelvaro::testing::TempDir;

TEST(TrackInfo, TitleComesFromTagsElseFileName) {
    TempDir dir;
    const auto both = dir.File("both.wav");
    const auto titleOnly = dir.File("title.wav");
    const auto none = dir.File("Plain Name.wav");
    for (const auto& p : {both, titleOnly, none}) {
        zelvaro::testing::WriteWav(p, 2.5, zelvaro::testing::Sine(440));
    }
    zelvaro::testing::TagFile(both, "Ärtist", "Song\nTitle");
    zelvaro::testing::TagFile(titleOnly, "", "Lonely Title");

    const auto a = ReadTrackInfo(both);
    // A newline inside a tag becomes a space in the title.
    EXPECT_EQ(a.title, "Ärtist - Song Title");
    EXPECT_NEAR(a.lengthMs, 2500, 5);
    EXPECT_EQ(ReadTrackInfo(titleOnly).title, "Lonely Title");
    EXPECT_EQ(ReadTrackInfo(none).title, "Plain Name.wav");
}

TEST(TrackInfo, UnreadableFilesGiveTheirNameAndNoLength) {
    TempDir dir;
    const auto junk = dir.File("junk.mp3");
    std::ofstream(junk) << "not audio at all";
    const auto info = ReadTrackInfo(junk);
    EXPECT_EQ(info.title, "junk.mp3");
    EXPECT_EQ(info.lengthMs, -1);
    // A missing file still gets its file name as title.
    EXPECT_EQ(ReadTrackInfo(dir.File("missing.flac")).title, "missing.flac");
}

}  // namespace
}  // namespace zelvaro::host
