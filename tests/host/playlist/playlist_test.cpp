/*
 * Tests how a play list is built: ParseM3uEntries splits M3U text into entries, ResolveEntry turns
 * one entry into an absolute local path or an empty string, and BuildPlaylist expands command-line
 * names and nested playlists into a flat list of paths plus one error line per rejected entry.
 * Touch creates the files in a temporary directory so existence checks and playlist reading see
 * real files.
 */
#include "host/core/playlist/playlist.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/host/support/test_audio.h"

namespace zelvaro::host {
namespace {

// Parent directories are created first so nested names such as sub/two.flac can be written; the
// content defaults to one byte.
void Touch(const std::string& path, const std::string& content = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TEST(Playlist, EntriesSkipCommentsBlankLinesAndSurroundingBlanks) {
    // Lines starting with # are skipped, a CR before LF is dropped, surrounding spaces are
    // trimmed, and the last line needs no newline.
    const auto entries = ParseM3uEntries(
        "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\n  a.mp3  \r\n\r\n# note\nsub/b.flac\n"
        "c.ogg");
    EXPECT_EQ(entries, (std::vector<std::string>{"a.mp3", "sub/b.flac", "c.ogg"}));
    EXPECT_TRUE(ParseM3uEntries("").empty());
    EXPECT_TRUE(ParseM3uEntries("#only\n\n   \n").empty());
}

TEST(Playlist, EntriesResolveRelativeToTheirPlaylistAndFileAddressesAreDecoded) {
    const std::filesystem::path base = "/music/lists";
    struct Case {
        std::string entry;
        std::string expected;
    } cases[] = {
        {"a.mp3", "/music/lists/a.mp3"},
        {"../b.mp3", "/music/b.mp3"},
        {"/abs/c.mp3", "/abs/c.mp3"},
        {"file:///abs/My%20Song.mp3", "/abs/My Song.mp3"},
        {"FILE://localhost/x%C3%A9.mp3", "/x\xC3\xA9.mp3"},
        {"file:///bad%2", "/bad%2"},
        {"http://example.com/a.mp3", ""},
        {"file://otherhost/a.mp3", ""},
        // A zero byte would make the file opened differ from the name judged by its
        // ending (song.wav read as a playlist).
        {"file:///dir/song.wav%00.m3u", ""},
        {std::string("song.wav\0.m3u", 14), ""},
    };
    // Relative entries are joined to the base and normalized, so ../ removes a component; file
    // URLs are decoded with malformed escapes kept, while other schemes, foreign hosts and
    // embedded zero bytes give an empty string.
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveEntry(c.entry, base), c.expected) << c.entry;
    }
}

TEST(Playlist, BuildExpandsPlaylistsAndReportsMissingEntriesOneLineEach) {
    zelvaro::testing::TempDir dir;
    Touch(dir.File("one.mp3"));
    Touch(dir.File("sub/two.flac"));
    Touch(dir.File("sub/three.wav"));
    // A Windows-1252 playlist (not valid UTF-8) with a relative, a missing and a URL entry.
    Touch(dir.File("sub/list.M3U"),
          "#EXTM3U\r\ntwo.flac\r\nmissing.mp3\r\nhttp://h/x.mp3\r\n../one.mp3\r\nthree.wav\r\n");
    Touch(dir.File("loop.m3u"), "loop.m3u\n");

    // Command-line names resolve against the given directory and entries inside list.M3U against
    // its own folder; the uppercase extension is still read as a playlist, and errors come in the
    // order entries are met.
    const auto build =
        BuildPlaylist({"one.mp3", dir.File("sub/list.M3U"), "nope.ogg", "loop.m3u"}, dir.Path());
    EXPECT_EQ(build.paths,
              (std::vector<std::string>{dir.File("one.mp3"), dir.File("sub/two.flac"),
                                        dir.File("one.mp3"), dir.File("sub/three.wav")}));
    ASSERT_EQ(build.errors.size(), 4u);
    EXPECT_EQ(build.errors[0], "no such file: " + dir.File("sub/missing.mp3"));
    EXPECT_EQ(build.errors[1], "not a local file: http://h/x.mp3");
    EXPECT_EQ(build.errors[2], "no such file: " + dir.File("nope.ogg"));
    // A playlist naming itself is reported, not expanded.
    EXPECT_EQ(build.errors[3], "playlist includes itself: " + dir.File("loop.m3u"));
}

TEST(Playlist, APlaylistInsideItselfIsReadOnceAndFanOutIsBounded) {
    zelvaro::testing::TempDir dir;
    Touch(dir.File("a.mp3"));
    Touch(dir.File("b.mp3"));
    // Read each time it is named, this one would give its song 15 times.
    Touch(dir.File("loop.m3u"), "a.mp3\nloop.m3u\n./loop.m3u\n");
    Touch(dir.File("one.m3u"), "a.mp3\ntwo.m3u\n");
    Touch(dir.File("two.m3u"), "b.mp3\none.m3u\n");
    const std::string itself = "playlist includes itself: ";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> paths;
        std::vector<std::string> errors;
    } cases[] = {
        {{"loop.m3u"},
         {dir.File("a.mp3")},
         {itself + dir.File("loop.m3u"), itself + dir.File("loop.m3u")}},
        {{"one.m3u"}, {dir.File("a.mp3"), dir.File("b.mp3")}, {itself + dir.File("one.m3u")}},
        // Named twice on the command line is no loop: it plays twice.
        {{"two.m3u", "two.m3u"},
         {dir.File("b.mp3"), dir.File("a.mp3"), dir.File("b.mp3"), dir.File("a.mp3")},
         {itself + dir.File("two.m3u"), itself + dir.File("two.m3u")}},
    };
    for (const Case& c : cases) {
        // Only the playlists currently being read count as a loop: loop.m3u is read once with both
        // self-references reported, one.m3u and two.m3u each stop at the list that began the
        // chain, and the same list named twice on the command line expands twice.
        const auto build = BuildPlaylist(c.args, dir.Path());
        EXPECT_EQ(build.paths, c.paths) << c.args[0];
        EXPECT_EQ(build.errors, c.errors) << c.args[0];
    }

