// The agent's window in this process, on the offscreen platform: its controls and
// their texts, the tray animation, the progress caption, the editor's rules, saving,
// help, and the player watch with the window open.

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "agent/window/agent_icons.h"
#include "agent/window/agent_window.h"
#include "agent/window/form_about.h"
#include "agent/window/gradient_progress.h"
#include "agent/window/lyrics_editor.h"
#include "shared/filters/filter.h"
#include "tests/support/fake_player.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using ::testing::ElementsAre;

// Collects the captions of the given actions and skips separators, so menu checks compare only the
// named entries.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* a : actions) {
        if (!a->isSeparator()) {
            texts << a->text();
        }
    }
    return texts;
}

// Each test gets its own temporary folder with a lyrics folder and settings that turn off LRCLIB.
// The runtime folder is pointed inside it before the window is built. The window then reads those
// settings when it is constructed.
class AgentWindowTest : public ::testing::Test {
protected:
    AgentWindowTest() {
        ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
        std::filesystem::create_directories(dir / "lyrics");
        // No question goes to the real LRCLIB.
        testing::WriteBytes(dir / "Settings.ini", "[Web]\nUseLrclib=0\n");
        form = std::make_unique<AgentWindow>(dir.path());
        // Counts close notices, so the player-watch tests can tell whether the window closed
        // itself.
        form->onClosed = [this] { ++closed; };
    }

    // Declared before the window, so the window is destroyed before its folder is removed.
    testing::TempDir dir;
    std::unique_ptr<AgentWindow> form;
    int closed = 0;
};

TEST_F(AgentWindowTest, CaptionSizeMenusAndSearchBox) {
    EXPECT_EQ(form->windowTitle(), "Zelvaro Agent");
    EXPECT_EQ(form->size(), QSize(695, 480));
    const QList<QAction*> menus = form->menuBar()->actions();
    ASSERT_EQ(Texts(menus), QStringList({"File", "Edit", "Help"}));
    // "E&xit" keeps its mnemonic ampersand in the text, while the other items have none.
    EXPECT_EQ(Texts(menus[0]->menu()->actions()), QStringList({"Search", "Save As..", "E&xit"}));
    EXPECT_EQ(menus[0]->menu()->actions()[0]->toolTip(), "Search Lyric");
    EXPECT_FALSE(menus[0]->menu()->actions()[0]->icon().isNull());
    EXPECT_EQ(Texts(menus[1]->menu()->actions()), QStringList({"Cut", "Copy", "Paste"}));
    const QList<QAction*> help = menus[2]->menu()->actions();
    EXPECT_EQ(Texts(help), QStringList({"Zelvaro Agent Help..", "About.."}));
    EXPECT_EQ(help[0]->shortcut(), QKeySequence(Qt::Key_F1));

    EXPECT_EQ(form->SearchBox()->text(), "Artist - Title");
    EXPECT_EQ(form->SearchBox()->toolTip(), "Lyric Name (Artist - Title)");
    EXPECT_EQ(form->SearchButton()->toolTip(), "Search");
    EXPECT_EQ(Texts(form->TrayMenu()->actions()), QStringList({"Open Zelvaro Agent", "E&xit"}));
    EXPECT_EQ(form->TrayIcon()->toolTip(), "Zelvaro Agent");
}

