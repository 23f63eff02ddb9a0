/*
 * Tests the agent's own files: when Filters.ini counts as old, when a downloaded filter file
 * replaces it, how Settings.ini is read into WebSettings, and how lyrics are saved as .lrc files.
 * Each test works in its own testing::TempDir. LocalTime and SetLastWrite build local wall-clock
 * moments relative to today and stamp them on files, so the age cases are stated against the
 * current date.
 */
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <ctime>

#include "agent/core/search/agent_filters.h"
#include "agent/core/search/save_lyrics.h"
#include "agent/core/search/web_settings.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using Clock = std::chrono::system_clock;
using testing::ReadBytes;
using testing::WriteBytes;

// A local wall-clock moment `dayOffset` days from today.
Clock::time_point LocalTime(int dayOffset, int hour, int minute = 0) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Adding the offset can push tm_mday out of its range. std::mktime normalizes it into the
    // right month and year, and tm_isdst = -1 lets mktime work out daylight saving for that date.
    tm.tm_mday += dayOffset;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&tm));
}

void SetLastWrite(const std::filesystem::path& file, Clock::time_point t) {
    const std::time_t tt = Clock::to_time_t(t);
    const utimbuf times{tt, tt};
    // A failed ASSERT here returns only from this helper; the calling test goes on running.
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

// Age is counted from the local midnight that starts now's day, not from now itself. With now at
// 10:00, a file from yesterday 18:00 is 6 hours, or 0.25 day, before midnight and rounds to 0,
// though it is 16 hours before now. Halves round to even: yesterday noon is 0.5 and gives 0, while
// noon two days back is 1.5 and gives 2. Times later today come out as 0.
TEST(FiltersUpdate, AgeRoundsFromLocalMidnightHalvesToEven) {
    const auto now = LocalTime(0, 10);
    const struct {
        int day, hour, minute;
        long age;
    } cases[] = {
        {-1, 18, 0, 0},   // 0.25 day
        {-1, 6, 0, 1},    // 0.75 day
        {-1, 12, 0, 0},   // 0.5 rounds to even: 0
        {-2, 12, 0, 2},   // 1.5 rounds to even: 2
        {-1, 11, 59, 1},  // just over a half
        {0, 0, 0, 0},     // written today
        {0, 9, 0, 0},    {-3, 23, 0, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FiltersAgeDays(LocalTime(c.day, c.hour, c.minute), now), c.age)
            << c.day << " " << c.hour << ":" << c.minute;
    }
}

// An update is due while Filters.ini or FiltersTemp.ini is missing. With both present, the age of
// Filters.ini decides: age 0 (yesterday 18:00, or later today) is not due, and age 1 (yesterday
// 06:00) is due.
TEST(FiltersUpdate, DueWhenAFileIsMissingOrOld) {
    testing::TempDir dir;
    const auto now = LocalTime(0, 10);
    EXPECT_TRUE(FiltersUpdateDue(dir.path(), now));
    WriteBytes(dir / "Filters.ini", "x");
    EXPECT_TRUE(FiltersUpdateDue(dir.path(), now));  // no FiltersTemp.ini
    WriteBytes(dir / "FiltersTemp.ini", "x");
    SetLastWrite(dir / "Filters.ini", LocalTime(-1, 18));
    EXPECT_FALSE(FiltersUpdateDue(dir.path(), now));
    SetLastWrite(dir / "Filters.ini", LocalTime(-1, 6));
    EXPECT_TRUE(FiltersUpdateDue(dir.path(), now));
    SetLastWrite(dir / "Filters.ini", LocalTime(0, 23, 59));  // later today: never due
    EXPECT_FALSE(FiltersUpdateDue(dir.path(), now));
}

// Returns exactly `size` bytes, so size must exceed the fixed text that comes before the padding.
// Its line ends are LF, CR LF, a lone CR and a final LF, which makes three of them lone.
std::string FilterFileOfSize(std::size_t size) {
    std::string text = "[Filter0]\nUrl=www.new.test\r\nRegExpr=(x)\rDescription=";
    text.append(size - text.size() - 1, 'd');
    text += "\n";
    return text;
}

// An empty body writes nothing. A 500-byte filter file is TooSmall but is still kept as
// FiltersTemp.ini, so a replacement needs more than 500 bytes. A large body without filter
// sections is NoFilters, and a status other than 200, or no status at all, is NotSuccessful; none
// of these touches Filters.ini. A good body is kept as FiltersTemp.ini and, with its line ends
// made CR LF, becomes the new Filters.ini.
TEST(FiltersUpdate, OnlyAGoodFilterFileOfOver500BytesReplacesFiltersIni) {
    testing::TempDir dir;
    const std::string old = "[Filter0]\r\nUrl=www.old.test\r\n";
    const auto reset = [&] { WriteBytes(dir / "Filters.ini", old); };
    reset();

    EXPECT_EQ(ApplyFiltersDownload(dir.path(), 200, ""), FiltersUpdateResult::EmptyBody);
    EXPECT_FALSE(std::filesystem::exists(dir / "FiltersTemp.ini"));

    EXPECT_EQ(ApplyFiltersDownload(dir.path(), 200, FilterFileOfSize(500)),
              FiltersUpdateResult::TooSmall);
    EXPECT_EQ(ReadBytes(dir / "Filters.ini"), old);
    EXPECT_EQ(ReadBytes(dir / "FiltersTemp.ini"), FilterFileOfSize(500));

    const std::string errorPage = "<html>" + std::string(600, 'e') + "</html>";
    EXPECT_EQ(ApplyFiltersDownload(dir.path(), 200, errorPage), FiltersUpdateResult::NoFilters);
    EXPECT_EQ(ApplyFiltersDownload(dir.path(), 404, FilterFileOfSize(501)),
              FiltersUpdateResult::NotSuccessful);
    EXPECT_EQ(ApplyFiltersDownload(dir.path(), std::nullopt, FilterFileOfSize(501)),
              FiltersUpdateResult::NotSuccessful);
    EXPECT_EQ(ReadBytes(dir / "Filters.ini"), old);

    const std::string body = FilterFileOfSize(501);
    EXPECT_EQ(ApplyFiltersDownload(dir.path(), 200, body), FiltersUpdateResult::Replaced);
    EXPECT_EQ(ReadBytes(dir / "FiltersTemp.ini"), body);
    const std::string replaced = ReadBytes(dir / "Filters.ini");
    EXPECT_TRUE(
        replaced.starts_with("[Filter0]\r\nUrl=www.new.test\r\nRegExpr=(x)\r\nDescription=d"));
    EXPECT_TRUE(replaced.ends_with("ddd\r\n"));
    // Worked count: the LF after the header, the CR after RegExpr and the final LF each gain one
    // byte, while the CR LF after Url stays as it is, which gives 501 + 3 bytes.
    EXPECT_EQ(replaced.size(), body.size() + 3);  // three lone line ends became CR LF
    EXPECT_EQ(LoadFilters(dir.path()).front().Url, "www.new.test");
}

TEST(FiltersUpdate, UnwritableFolderLeavesEverything) {
    testing::TempDir dir;
    // The folder does not exist, so even a good 600-byte body fails when FiltersTemp.ini is
    // written.
    EXPECT_EQ(ApplyFiltersDownload(dir / "missing", 200, FilterFileOfSize(600)),
              FiltersUpdateResult::TempWriteFailed);
}

// Without a Settings.ini the defaults apply. Section and key names match in any case ([web] here,
// [Web] in the next test, 'lyricssitehost'), values are trimmed, and an empty UserAgent keeps the
// default.
TEST(WebSettings, DefaultsAndValues) {
    testing::TempDir dir;
    const WebSettings defaults = ReadWebSettings(dir / "Settings.ini");
    EXPECT_EQ(defaults.SearchEngineHost, "www.google.com");
    EXPECT_EQ(defaults.LyricsSiteHost, "");
    EXPECT_EQ(defaults.FiltersUpdateUrl, "");
    EXPECT_EQ(defaults.UserAgent, "ZelvaroAgent/" ZELVARO_VERSION);
    WriteBytes(dir / "Settings.ini",
               "[web]\nSearchEngineHost=127.0.0.1:8080\nlyricssitehost = lyr.test \n"
               "FiltersUpdateUrl=http://maker.test/Downloads/Filters.ini\nUserAgent=\n");
    const WebSettings s = ReadWebSettings(dir / "Settings.ini");
    EXPECT_EQ(s.SearchEngineHost, "127.0.0.1:8080");
    EXPECT_EQ(s.LyricsSiteHost, "lyr.test");
    EXPECT_EQ(s.FiltersUpdateUrl, "http://maker.test/Downloads/Filters.ini");
    EXPECT_EQ(s.UserAgent, "ZelvaroAgent/" ZELVARO_VERSION);
}

// UseLrclib and PreferSynced are read as numbers, and any nonzero value counts as true, as
// PreferSynced=2 shows. An empty or non-numeric value keeps the default, and so does an empty
// LrclibUrl.
TEST(WebSettings, LrclibKeys) {
    testing::TempDir dir;
    const WebSettings defaults = ReadWebSettings(dir / "Settings.ini");
    EXPECT_TRUE(defaults.UseLrclib);
    EXPECT_EQ(defaults.LrclibUrl, "https://lrclib.net");
    EXPECT_TRUE(defaults.PreferSynced);
    const struct {
        std::string lines;
        bool useLrclib;
        std::string url;
        bool preferSynced;
    } cases[] = {
        {"UseLrclib=0\nPreferSynced=0\nLrclibUrl=http://127.0.0.1:9/\n", false,
         "http://127.0.0.1:9/", false},
        {"UseLrclib=1\nPreferSynced=2\n", true, "https://lrclib.net", true},
        // Empty or no number: the default.
        {"UseLrclib=\nPreferSynced=off\nLrclibUrl=\n", true, "https://lrclib.net", true},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "Settings.ini", "[Web]\n" + c.lines);
        const WebSettings s = ReadWebSettings(dir / "Settings.ini");
        EXPECT_EQ(s.UseLrclib, c.useLrclib) << c.lines;
        EXPECT_EQ(s.LrclibUrl, c.url) << c.lines;
        EXPECT_EQ(s.PreferSynced, c.preferSynced) << c.lines;
    }
}

