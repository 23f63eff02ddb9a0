/*
 * Tests TSettings against a recording fake display and a temporary plugins folder. Loading creates
 * the Zelvaro folders, brings stored values into range and pushes them to the display and the
 * dialog controls. Setters then drive the display, and saving writes a fixed key order, keeps
 * foreign lines and reports failures by kind. Each test calls LoadFromFile with the plugins path
 * before anything else, then reads the settings fields, Controls() and the values the fake display
 * recorded. Read-back checks build a second TSettings with its own display over the same folder,
 * so only what reached the files survives into it.
 */
#include "plugin/core/settings/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/recording_settings_display.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using FakeDisplay = testing::RecordingDisplay;

// One call of the settings' log callback: the source of the message and its text, kept so tests
// can check count, order and wording.
struct LogEntry {
    std::string where, what;
};

class SettingsTest : public ::testing::Test {
protected:
    // The lambda captures this and appends to log; it can only be used safely because display and
    // log are declared before settings and so are built first.
    SettingsTest()
        : settings(display, [this](std::string_view w, std::string_view t) {
              log.push_back({std::string(w), std::string(t)});
          }) {
        // Links the fake display back to the settings it serves; every test that builds its own
        // TSettings makes the same link.
        display.settings = &settings;
        // Ends in a slash because the code under test appends "Zelvaro/" straight onto it, as the
        // expected paths below show.
        plugins = dir.path().string() + "/Plugins/";
    }

