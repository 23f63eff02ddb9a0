/*
 * Checks the pure helpers that turn player data into MPRIS values: status strings to play states,
 * metadata to a display title, file URLs to local paths, object path validity and stepped volume.
 * Each test runs a table of inputs through one helper and compares the result with an exact
 * expected value.
 */
#include "host/core/follow/mpris_mapping.h"

#include <gtest/gtest.h>

namespace zelvaro::host::mpris {
namespace {

TEST(MprisMapping, StatusGivesThePlayingState) {
    EXPECT_EQ(StateFromStatus("Playing"), PlayState::Playing);
    EXPECT_EQ(StateFromStatus("Paused"), PlayState::Paused);
    EXPECT_EQ(StateFromStatus("Stopped"), PlayState::Stopped);
    // Matching is case sensitive: a lowercase status, like an empty one, falls back to Stopped.
    EXPECT_EQ(StateFromStatus("playing"), PlayState::Stopped);
    EXPECT_EQ(StateFromStatus(""), PlayState::Stopped);
}

TEST(MprisMapping, TitleFromArtistsTitleOrFileName) {
    const struct {
        std::vector<std::string> artists;
        std::string title;
        std::string url;
        std::string expected;
    } rows[] = {
        {{"Band"}, "Song", "", "Band - Song"},
        {{"A", "B", "C"}, "Song", "", "A, B, C - Song"},
        {{"", "B"}, "Song", "", "B - Song"},
        {{}, "Song", "file:///x/y.mp3", "Song"},
        {{""}, "Song", "", "Song"},
        {{"Band"}, "", "file:///x/My%20Song.mp3", "My Song.mp3"},
        {{}, "", "https://host/a/b%2Fc.ogg?x=1#t", "b/c.ogg"},
        {{}, "", "", ""},
    };
    // Per row, the non-empty artists are joined with commas before " - " and the title; with no
    // usable artist the title stands alone, and with no title the URL's last path segment is used,
    // percent-decoded and cut at query or fragment, even when artists exist.
    for (const auto& row : rows) {
        Metadata m;
        m.artists = row.artists;
        m.title = row.title;
        m.url = row.url;
        EXPECT_EQ(TitleOf(m), row.expected) << row.title << " " << row.url;
    }
}

TEST(MprisMapping, FilePathOnlyFromLocalFileUrls) {
    const struct {
        const char* url;
        const char* path;
    } rows[] = {
        {"file:///music/a.mp3", "/music/a.mp3"},
        {"file:///music/Band%20Name/na%C3%AFve%20%231.flac", "/music/Band Name/naïve #1.flac"},
        {"FILE:///a/b.ogg", "/a/b.ogg"},
        {"file://localhost/a/b.ogg", "/a/b.ogg"},
        {"file:///a/100%25%zz%4.mp3", "/a/100%%zz%4.mp3"},  // malformed escapes stay
        {"file:///a/b.mp3?x#y", "/a/b.mp3"},
        {"file://otherhost/a/b.ogg", ""},
        {"file://localhostx/a/b.ogg", ""},
        {"file:///a/nul%00.mp3", ""},
        {"https://example.com/a.mp3", ""},
        {"/music/a.mp3", ""},
        {"", ""},
    };
    // Only file URLs with an empty or localhost host give a path; the scheme is matched without
    // regard to case, malformed escapes are kept as written, and an escape yielding a zero byte
    // rejects the whole URL.
    for (const auto& row : rows) {
        EXPECT_EQ(FilePathOf(row.url), row.path) << row.url;
    }
}

TEST(MprisMapping, ObjectPaths) {
    for (const char* good : {"/", "/a", "/org/mpris/MediaPlayer2/Track/1", "/a_b/C9"}) {
        EXPECT_TRUE(IsObjectPath(good)) << good;
    }
    for (const char* bad : {"", "a", "/a/", "//a", "/a//b", "/a-b", "/a.b", "/ä"}) {
        EXPECT_FALSE(IsObjectPath(bad)) << bad;
    }
}

TEST(MprisMapping, VolumeStepsStayWithinRange) {
    EXPECT_DOUBLE_EQ(SteppedVolume(0.5, +1), 0.55);
    EXPECT_DOUBLE_EQ(SteppedVolume(0.5, -1), 0.45);
    // Steps are 0.05 and clamp to 0..1 when stepping inside the range, while a value already above
    // 1 is not raised by a step up but is lowered by a step down.
    EXPECT_DOUBLE_EQ(SteppedVolume(0.98, +1), 1.0);
    EXPECT_DOUBLE_EQ(SteppedVolume(0.02, -1), 0.0);
    EXPECT_DOUBLE_EQ(SteppedVolume(1.2, +1), 1.2) << "a player above 100 % is not raised";
    EXPECT_DOUBLE_EQ(SteppedVolume(1.2, -1), 1.15);
}

}  // namespace
}  // namespace zelvaro::host::mpris