// Only widgets whose minimum and maximum widths match are taken as fixed panels, in the status
// bar's child order. The 266-pixel bar fits inside the 268-pixel middle panel.
TEST_F(AgentWindowTest, StatusBarHasThreePanelsAndTheProgressCaption) {
    const QList<QWidget*> panels =
        form->statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<int> widths;
    for (QWidget* w : panels) {
        if (w->maximumWidth() == w->minimumWidth()) {
            widths.push_back(w->minimumWidth());
        }
    }
    EXPECT_THAT(widths, ElementsAre(300, 268, 50));
    EXPECT_EQ(form->Progress()->width(), 266);
    EXPECT_EQ(form->Progress()->Caption(), "[0%]");

    form->SetProgress(42, "[42%]");
    EXPECT_EQ(form->Progress()->Position(), 42);
    EXPECT_EQ(form->Progress()->Caption(), "[42%]");
    // The caption is free text, so a byte count with an unknown total can be shown while the
    // position stays 0.
    form->SetProgress(0, "1234/?");
    EXPECT_EQ(form->Progress()->Position(), 0);
    EXPECT_EQ(form->Progress()->Caption(), "1234/?");
    EXPECT_EQ(GradientProgress::PercentCaption(100), "[100%]");
    form->SetStatusLine("Searching..");
    EXPECT_EQ(form->StatusLine()->text(), "Searching..");
}

// The modulo also compares the last frame with the first, so the loop cycles without a repeated
// pair.
TEST_F(AgentWindowTest, RadarFramesAreSixteenDistinctSixteenPixelImages) {
    const std::vector<QPixmap> frames = DrawRadarFrames();
    ASSERT_EQ(frames.size(), 16u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].size(), QSize(16, 16));
        const QImage next = frames[(i + 1) % frames.size()].toImage();
        EXPECT_NE(frames[i].toImage(), next) << "frame " << i;
    }
}

// Pressing Return in the search box starts the request and the tray animation. With no filters the
// search ends almost at once, stopping the animation and resetting it to frame 0.
TEST_F(AgentWindowTest, EnterStartsARequestThatAnimatesTheTrayUntilStopped) {
    EXPECT_FALSE(form->TrayCycling());
    EXPECT_EQ(form->TrayFrame(), 0);
    form->SearchBox()->setText("Band - Song");
    QTest::keyClick(form->SearchBox(), Qt::Key_Return);
    EXPECT_EQ(form->RequestName(), "Band - Song");
    EXPECT_TRUE(form->RequestPending());
    EXPECT_TRUE(form->TrayCycling());
    // No filter files here: the search reports "Not Found" and the animation stops.
    QTest::qWait(150);
    // Editing the box after the request starts must not change the text of the running search.
    form->SearchBox()->setText("Edited - Text");
    EXPECT_FALSE(form->RequestPending());
    EXPECT_EQ(form->SearchText(), "Band - Song");
    EXPECT_EQ(form->StatusLine()->text(), "Not Found");
    EXPECT_FALSE(form->TrayCycling());
    EXPECT_EQ(form->TrayFrame(), 0);
}

TEST_F(AgentWindowTest, TrayAnimationAdvancesEveryHundredMillisecondsWhileSearching) {
    // A search engine that keeps its page back holds the search in its first download.
    testing::HttpTestServer server;
    server.handler = [](const testing::HttpRequest&) {
        return testing::SlowPage(std::string(100, 'x'), 10, 5000);
    };
    // The settings are rewritten and the window is built again, because the search engine host is
    // read only at construction. The single filter gives the search a page to download.
    testing::WriteBytes(dir / "Settings.ini",
                        "[Web]\nSearchEngineHost=" + server.Address() + "\nUseLrclib=0\n");
    TFilter filter;
    filter.Url = "www.lyrics-a.test";
    ASSERT_EQ(SaveFilterList({filter}, dir / "Filters.ini"), "");
    form = std::make_unique<AgentWindow>(dir.path());

    form->StartRequest("Band - Song");
    std::set<int> frames;
    // Eight samples at 100 ms need only five distinct frames, which leaves room for timer jitter
    // on a loaded machine.
    for (int i = 0; i < 8; ++i) {
        QTest::qWait(100);
        frames.insert(form->TrayFrame());
    }
    EXPECT_TRUE(form->TrayCycling());
    EXPECT_GE(frames.size(), 5u);
    // Stopping puts the tray back on frame 0 at once, not at the next tick.
    form->StopAnimation();
    EXPECT_EQ(form->TrayFrame(), 0);
    EXPECT_FALSE(form->TrayCycling());
}