// Without a LyricsDir setting, the file goes to 'lyrics/' under the folder, reported with a
// trailing slash, and is named after the search name plus '.lrc'. A final CR LF is added. Text
// whose every character fits Windows-1252 is stored in that charset, so C3 A9 becomes the single
// byte E9.
TEST(SaveLyrics, DefaultDirectoryLinesAndEncoding) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "lyrics");
    const SavedLyrics saved = SaveLyricsFile(dir.path(), "Band - Caf\xC3\xA9",
                                             "one\r\ntwo\r\n\r\n-----------\r\nDownloaded from x");
    ASSERT_TRUE(saved.Saved) << saved.Error;
    EXPECT_EQ(saved.LyricsDirectory, (dir / "lyrics/").string());
    EXPECT_EQ(saved.FileName, (dir / "lyrics/Band - Caf\xC3\xA9.lrc").string());
    EXPECT_EQ(ReadBytes(saved.FileName), "one\r\ntwo\r\n\r\n-----------\r\nDownloaded from x\r\n");
    // Windows-1252 when every character fits.
    ASSERT_TRUE(SaveLyricsFile(dir.path(), "x", "caf\xC3\xA9").Saved);
    EXPECT_EQ(ReadBytes(dir / "lyrics/x.lrc"), "caf\xE9\r\n");
}

