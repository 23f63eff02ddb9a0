// zelvaro-lyrics show, find, tags and name, run as a user runs them.
#include <stdio.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "tests/plugin/mp3_fixture.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

// Exit status of the shell command (-1 when it did not exit normally) and everything the redirect
// sent into the pipe.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Wraps an argument in single quotes for the shell. A quote inside becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// `redirect` sends standard error, and standard output unless it says otherwise, to the
// result.
ToolRun Tool(const std::vector<std::string>& args, const std::string& redirect = "2>&1") {
    // Builds one shell command line from the tool's path and the quoted arguments. The redirect is
    // appended unquoted so the shell applies it.
    std::string command = ZELVARO_LYRICS_TOOL;
    for (const auto& a : args) {
        command += " " + Quote(a);
    }
    command += " " + redirect;
    ToolRun r;
    FILE* p = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    // Reads through popen until end of file. pclose then returns the wait status, from which the
    // exit code is taken.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), p)) {
        r.out.append(buffer.data(), n);
    }
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Each test gets a scratch folder with a Plugins folder, a timed LRC file, and an MP3 whose ID3v2
// tag has title, artist and lyrics frames.
class LyricsToolTest : public ::testing::Test {
protected:
    // Setting the variable in this process passes it to every shell that popen starts. It points
    // at a registry file these tests never create.
    LyricsToolTest() {
        ::setenv("ZELVARO_REGISTRY", (dir / "registry.ini").c_str(), 1);
        std::filesystem::create_directories(dir / "Plugins/Zelvaro/lyrics");
        // Two timed lines, at 1000 ms and 3000 ms, after an artist tag.
        test::WriteFile(dir / "a.lrc", "[ar:x]\r\n[00:01.00]one\r\n[00:03.00]two\r\n");
        test::WriteFile(
            dir / "song.mp3",
            test::Id3v2Tag(3, {{"TIT2", test::TextFrameBody(test::kLatin1, "Title")},
                               {"TPE1", test::TextFrameBody(test::kLatin1, "Artist")},
                               {"USLT", test::LyricsFrameBody(test::kLatin1, "", "tag words")}}) +
                test::MpegFrames());
    }
    std::string Plugins() const { return (dir / "Plugins").string(); }
    testing::TempDir dir;
};

