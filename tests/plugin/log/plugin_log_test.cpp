/*
 * Checks the plug-in log. Each AddToLog call stores an entry and rewrites the whole file at the
 * path given to the constructor or to SetFilePath. So a new run replaces the last run's file, and
 * entries that could not be written reach the file with a later write. Lines read
 * "[time]where>what" and end in CRLF. The text is Windows-1252 when every character fits, else
 * UTF-8. A write cut short leaves the earlier file unchanged. A fixed time source makes every line
 * comparable byte for byte.
 */
#include "plugin/core/log/plugin_log.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

// Reads in binary so that CRLF endings and single code-page bytes are compared exactly as stored.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A time source that always returns the same text, so every stamp in the file is predictable.
PluginLog::TimeTextSource FixedTime(std::string text) {
    return [text] { return text; };
}

TEST(PluginLog, WritesEveryEntryInTheLineFormat) {
    testing::TempDir dir;
    const auto path = PluginLog::FilePathIn(dir.path());
    EXPECT_EQ(path.filename(), "Zelvaro.log");
    PluginLog log(path, FixedTime("05/04/24 13:45:07"));
    EXPECT_TRUE(log.AddToLog("TSettings.SaveSettings", "Disk full"));
    EXPECT_EQ(ReadBytes(path), "[05/04/24 13:45:07]TSettings.SaveSettings>Disk full\r\n");
    // ">" is doubled in the where-text only; an empty what-text ends the line with ">".
    EXPECT_TRUE(log.AddToLog("a>b", "x>y"));
    EXPECT_TRUE(log.AddToLog("TMp3Tag.Lyric3Lyrics", ""));
    EXPECT_EQ(ReadBytes(path),
              "[05/04/24 13:45:07]TSettings.SaveSettings>Disk full\r\n"
              "[05/04/24 13:45:07]a>>b>x>y\r\n"
              "[05/04/24 13:45:07]TMp3Tag.Lyric3Lyrics>\r\n");
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[1].where, "a>b");
    EXPECT_EQ(log.Entries()[1].what, "x>y");
}

TEST(PluginLog, ANewRunReplacesTheFileOfTheLastRun) {
    testing::TempDir dir;
    const auto path = PluginLog::FilePathIn(dir.path());
    {
        PluginLog first(path, FixedTime("T"));
        first.AddToLog("one", "1");
        first.AddToLog("two", "2");
    }
    PluginLog second(path, FixedTime("T"));
    second.AddToLog("three", "3");
    EXPECT_EQ(ReadBytes(path), "[T]three>3\r\n");
}

TEST(PluginLog, WritesWindows1252WhenEverythingFitsElseUtf8) {
    testing::TempDir dir;
    const auto path = PluginLog::FilePathIn(dir.path());
    PluginLog log(path, FixedTime("T"));
    // The text is passed in UTF-8; its last character exists in Windows-1252, so it is written as
    // the single byte E9.
    log.AddToLog("w", "caf\xC3\xA9");
    EXPECT_EQ(ReadBytes(path), "[T]w>caf\xE9\r\n");
    // One character outside the code page keeps the whole file in UTF-8.
    log.AddToLog("w", "\xD0\x96");
    // Because the file is rewritten whole, the earlier line now appears again in its two-byte
    // UTF-8 form.
    EXPECT_EQ(ReadBytes(path), "[T]w>caf\xC3\xA9\r\n[T]w>\xD0\x96\r\n");
}

TEST(PluginLog, AnUnwritableFileKeepsTheEntryForTheNextWrite) {
    testing::TempDir dir;
    // The folder named "missing" is never created, so the write fails, yet the entry is still
    // stored in memory.
    PluginLog log(dir.path() / "missing" / "Zelvaro.log", FixedTime("T"));
    EXPECT_FALSE(log.AddToLog("first", "lost?"));
    EXPECT_EQ(log.Entries().size(), 1u);
    // Before the plug-ins directory is known there is no file at all.
    PluginLog early({}, FixedTime("T"));
    EXPECT_FALSE(early.AddToLog("early", "kept"));

    // Once a usable path is set, the next write puts out the kept entry before the new one.
    log.SetFilePath(PluginLog::FilePathIn(dir.path()));
    EXPECT_TRUE(log.AddToLog("second", "ok"));
    EXPECT_EQ(ReadBytes(log.FilePath()), "[T]first>lost?\r\n[T]second>ok\r\n");
}

TEST(PluginLog, AWriteThatFailsPartWayLeavesTheFileAsItWas) {
    testing::TempDir dir;
    const auto path = PluginLog::FilePathIn(dir.path());
    PluginLog log(path, FixedTime("T"));
    ASSERT_TRUE(log.AddToLog("one", "1"));
    ASSERT_TRUE(log.AddToLog("two", "2"));
    const std::string before = ReadBytes(path);
    // A child whose files may grow only a little past the log's size: a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ turns going past the size limit into a failed write instead of a killed
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is the current size plus 10 bytes, far below the 200-character line to be
        // added, so the rewrite must stop partway.
        const rlimit limit{before.size() + 10, before.size() + 10};
        const bool limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        const bool written = log.AddToLog("three", std::string(200, 'x'));
        // _Exit runs no destructors or exit handlers in the forked copy. Its code says 0 when the
        // failure was reported, 1 when the write was claimed, and 2 when no limit could be set.
        std::_Exit(!limited ? 2 : written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written, 2: no limit";
    // The parent checks that the file is byte for byte what it was before the child tried.
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(PluginLog, StampsEntriesWithTheLocalDateAndTime) {
    // A log built without arguments stamps with the real clock, so only the shape of the text can
    // be checked.
    PluginLog log;
    log.AddToLog("w", "x");
    const std::string& time = log.Entries().front().timeText;
    // "%x %X": a date and a time separated by one blank, e.g. "05/04/24 13:45:07".
    EXPECT_NE(time.find(' '), std::string::npos) << time;
    EXPECT_NE(time.find(':'), std::string::npos) << time;
}

}  // namespace
}  // namespace zelvaro