    // A thousand times a list of a thousand songs: cut, with one line saying so.
    std::string thousand;
    for (int i = 0; i < 1000; ++i) {
        thousand += "songs.m3u\n";
    }
    Touch(dir.File("wide.m3u"), thousand);
    std::string songs;
    for (int i = 0; i < 1000; ++i) {
        songs += "a.mp3\n";
    }
    Touch(dir.File("songs.m3u"), songs);
    // Fully expanded this would give 1000 × 1000 = 1,000,000 entries; the build is cut short and a
    // single error line names the 200000 limit.
    const auto wide = BuildPlaylist({"wide.m3u"}, dir.Path());
    EXPECT_GT(wide.paths.size(), 100'000u);
    EXPECT_LT(wide.paths.size(), 1'000'000u);
    EXPECT_EQ(wide.errors,
              std::vector<std::string>{"more than 200000 entries; the rest is left out"});
}

TEST(Playlist, Windows1252PlaylistNamesAreDecoded) {
    zelvaro::testing::TempDir dir;
    Touch(dir.File("caf\xC3\xA9.mp3"));
    Touch(dir.File("list.m3u"), "caf\xE9.mp3\n");
    // Playlist bytes that are not valid UTF-8 are read as Windows-1252, so the entry matches the
    // file stored under its UTF-8 name; the entry resolves against the playlist's own folder.
    const auto build = BuildPlaylist({dir.File("list.m3u")}, "/");
    ASSERT_EQ(build.paths.size(), 1u);
    EXPECT_EQ(build.paths[0], dir.File("caf\xC3\xA9.mp3"));
}

}  // namespace
}  // namespace zelvaro::host