TEST_F(LyricsToolTest, ShowPrintsLinesAndTheCurrentOne) {
    // 3500 ms is past the line at 3000 ms and before any later line, so current_index is 1.
    ToolRun r = Tool({"show", (dir / "a.lrc").string(), "--at", "3500", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "{\"file\": \"" + (dir / "a.lrc").string() +
                  "\", \"charset\": \"UTF-8\", \"offset_ms\": 0, \"has_timestamps\": true, "
                  "\"lines\": [{\"time_ms\": 1000, \"text\": "
                  "\"one\"}, {\"time_ms\": 3000, \"text\": \"two\"}], \"current_index\": 1}\n");
    r = Tool({"show", (dir / "a.lrc").string()});
    // Without --json: three header lines, then each line's time and text separated by a tab.
    EXPECT_EQ(r.out, "charset: UTF-8\noffset: 0 ms\nhas time stamps: yes\n1000\tone\n3000\ttwo\n");
}

// The +500 offset makes every time 500 ms earlier: [0:01.5] is 1500 ms and prints as 1000, and
// [00:03.250] is 3250 ms and prints as 2750. The text is printed converted to UTF-8.
TEST_F(LyricsToolTest, ShowReportsTheCharsetAndTheFileOffset) {
    // "Я помню чудное мгновенье" as Windows-1251, 0.5 s early.
    test::WriteFile(dir / "ru.lrc",
                    "[offset:+500]\r\n[0:01.5]\xDF \xEF\xEE\xEC\xED\xFE \xF7\xF3\xE4\xED\xEE\xE5 "
                    "\xEC\xE3\xED\xEE\xE2\xE5\xED\xFC\xE5\r\n[00:03.250]B\r\n");
    const ToolRun r = Tool({"show", (dir / "ru.lrc").string()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(
        r.out,
        "charset: WINDOWS-1251\noffset: 500 ms\nhas time stamps: yes\n1000\t\xD0\xAF "
        "\xD0\xBF\xD0\xBE\xD0\xBC\xD0\xBD\xD1\x8E \xD1\x87\xD1\x83\xD0\xB4\xD0\xBD\xD0\xBE\xD0\xB5 "
        "\xD0\xBC\xD0\xB3\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C\xD0\xB5\n2750\tB\n");
}

// Lyric files and tags are anybody's text: their lines are printed, their control
// characters are not.
TEST_F(LyricsToolTest, FileAndTagTextCannotDriveTheTerminal) {
    test::WriteFile(dir / "evil.lrc",
                    "[00:01.00]one \x1B[2J\r\n[00:02.00]two\xC2\x9B"
                    "0m\r\n");
    ToolRun r = Tool({"show", (dir / "evil.lrc").string()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "charset: UTF-8\noffset: 0 ms\nhas time stamps: yes\n1000\tone "
              "\\u001B[2J\n2000\ttwo\\u009B0m\n");
    test::WriteFile(
        dir / "evil.mp3",
        test::Id3v2Tag(
            3, {{"USLT", test::LyricsFrameBody(test::kLatin1, "", "line\x1B]2;x\x07\nnext")}}) +
            test::MpegFrames());
    // Only the absence of raw ESC and the presence of the escaped form are checked here, not the
    // whole output.
    r = Tool({"tags", (dir / "evil.mp3").string()});
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line\\u001B]2;x\\u0007"), std::string::npos) << r.out;
}

// The ID3v2 lyrics are found first. SearchID3v2=0 then turns that source off, giving status 1 and
// "source: none". After that, a file named in lower case in the lyrics folder is found for "Artist
// - Title".
TEST_F(LyricsToolTest, FindFollowsThePluginsLookupAndItsSettings) {
    ToolRun r =
        Tool({"find", "--song", (dir / "song.mp3").string(), "--plugins-dir", Plugins(), "--json"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"song_name\": \"Artist - Title\", \"source\": \"id3v2\""),
              std::string::npos)
        << r.out;
    test::WriteFile(dir / "Plugins/Zelvaro/Settings.ini", "[Lyrics]\r\nSearchID3v2=0\r\n");
    r = Tool({"find", "--song", (dir / "song.mp3").string(), "--plugins-dir", Plugins()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "song name: Artist - Title\nsource: none\n");
    test::WriteFile(dir / "Plugins/Zelvaro/lyrics/artist - title.txt", "file words");
    r = Tool({"find", "--song", (dir / "song.mp3").string(), "--plugins-dir", Plugins()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("source: file\n"), std::string::npos);
    // The file's charset as the display takes it: "Привет" in KOI8-R.
    test::WriteFile(dir / "Plugins/Zelvaro/lyrics/artist - title.txt", "\xF0\xD2\xC9\xD7\xC5\xD4");
    // LegacyCharset=KOI8-R makes the file's bytes read as KOI8-R. The check looks for their UTF-8
    // form in the output.
    test::WriteFile(dir / "Plugins/Zelvaro/Settings.ini",
                    "[Lyrics]\r\nSearchID3v2=0\r\n[Files]\r\nLegacyCharset=KOI8-R\r\n");
    r = Tool({"find", "--song", (dir / "song.mp3").string(), "--plugins-dir", Plugins()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string::npos)
        << r.out;
}

TEST_F(LyricsToolTest, TagsAndName) {
    ToolRun r = Tool({"tags", (dir / "song.mp3").string(), "--json"});
    // A missing Lyrics3 tag shows as an empty string.
    EXPECT_EQ(r.out, "{\"id3v2\": \"tag words\", \"lyrics3\": \"\"}\n");
    // The slash is dropped, underscores become spaces, and the extension and bracketed text are
    // removed. ExcludeTextInBrackets=0 below keeps "(Live)".
    r = Tool({"name", "--title", "AC/DC - Back_in_Black (Live).mp3", "--plugins-dir", Plugins()});
    EXPECT_EQ(r.out, "ACDC - Back in Black\n");
    test::WriteFile(dir / "Plugins/Zelvaro/Settings.ini",
                    "[Lyrics]\r\nExcludeTextInBrackets=0\r\n");
    r = Tool({"name", "--title", "Song (Live)", "--plugins-dir", Plugins()});
    EXPECT_EQ(r.out, "Song (Live)\n");
}

// Every mistake exits with 2, and its output starts with "zelvaro-lyrics: ".
TEST_F(LyricsToolTest, MistakesAreOneClearLineAndStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"show", (dir / "missing.lrc").string()},
        {"tags", (dir / "missing.mp3").string()},
        {"show", (dir / "a.lrc").string(), "--at", "soon"},
        {"find", "--title", "x"},
        {"name", "--bogus"},
        {"name", "--title", "x"},  // no --plugins-dir and no installed player
        {"name", "--title", "x", "--plugins-dir", (dir / "missing").string()},
        {"find", "--song", "x", "--plugins-dir", (dir / "missing").string()},
    };
    for (const auto& args : cases) {
        const ToolRun r = Tool(args);
        EXPECT_EQ(r.status, 2) << args[0] << ": " << r.out;
        // rfind with start position 0 can only match at the beginning, so this is a prefix test.
        EXPECT_EQ(r.out.rfind("zelvaro-lyrics: ", 0), 0u) << r.out;
    }
}

// A full disk under standard output: the answer never reached the script, so the exit
// status must not say it did.
TEST_F(LyricsToolTest, OutputThatCannotBeWrittenExitsWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"show", (dir / "a.lrc").string()},
        {"tags", (dir / "song.mp3").string(), "--json"},
    };
    for (const auto& args : cases) {
        // The redirects apply left to right. Standard error goes to the pipe first, then standard
        // output alone goes to /dev/full, where every write fails for lack of space. So only the
        // tool's error message reaches out.
        const ToolRun r = Tool(args, "2>&1 >/dev/full");
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "zelvaro-lyrics: cannot write the output\n") << args[0];
    }
}

}  // namespace
}  // namespace zelvaro