// Even when opening the message channel fails, the filter list is still fetched from the update
// address and written to Filters.ini.
TEST_F(AgentWindowTest, FiltersAreRefreshedEvenWhenTheLinkCannotOpen) {
    testing::HttpTestServer server;
    const std::string filters =
        "[Filter0]\nUrl=www.fresh.test\nDescription=" + std::string(600, 'd') + "\n";
    server.handler = [&](const testing::HttpRequest&) { return testing::Page(filters); };
    testing::WriteBytes(dir / "Settings.ini", "[Web]\nUseLrclib=0\nFiltersUpdateUrl=http://" +
                                                  server.Address() + "/Filters.ini\n");
    // A runtime folder others may write to: the message layer refuses it.
    std::filesystem::create_directories(dir / "open");
    // Gives every user full rights on the folder, which is what makes the message layer refuse it.
    std::filesystem::permissions(dir / "open", std::filesystem::perms::all);
    ::setenv("ZELVARO_RUNTIME_DIR", (dir / "open").c_str(), 1);
    form = std::make_unique<AgentWindow>(dir.path());
    std::string error;
    EXPECT_FALSE(form->Open(error));
    EXPECT_FALSE(error.empty());
    // The download runs in the background, so the test waits for the file to appear rather than
    // checking it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / "Filters.ini"); }));
    ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
}

// Found lyrics are written to "<artist - title>.lrc" in the lyrics folder with CRLF line ends.
// Trailing blanks such as those after "one" are trimmed, and a final CRLF is added. The window
// caption becomes that file's path.
TEST_F(AgentWindowTest, FoundLyricsAreShownSavedAndNameTheCaption) {
    form->StartRequest("Band - Song");
    form->LyricsFound({.text = "one  \r\ntwo\r\n\r\n-----------\r\nDownloaded from www.x.test",
                       .saveName = "Band - Song"});
    const std::string file = (dir / "lyrics").string() + "/Band - Song.lrc";
    EXPECT_EQ(form->windowTitle().toStdString(), file);
    EXPECT_EQ(form->LyricsDirectory(), (dir / "lyrics").string() + "/");
    EXPECT_EQ(testing::ReadBytes(file),
              "one\r\ntwo\r\n\r\n-----------\r\nDownloaded from www.x.test\r\n");

    // A name that already ends in ".txt" is used as given. A name without it gets ".txt" appended,
    // even when dots already appear in it.
    form->SaveAs(QString::fromStdString((dir / "copy.txt").string()));
    EXPECT_EQ(testing::ReadBytes(dir / "copy.txt"), testing::ReadBytes(file));
    // Names as the dialog hands them back: dots in a song name are no extension.
    form->SaveAs(QString::fromStdString((dir / "R.E.M. - Song").string()));
    EXPECT_EQ(testing::ReadBytes(dir / "R.E.M. - Song.txt"), testing::ReadBytes(file));
    form->SaveAs(QString::fromStdString((dir / "Band - Song").string()));
    EXPECT_EQ(testing::ReadBytes(dir / "Band - Song.txt"), testing::ReadBytes(file));
}

// A tab fills with spaces up to the next multiple of 8: after "ab" it adds 6 spaces, and after "d
// " it adds 7. The plain text keeps trailing blanks, but Lines trims them and LinesText joins the
// lines with CRLF.
TEST_F(AgentWindowTest, EditorTurnsTabsIntoSpacesAndTrimsTrailingBlanks) {
    LyricsEditor* editor = form->Editor();
    EXPECT_EQ(QFontInfo(editor->font()).pixelSize(), 13);
    const QString family = QFontInfo(editor->font()).family();
    // When Courier New is not installed, the editor must fall back to the system's fixed-width
    // font.
    if (family != "Courier New") {
        EXPECT_EQ(family, QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
    }
    editor->setFocus();
    QTest::keyClicks(editor, "ab");
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClicks(editor, "c   ");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "d ");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(editor->toPlainText(), "ab      c\nd       ");
    EXPECT_EQ(editor->Lines(), QStringList({"ab      c", "d"}));
    EXPECT_EQ(editor->LinesText(), "ab      c\r\nd");
    EXPECT_EQ(editor->CutAction()->text(), "Cut");
    EXPECT_EQ(editor->CopyAction()->text(), "Copy");
    EXPECT_EQ(editor->PasteAction()->text(), "Paste");
}