    // The folder is made first because a fresh temporary folder holds nothing; binary mode writes
    // the text's line endings byte for byte.
    void WriteSettings(const std::string& text) {
        std::filesystem::create_directories(plugins + "Zelvaro");
        std::ofstream(plugins + "Zelvaro/Settings.ini", std::ios::binary) << text;
    }
    // Binary mode so comparisons against "\r\n" see the file's bytes unchanged.
    std::string ReadSettings() const {
        std::ifstream in(plugins + "Zelvaro/Settings.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testing::TempDir dir;
    FakeDisplay display;
    std::vector<LogEntry> log;
    // Declared after display and log, which it is handed in the constructor; member order fixes
    // construction order.
    TSettings settings;
    std::string plugins;
};

TEST_F(SettingsTest, FirstRunCreatesFoldersAndSavesEveryKeyInOrder) {
    // No Settings.ini exists yet, so every key takes its default and the three folders are created
    // without a log entry.
    settings.LoadFromFile(plugins);
    EXPECT_TRUE(std::filesystem::is_directory(plugins + "Zelvaro/lyrics"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(settings.SettingsFileName, plugins + "Zelvaro/Settings.ini");
    EXPECT_EQ(settings.ZelvaroDirectory, plugins + "Zelvaro/");
    EXPECT_EQ(settings.LyricsDir, plugins + "Zelvaro/lyrics");
    EXPECT_EQ(settings.Controls().versionLabel, "Version " ZELVARO_VERSION);
    EXPECT_EQ(settings.Controls().lyricsDirCaption, settings.LyricsDir);
    EXPECT_TRUE(display.gestures);
    EXPECT_EQ(display.fontSize, 19);
    EXPECT_FLOAT_EQ(settings.Scale, 0.5f);
    EXPECT_EQ(settings.UpdateTimeMs, 40);
    EXPECT_EQ(settings.VisRadius, 6);
    // Exactly one rebuild was recorded, at the default radius of 6.
    EXPECT_EQ(display.rebuilds, std::vector<int>{6});
    EXPECT_FALSE(settings.AnimateButtons);
    for (bool v : {settings.UseMouseGestures, settings.IncludeSubDirectoriesInSearch,
                   settings.VisEnableBeatDetection, settings.Scroll, settings.ScrollSmooth,
                   settings.ShowButtons, settings.ShowVisualization, settings.HighlightLine,
                   settings.SearchID3v2, settings.SearchLyrics3, settings.SearchInternet,
                   settings.CloseZelvaroAgentOnExit, settings.ExcludeTextInBrackets}) {
        EXPECT_TRUE(v);
    }

    const SettingsSaveResult saved = settings.SaveSettings();
    EXPECT_TRUE(saved.ok());
    // An empty report goes with ok() on a save where nothing failed.
    EXPECT_EQ(saved.Report(), "");
    // Sections and keys in a fixed order, CRLF line ends, a blank line before every section header
    // but the first, booleans as 0 or 1.
    const std::string expected =
        "[General]\r\nFontSize=19\r\nAnimateButtons=0\r\nUseMouseGestures=1\r\n"
        "IncludeSubDirecoriesInSearch=1\r\n"
        "\r\n[Files]\r\nLyricsDir=" +
        plugins +
        "Zelvaro/lyrics\r\nLegacyCharset=auto\r\n"
        "\r\n[Visualization]\r\nUpdateTimeMs=40\r\nScale=0.5\r\nVisRadius=6\r\n"
        "VisEnableBeatDetection=1\r\nVisStyle=0\r\n"
        "\r\n[Display]\r\nScroll=1\r\nScrollSmooth=1\r\nShowButtons=1\r\nShowVisualization=1\r\n"
        "HighlightLine=1\r\n"
        "\r\n[Lyrics]\r\nSearchID3v2=1\r\nSearchLyrics3=1\r\nSearchInternet=1\r\n"
        "CloseZelvaroAgentOnExit=1\r\nExcludeTextInBrackets=1\r\n";
    EXPECT_EQ(ReadSettings(), expected);
    // Saving also writes the user's site list next to Settings.ini.
    EXPECT_TRUE(std::filesystem::exists(plugins + "Zelvaro/UserFilters.ini"));
}

TEST_F(SettingsTest, StoredValuesAreBroughtIntoRangeAndParsedAsTheFileWritesThem) {
    struct Case {
        const char* file;
        int font;
        float scale;
        int slider;
        const char* label;
        int style;
        bool scroll;
    };
    // Font size is held within 14 to 30 (40 gives 30, 8 gives 14). The slider is Scale times 200
    // (0.51 gives 102), and Scale 2 is brought down to 1.5, so 300. Text that is no number, or too
    // large for a float, keeps 0.5. VisStyle=0x1 reads as 1, and Scroll stays on for "yes" and 2;
    // only 0 turns it off.
    const Case cases[] = {
        {"[General]\nFontSize=40\n", 30, 0.5f, 100, "100%", 0, true},
        {"[General]\nFontSize=8\n", 14, 0.5f, 100, "100%", 0, true},
        {"[General]\nFontSize=17\n", 17, 0.5f, 100, "100%", 0, true},
        {"[Visualization]\nScale=0.51\n", 19, 0.51f, 102, "102%", 0, true},
        {"[Visualization]\nScale=abc\n", 19, 0.5f, 100, "100%", 0, true},
        {"[Visualization]\nScale=2\n", 19, 1.5f, 300, "300%", 0, true},
        {"[Visualization]\nScale=1e39\n", 19, 0.5f, 100, "100%", 0, true},  // no float
        {"[Visualization]\nVisStyle=0x1\n[Display]\nScroll=yes\n", 19, 0.5f, 100, "100%", 1, true},
        {"[Display]\nScroll=0\n", 19, 0.5f, 100, "100%", 0, false},
        {"[Display]\nScroll=2\n", 19, 0.5f, 100, "100%", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh display and TSettings per case so no value carries over; the one Settings.ini is
        // overwritten each time.
        FakeDisplay d;
        TSettings s(d, nullptr);
        d.settings = &s;
        WriteSettings(c.file);
        s.LoadFromFile(plugins);
        EXPECT_EQ(d.fontSize, c.font);
        EXPECT_EQ(s.Controls().textSize.position, c.font);
        EXPECT_FLOAT_EQ(s.Scale, c.scale);
        EXPECT_EQ(s.Controls().visScale.position, c.slider);
        EXPECT_EQ(s.Controls().visScaleLabel, c.label);
        EXPECT_EQ(s.VisStyle, c.style);
        EXPECT_EQ(s.Scroll, c.scroll);
        // The smooth-scrolling control is enabled only while Scroll is on.
        EXPECT_EQ(s.Controls().smoothScrollingEnabled, c.scroll);
    }
}

TEST_F(SettingsTest, TheScaleReadsBackUnderALocaleWithADecimalComma) {
    // A Qt application takes on the user's locale, numbers included. German is made
    // here from the system's locale sources, into a folder of the test's own.
    const auto locales = dir.path() / "locales";
    std::filesystem::create_directories(locales);
    const std::string make =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    ::setenv("LOCPATH", locales.c_str(), 1);
    // Skips when localedef fails or setlocale refuses the new locale, so machines without locale
    // sources do not fail.
    if (std::system(make.c_str()) != 0 || std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        ::unsetenv("LOCPATH");
        GTEST_SKIP() << "no German locale can be made here (Debian package locales)";
    }
    char shown[16];
    // Proves printf-style formatting now writes a comma before the expectations rely on it.
    std::snprintf(shown, sizeof shown, "%.2f", 0.75);
    EXPECT_STREQ(shown, "0,75") << "the locale is in force";

    WriteSettings("");
    settings.LoadFromFile(plugins);
    // 150 on the slider is 150 / 200 = 0.75 for Scale.
    settings.SetVisScaleSlider(150);
    (void)settings.SaveSettings();
    FakeDisplay d;
    TSettings again(d, nullptr);
    d.settings = &again;
    again.LoadFromFile(plugins);
    // Both the save and the second load ran under the comma locale; the C locale is put back
    // before the checks so later tests do not run under it.
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    // The file holds a decimal point whatever locale wrote it.
    EXPECT_NE(ReadSettings().find("Scale=0.75\r\n"), std::string::npos);
    EXPECT_FLOAT_EQ(again.Scale, 0.75f);
}

TEST_F(SettingsTest, EmptyLyricsDirReadsAsEmpty) {
    WriteSettings("[Files]\nLyricsDir=\n");
    settings.LoadFromFile(plugins);
    // An empty value is kept as empty and not replaced by the default folder.
    EXPECT_EQ(settings.LyricsDir, "");
}

TEST_F(SettingsTest, HiddenVisualizationAtStartKeepsItsDistanceWhenShown) {
    WriteSettings("[Display]\nShowVisualization=0\n");
    settings.LoadFromFile(plugins);
    // With the visualization hidden and buttons shown, the separator sits at 50 and is hidden.
    EXPECT_EQ(display.separator, 50);
    EXPECT_FALSE(display.separatorVisible);
    EXPECT_FALSE(display.visualizationVisible);
    EXPECT_GT(display.nudges, 0);

    // Nothing was dragged, so showing the visualization keeps the separator at 50.
    settings.SetShowVisualization(true);
    EXPECT_EQ(display.separator, 50);
    EXPECT_TRUE(display.separatorVisible);
    EXPECT_TRUE(display.visualizationVisible);
}

TEST_F(SettingsTest, HidingThenShowingTheVisualizationRestoresADraggedSeparator) {
    settings.LoadFromFile(plugins);
    display.separator = 200;  // dragged by the user
    // Hiding remembers the dragged 200 and moves the separator to 50.
    settings.SetShowVisualization(false);
    EXPECT_EQ(display.separator, 50);
    settings.SetShowButtons(false);  // re-applies the hidden layout without buttons
    // Hidden visualization without buttons gives 20; the animated-buttons control is disabled
    // along with the buttons.
    EXPECT_EQ(display.separator, 20);
    EXPECT_FALSE(settings.Controls().animatedButtonsEnabled);
    // Showing again brings back the remembered 200, not 50 or 20.
    settings.SetShowVisualization(true);
    EXPECT_EQ(display.separator, 200);
}

TEST_F(SettingsTest, SlidersDriveTheDisplay) {
    settings.LoadFromFile(plugins);
    // Scale is the slider value divided by 200 and reaches the display too: 300 gives 1.5, 10
    // gives 0.05.
    settings.SetVisScaleSlider(300);
    EXPECT_FLOAT_EQ(settings.Scale, 1.5f);
    EXPECT_FLOAT_EQ(display.scale, 1.5f);
    EXPECT_EQ(settings.Controls().visScaleLabel, "300%");
    settings.SetVisScaleSlider(10);
    EXPECT_FLOAT_EQ(settings.Scale, 0.05f);
    EXPECT_EQ(settings.Controls().visScaleLabel, "10%");

    settings.SetTextSizeSlider(30);
    EXPECT_EQ(display.fontSize, 30);
    // The saved font size is the one the slider set.
    EXPECT_TRUE(settings.SaveSettings().ok());
    EXPECT_NE(ReadSettings().find("FontSize=30\r\n"), std::string::npos);

    // The low 16 bits of 0x1FFFF are all ones, which as a signed 16-bit number is -1.
    settings.VisRadiusSpinClicked(0x1FFFF);  // read as a signed 16-bit number
    EXPECT_EQ(settings.VisRadius, -1);
}

TEST_F(SettingsTest, SaveKeepsCommentsAndOverwritesHandEdits) {
    // A comment line and a key the settings do not know, with CRLF ends.
    WriteSettings("; my notes\r\n[General]\r\nFontSize=20\r\nOther=kept\r\n");
    settings.LoadFromFile(plugins);
    EXPECT_TRUE(settings.SaveSettings().ok());
    const std::string first = ReadSettings();
    // A prefix check: the foreign lines stay at the top, as written, ahead of the keys the save
    // adds.
    EXPECT_EQ(first.rfind("; my notes\r\n[General]\r\nFontSize=20\r\nOther=kept\r\n", 0), 0u);

    // Replaces only the Scale value with 9 behind the settings' back, keeping every other byte.
    WriteSettings(first.substr(0, first.find("Scale=")) + "Scale=9" +
                  first.substr(first.find("\r\n", first.find("Scale="))));
    EXPECT_TRUE(settings.SaveSettings().ok());
    // The save writes Scale from memory again, so the hand edit is gone and the file equals the
    // first save.
    EXPECT_EQ(ReadSettings(), first);
}

TEST_F(SettingsTest, FolderAndWriteFailuresAreLoggedAndLoadingGoesOn) {
    const std::string missing = dir.path().string() + "/no/such/Plugins/";
    // Nothing under this path can be created, so each of the three folders fails in turn and
    // loading still completes with defaults.
    settings.LoadFromFile(missing);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].where, "TSettings.LoadFromFile");
    EXPECT_EQ(log[0].what,
              "Unable to create plugins dir\"" + missing + "\", using default settings");
    EXPECT_EQ(log[1].what,
              "Unable to create Zelvaro dir\"" + missing + "Zelvaro/\", using default settings");
    EXPECT_EQ(log[2].what, "Unable to create Zelvaro dir\"" + missing +
                               "Zelvaro/lyrics\", using default settings");
    EXPECT_TRUE(settings.ShowButtons);  // defaults all the same

    log.clear();
    const SettingsSaveResult saved = settings.SaveSettings();
    EXPECT_NE(saved.fileError, "");
    EXPECT_NE(saved.sitesError, "");  // the site list cannot be written either
    // The site list's error is for the user; the settings file's only for the log.
    EXPECT_EQ(saved.Report(), saved.sitesError);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].where, "TSettings.SaveSettings");
    EXPECT_EQ(log[0].what, saved.fileError);
}

TEST_F(SettingsTest, AValueTheFileCannotHoldIsReportedAndEveryOtherKeyIsSaved) {
    WriteSettings("[Files]\r\nLyricsDir=/music/lyrics\r\n");
    settings.LoadFromFile(plugins);
    // Changes of a session, one of them a folder name with a line break.
    settings.SetAnimateButtons(true);
    // A line break cannot be stored in one line of the file, so this value is refused.
    settings.SetLyricsDir("/music/new\nlyrics");
    settings.SetIncludeSubDirectoriesInSearch(false);
    settings.SetVisRadius(9);
    settings.SetExcludeTextInBrackets(false);

    const SettingsSaveResult saved = settings.SaveSettings();
    // Not ok although both files were written: one refused key is enough.
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(saved.fileError, "");
    EXPECT_EQ(saved.sitesError, "");
    ASSERT_EQ(saved.refused.size(), 1u);
    EXPECT_EQ(saved.refused[0].key, "[Files] LyricsDir");
    EXPECT_NE(saved.Report().find("[Files] LyricsDir"), std::string::npos) << saved.Report();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].where, "TSettings.SaveSettings");
    // The log text begins with the refused key and a colon.
    EXPECT_EQ(log[0].what.rfind("[Files] LyricsDir: ", 0), 0u) << log[0].what;

    // Read back: the refused key keeps what the file had, every other change is there.
    FakeDisplay d2;
    TSettings again(d2, nullptr);
    d2.settings = &again;
    again.LoadFromFile(plugins);
    EXPECT_EQ(again.LyricsDir, "/music/lyrics");
    EXPECT_TRUE(again.AnimateButtons);
    EXPECT_FALSE(again.IncludeSubDirectoriesInSearch);
    EXPECT_EQ(again.VisRadius, 9);
    EXPECT_FALSE(again.ExcludeTextInBrackets);
}