TEST(SaveLyrics, LyricsDirWithoutTrailingSlash) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "mine");
    // LyricsDir in the [Files] section replaces the default folder, and a trailing slash is added
    // to the reported path.
    WriteBytes(dir / "Settings.ini", "[Files]\r\nLyricsDir=" + (dir / "mine").string() + "\r\n");
    const SavedLyrics saved = SaveLyricsFile(dir.path(), "A - B", "l");
    ASSERT_TRUE(saved.Saved);
    EXPECT_EQ(saved.LyricsDirectory, (dir / "mine/").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "mine/A - B.lrc"));
}

// Each refusal comes with a nonempty Error. Saving is refused when the lyrics folder is missing,
// and that folder is not created. Names that are empty, '.', '..' or absolute, or that contain a
// slash or a NUL, are refused too. '..x' only begins with dots and is saved.
TEST(SaveLyrics, MissingDirectoryAndHostileNamesAreNotWritten) {
    testing::TempDir dir;
    EXPECT_FALSE(SaveLyricsFile(dir.path(), "A - B", "l").Saved);  // lyrics/ missing
    EXPECT_FALSE(std::filesystem::exists(dir / "lyrics"));
    // lyrics/a exists, so 'a/b' is refused because of its name, not because a folder is missing.
    std::filesystem::create_directories(dir / "lyrics/a");
    using namespace std::string_view_literals;
    for (const std::string_view name :
         {"../x"sv, "a/b"sv, ""sv, ".."sv, "."sv, "/etc/x"sv, "a\0b"sv}) {
        const SavedLyrics saved = SaveLyricsFile(dir.path(), name, "l");
        EXPECT_FALSE(saved.Saved) << name;
        EXPECT_FALSE(saved.Error.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.lrc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "lyrics/a/b.lrc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "lyrics/.lrc"));
    EXPECT_TRUE(SaveLyricsFile(dir.path(), "..x", "l").Saved);  // an ordinary file name
}

}  // namespace
}  // namespace zelvaro