// With no help folder the page path is empty. When both "Help" and "help" hold agent.htm, the
// lowercase folder wins. Both folders can exist only on a case-sensitive file system.
TEST_F(AgentWindowTest, HelpPageIsFoundUnderEitherSpelling) {
    EXPECT_TRUE(form->HelpPage().empty());
    EXPECT_STREQ(kHelpMissingText, "Documentation not found, please check winamp/Zelvaro/help");
    std::filesystem::create_directories(dir / "Help");
    testing::WriteBytes(dir / "Help" / "agent.htm", "<html></html>");
    EXPECT_EQ(form->HelpPage(), dir / "Help" / "agent.htm");
    std::filesystem::create_directories(dir / "help");
    testing::WriteBytes(dir / "help" / "agent.htm", "<html></html>");
    EXPECT_EQ(form->HelpPage(), dir / "help" / "agent.htm");
}

TEST_F(AgentWindowTest, AboutBox) {
    TFormAbout* about = form->About();
    EXPECT_EQ(about->windowTitle(), "About Zelvaro");
    EXPECT_EQ(about->size(), QSize(370, 241));
    EXPECT_EQ(about->VersionLabel()->text(), QString("Version ") + ZELVARO_VERSION);
    EXPECT_THAT(about->EmailLink()->text().toStdString(), ::testing::HasSubstr("href=\"mailto:"));
    EXPECT_THAT(about->HomePageLink()->text().toStdString(),
                ::testing::HasSubstr("href=\"https://"));
    EXPECT_THAT(about->ForumLink()->text().toStdString(), ::testing::HasSubstr("href=\"https://"));
    EXPECT_EQ(about->OkButton()->text(), "&Ok");
    EXPECT_TRUE(about->OkButton()->isDefault());
}

// Showing the window normally starts watching the player. When the player goes away, the watch
// stops within 300 ms but the window stays open.
TEST_F(AgentWindowTest, PlayerGoneWithTheWindowOpenNormallyKeepsTheAgent) {
    testing::FakePlayer player;
    form->ShowMainWindow();
    EXPECT_TRUE(form->WatchingPlayer());
    player.Vanish();
    QTest::qWait(300);
    EXPECT_FALSE(form->WatchingPlayer());
    EXPECT_EQ(closed, 0);
}

// A maximized window closes itself once the player is gone, and onClosed fires once.
TEST_F(AgentWindowTest, PlayerGoneWithTheWindowMaximizedClosesIt) {
    testing::FakePlayer player;
    form->showMaximized();
    EXPECT_TRUE(form->WatchingPlayer());
    player.Vanish();
    QTest::qWait(300);
    EXPECT_EQ(closed, 1);
}

// Starting minimized with no player running leaves the window minimized and starts no watch.
TEST_F(AgentWindowTest, NoPlayerWhenShownMeansNoWatch) {
    form->StartMinimized();
    EXPECT_FALSE(form->WatchingPlayer());
    EXPECT_TRUE(form->isMinimized());
}

}  // namespace
}  // namespace zelvaro

int main(int argc, char** argv) {
    // Requests go straight to the tests' own loopback server.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
        ::unsetenv(name);
    }
    // Built before InitGoogleTest, so Qt removes its own arguments first and every widget made by
    // the tests has an application to belong to.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