TEST_F(SettingsTest, SearchSitesComeFromBothFilesAndGoBackToTheUsersFile) {
    std::filesystem::create_directories(plugins + "Zelvaro");
    // Two sites in the shipped list, written in text mode with plain line feeds.
    std::ofstream(plugins + "Zelvaro/Filters.ini")
        << "[a]\nUrl=one.example\n[b]\nUrl=two.example\n";
    settings.LoadFromFile(plugins);
    ASSERT_EQ(settings.SearchSites.size(), 2u);
    settings.SearchSites[1].Enabled = false;
    // Disables the second site and then swaps the two, so both the order and the flag are changes
    // to persist.
    std::swap(settings.SearchSites[0], settings.SearchSites[1]);
    EXPECT_TRUE(settings.SaveSettings().ok());

    FakeDisplay d2;
    TSettings again(d2, nullptr);
    d2.settings = &again;
    again.LoadFromFile(plugins);
    ASSERT_EQ(again.SearchSites.size(), 2u);
    // The second load sees the swapped order and the disabled flag, so the user's file takes
    // precedence over Filters.ini for these.
    EXPECT_EQ(again.SearchSites[0].Url, "two.example");
    EXPECT_FALSE(again.SearchSites[0].Enabled);
}

}  // namespace
}  // namespace zelvaro
