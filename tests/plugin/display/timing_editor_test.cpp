// The timing editor on the real display window under Xvfb, with the fake player and the
// manual clock: filling, stamping and nudging, the columns kept aligned, the current
// line, seeking, saving safely, importing, and the way back to the lyrics.

#include "plugin/editor/timing_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/display/display_window.h"
#include "shared/platform/tick_counter.h"
#include "tests/plugin/display/display_fixture.h"

namespace zelvaro {
namespace {

namespace fs = std::filesystem;
namespace cmd = player_command;
using Lines = std::vector<std::string>;

// Reads in binary, so the "\r\n" endings of a saved lyric file survive and can be compared byte
// for byte.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TimingEditorTest : public testing::DisplayFixture {
protected:
    // Writes the settings before the window opens, with internet search off and any extra sections
    // after it. It then plays the song, opens the display, runs one frame and switches to the
    // editor. A failed ASSERT on the mode ends only Open, so the calling test's later checks still
    // run.
    void Open(const std::string& lyricFile = "", const std::string& lyrics = "",
              const std::string& moreSettings = "") {
        std::ofstream(SettingsFile()) << "[Lyrics]\r\nSearchInternet=0\r\n" << moreSettings;
        if (!lyricFile.empty()) {
            WriteLyricFile(lyricFile, lyrics);
        }
        // The later checks see this song as 3:20.00 long and cap seeks at 200 000 ms.
        PlaySong("Band - Song", 0, 200);
        OpenWindow();
        Frame(200);
        form_->ActionEdit();
        ASSERT_EQ(form_->Mode(), DisplayMode::Edit);
    }
    TimingEditor& Editor() { return form_->Editor(); }
    // Keys go to the timing column. As the tests below show, Enter, Space, the arrows and the
    // digits act there on the stamps and on the player.
    void TimingKey(int key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(&Editor().Timing(), static_cast<Qt::Key>(key), mods);
    }
    // Puts the caret at the start of the zero-based line, which is the line Enter stamps.
    void CaretTo(int line) {
        QTextCursor c(Editor().Timing().document()->findBlockByNumber(line));
        Editor().Timing().setTextCursor(c);
    }
    // Puts the caret at the end of a lyric line, so Enter adds a new line after it instead of
    // splitting it.
    void LyricCaretToEndOf(int line) {
        QTextCursor c(Editor().Lyric().document()->findBlockByNumber(line));
        c.movePosition(QTextCursor::EndOfBlock);
        Editor().Lyric().setTextCursor(c);
    }
};

// Five lines ten seconds apart, already in time order, with the "\r\n" endings the editor writes
// back.
const char* kFive =
    "[00:10.00]one\r\n[00:20.00]two\r\n[00:30.00]three\r\n[00:40.00]four\r\n[00:50.00]five\r\n";

TEST_F(TimingEditorTest, EmptyLyricsOpenAsOneLineWithTheSongName) {
    Open("Band - Song.lrc", "");
    EXPECT_TRUE(Editor().isVisible());
    EXPECT_EQ(Editor().TimingLines(), Lines{"0:00.00"});
    // An empty file gives a single line named after the song, and it is stamped at zero.
    EXPECT_EQ(Editor().LyricLines(), Lines{"[Band - Song]"});
    // A second Edit while open refills nothing.
    Editor().Lyric().appendPlainText("extra");
    const std::size_t lines = Editor().LyricLines().size();
    form_->ActionEdit();
    EXPECT_EQ(Editor().LyricLines().size(), lines);
}

TEST_F(TimingEditorTest, EnterStampsAndMovesDownButNotPastTheLastLine) {
    Open("Band - Song.lrc", kFive);
    player_->positionMs = 0;
    Frame(0);
    CaretTo(3);
    player_->positionMs = 61230;
    TimingKey(Qt::Key_Return);
    EXPECT_EQ(Editor().TimingLines()[3], "1:01.23");
    player_->positionMs = 62000;
    TimingKey(Qt::Key_Space);
    EXPECT_EQ(Editor().TimingLines()[4], "1:02.00");
    player_->positionMs = 63000;
    TimingKey(Qt::Key_Return);  // the last line again
    EXPECT_EQ(Editor().TimingLines()[4], "1:03.00");
    EXPECT_EQ(Editor().TimingLines()[3], "1:01.23");
}

TEST_F(TimingEditorTest, NudgesAndWhatTheyReach) {
    Open("Band - Song.lrc",
         "[00:00.05]a\r\n[00:59.95]b\r\n[00:30.00]c\r\n[00:40.00]d\r\n[00:50.00]e\r\n");
    // Lines are kept in time order by the lyrics: a b c d e become 0.05 30 40 50 59.95.
    CaretTo(0);
    // Ctrl+Left takes 100 ms off, but 0.05 s would go below zero, so the stamp stops at 0:00.00.
    TimingKey(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Editor().TimingLines()[0], "0:00.00");
    CaretTo(4);
    // Ctrl+Right adds 100 ms to 0:59.95 and carries into the minutes, giving 1:00.05.
    TimingKey(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Editor().TimingLines()[4], "1:00.05");
    CaretTo(2);
    TimingKey(Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Editor().TimingLines(),
              (Lines{"0:00.00", "0:30.00", "0:40.10", "0:50.10", "1:00.15"}));
    // Without Ctrl the arrows step the player.
    player_->commands.clear();
    TimingKey(Qt::Key_Right);
    TimingKey(Qt::Key_Left);
    EXPECT_NE(std::find(player_->commands.begin(), player_->commands.end(), cmd::kForward5s),
              player_->commands.end());
    EXPECT_NE(std::find(player_->commands.begin(), player_->commands.end(), cmd::kBack5s),
              player_->commands.end());
}

TEST_F(TimingEditorTest, TheColumnsStayEquallyLong) {
    Open("Band - Song.lrc",
         "[00:10.00]one\r\n[00:20.00]two\r\n[00:30.00]three\r\n[00:40.00]four\r\n");
    QPlainTextEdit& lyric = Editor().Lyric();
    lyric.setFocus();
    LyricCaretToEndOf(1);
    QTest::keyClick(&lyric, Qt::Key_Return);
    EXPECT_EQ(Editor().TimingLines(),
              (Lines{"0:10.00", "0:20.00", "0:30.00", "0:30.00", "0:40.00"}));
    LyricCaretToEndOf(4);
    // After the last line there is no stamp below, so the new line gets 15:00.00.
    QTest::keyClick(&lyric, Qt::Key_Return);
    EXPECT_EQ(Editor().TimingLines().back(), "15:00.00");
    // Backspace at the start of line 4 removes stamp 4.
    QTextCursor c(lyric.document()->findBlockByNumber(3));
    lyric.setTextCursor(c);
    QTest::keyClick(&lyric, Qt::Key_Backspace);
    EXPECT_EQ(Editor().TimingLines(),
              (Lines{"0:10.00", "0:20.00", "0:30.00", "0:40.00", "15:00.00"}));
    // Three lines pasted into line 2.
    QTextCursor middle(lyric.document()->findBlockByNumber(1));
    middle.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 1);
    lyric.setTextCursor(middle);
    lyric.insertPlainText("x\ny\nz\n");
    EXPECT_EQ(Editor().TimingLines().size(), Editor().LyricLines().size());
    EXPECT_EQ(Editor().TimingLines()[2], "0:30.00");
    EXPECT_EQ(Editor().TimingLines()[4], "0:30.00");
    // Everything gone: one line each.
    lyric.selectAll();
    // Deleting everything leaves one empty block in the lyric column, and the timing column
    // shrinks to match it.
    QTest::keyClick(&lyric, Qt::Key_Delete);
    EXPECT_EQ(Editor().TimingLines().size(), 1u);
    EXPECT_EQ(Editor().LyricLines().size(), 1u);
}

TEST_F(TimingEditorTest, UndoAlignsByWhereTheUndoneChangeWas) {
    // The caret stands elsewhere when the undo comes: the stamps follow the change.
    const struct {
        const char* name;
        int line;
        bool lineStart;
        Qt::Key key;
        Lines afterUndo;
    } cases[] = {
        {"Enter after line 2",
         1,
         false,
         Qt::Key_Return,
         {"0:10.00", "0:20.00", "0:30.00", "0:40.00", "0:50.00"}},
        {"Backspace at the start of line 4",
         3,
         true,
         Qt::Key_Backspace,
         {"0:10.00", "0:20.00", "0:30.00", "0:50.00", "0:50.00"}},
    };
    Open("Band - Song.lrc", kFive);
    QPlainTextEdit& lyric = Editor().Lyric();
    // The cases run one after another on the same editor. Each undo restores the five lines, so
    // the next case starts from them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lyric.setFocus();
        QTextCursor at(lyric.document()->findBlockByNumber(c.line));
        if (!c.lineStart) {
            at.movePosition(QTextCursor::EndOfBlock);
        }
        lyric.setTextCursor(at);
        QTest::keyClick(&lyric, c.key);
        // Moves the caret away from the change before undoing: to the last of the six lines after
        // Enter, or to the top after Backspace.
        LyricCaretToEndOf(c.line == 1 ? 5 : 0);
        lyric.undo();
        EXPECT_EQ(Editor().LyricLines(), (Lines{"one", "two", "three", "four", "five"}));
        // Undoing the Backspace brings "four" back as a new line. It takes the stamp below it,
        // 0:50.00, and the lost 0:40.00 does not return.
        EXPECT_EQ(Editor().TimingLines(), c.afterUndo);
    }
}

TEST_F(TimingEditorTest, TabsAndLineSeparatorsKeepUndoAndTheLinesInStep) {
    Open("Band - Song.lrc", "[00:10.00]a\tb\r\n[00:20.00]two\r\n[00:30.00]three\r\n");
    QPlainTextEdit& lyric = Editor().Lyric();
    const std::string eight(8, ' ');
    // A tab in a loaded file is shown as eight spaces.
    EXPECT_EQ(Editor().LyricLines()[0], "a" + eight + "b");
    // A pasted tab goes with the paste: one undo takes both back.
    LyricCaretToEndOf(2);
    lyric.insertPlainText("\nx\ty");
    EXPECT_EQ(Editor().LyricLines().back(), "x" + eight + "y");
    // One undo takes back both the pasted lines and the expansion of their tab, and the timing
    // column drops back to three lines with them.
    lyric.undo();
    EXPECT_EQ(Editor().LyricLines(), (Lines{"a" + eight + "b", "two", "three"}));
    EXPECT_EQ(Editor().TimingLines().size(), 3u);
    lyric.redo();
    EXPECT_EQ(Editor().LyricLines().back(), "x" + eight + "y");
    // This undo returns the editor to the three loaded lines before the Shift+Enter check.
    lyric.undo();

    // Shift+Enter breaks the line like Enter, with a stamp for the new line.
    lyric.setFocus();
    LyricCaretToEndOf(1);
    // A plain text edit would normally put a line separator inside the block here. Only a real new
    // block lets "half" stand as its own line and get a stamp, copied from the 0:30.00 below.
    QTest::keyClick(&lyric, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&lyric, "half");
    EXPECT_EQ(Editor().LyricLines(), (Lines{"a" + eight + "b", "two", "half", "three"}));
    EXPECT_EQ(Editor().TimingLines(), (Lines{"0:10.00", "0:20.00", "0:30.00", "0:30.00"}));
}

TEST_F(TimingEditorTest, StampingKeepsTheCaretInViewAndWritesLongTimesWhole) {
    std::string lyrics;
    // Eighty lines are more than the editor shows at once, so stamping down the column has to
    // scroll it.
    for (int i = 0; i < 80; ++i) {
        lyrics += "[00:00.00]line " + std::to_string(i) + "\r\n";
    }
    Open("Band - Song.lrc", lyrics);
    CaretTo(0);
    for (int i = 0; i < 60; ++i) {
        TimingKey(Qt::Key_Return);
    }
    QPlainTextEdit& timing = Editor().Timing();
    EXPECT_EQ(timing.textCursor().blockNumber(), 60);
    EXPECT_TRUE(timing.viewport()->rect().contains(timing.cursorRect()));
    // The lyric column scrolls with the timing column, keeping each line beside its stamp.
    EXPECT_EQ(Editor().Lyric().verticalScrollBar()->value(), timing.verticalScrollBar()->value());

    player_->positionMs = 6'012'340;  // past 100 minutes: three digits
    TimingKey(Qt::Key_Return);
    // 6 012 340 ms is 100 min 12.34 s. The minutes are written in full, not cut to two digits.
    EXPECT_EQ(Editor().TimingLines()[60], "100:12.34");
}

TEST_F(TimingEditorTest, AnOpenedFileIsReadInTheLegacyCharset) {
    // The settings name a legacy charset, and a file opened by dropping it is decoded with that
    // charset. The lyric column holds the result as UTF-8.
    Open("Band - Song.lrc", kFive, "[Files]\r\nLegacyCharset=windows-1251\r\n");
    const fs::path file = temp_.path() / "cyrillic.lrc";
    std::ofstream(file, std::ios::binary) << "[00:01.00]\xCC\xFB \xEF\xE5\xEB\xE8\r\n";
    Editor().DropFiles({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    EXPECT_EQ(Editor().LyricLines(), Lines{"\xD0\x9C\xD1\x8B \xD0\xBF\xD0\xB5\xD0\xBB\xD0\xB8"});
}

TEST_F(TimingEditorTest, TheCurrentLineFollowsThePlayAndDoubleClicksSeek) {
    Open("Band - Song.lrc", kFive);
    // At 5 s no line has started yet, so there is no current line (-1) and the edit view shows
    // "Lyrics".
    player_->positionMs = 5000;
    Frame(0);
    EXPECT_EQ(Editor().CurrentEditLine(), -1);
    EXPECT_EQ(form_->EditView().CurrentLine(), "Lyrics");
    player_->positionMs = 25000;
    Frame(200);
    EXPECT_EQ(Editor().CurrentEditLine(), 1);
    EXPECT_EQ(form_->EditView().CurrentLine(), "two");
    // The 25 000 ms position plus the frame's 200 ms gives the 0:25.20 shown.
    EXPECT_EQ(form_->EditView().Time(), "0:25.20");
    EXPECT_EQ(form_->EditView().Length(), "3:20.00");
    EXPECT_EQ(form_->EditView().SaveTo().toStdString(), (LyricsDir() / "Band - Song.lrc").string());
    player_->positionMs = 99000;
    Frame(200);
    EXPECT_EQ(Editor().CurrentEditLine(), 4);

    // With a song of 200 000 ms, a line at 3:25.00 seeks to 199 900 ms.
    Editor().Timing().setPlainText("0:10.00\n3:25.00\n0:30.00\n0:40.00\n0:50.00");
    CaretTo(1);
    player_->commands.clear();
    // Ctrl+Enter seeks to the caret line's stamp, held 100 ms short of the 200 000 ms song. Seeks
    // are recorded as negative milliseconds, hence -199 900.
    TimingKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_NE(std::find(player_->commands.begin(), player_->commands.end(), -199900),
              player_->commands.end());
    // Digits seek back, with Ctrl forward.
    player_->commands.clear();
    player_->positionMs = 50000;
    Frame(200);
    // From 50 200 ms, the 3 key seeks back 3 s, to 47 200, and Ctrl+2 seeks forward 2 s, to 52
    // 200.
    TimingKey(Qt::Key_3);
    TimingKey(Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(player_->commands.size(), 2u);
    EXPECT_NEAR(static_cast<double>(-player_->commands[0]), 47200, 300);
    // The clock follows the seek at the next poll: Ctrl+2 counts from where it stood.
    EXPECT_NEAR(static_cast<double>(-player_->commands[1]), 52200, 300);
}

TEST_F(TimingEditorTest, OkOverwritesTheFoundFileInPlaceAndTheDisplayShowsIt) {
    // The found file is plain text without stamps; Ok must write the stamped text into that same
    // .txt.
    Open("Band - Song.txt", "one\r\ntwo\r\nthree\r\n");
    const std::vector<std::int32_t> stamps{1000, 5370, 65370};
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        CaretTo(static_cast<int>(i));
        player_->positionMs = stamps[i];
        // Each Enter stamps the caret's line: 5 370 ms becomes 0:05.37 and 65 370 ms 1:05.37,
        // saved as [00:05.37] and [01:05.37].
        TimingKey(Qt::Key_Return);
    }
    Editor().ActionOk();
    EXPECT_FALSE(Editor().isVisible());
    EXPECT_EQ(form_->Mode(), DisplayMode::Lyrics);
    EXPECT_EQ(ReadAll(LyricsDir() / "Band - Song.txt"),
              "[00:01.00]one\r\n[00:05.37]two\r\n[01:05.37]three\r\n");
    EXPECT_FALSE(fs::exists(LyricsDir() / "Band - Song.lrc"));
    EXPECT_TRUE(form_->RelayoutPending());
    // Round trip: the display highlights the same lines at the same times.
    ASSERT_TRUE(form_->Lyrics().HasTimestamps);
    player_->positionMs = 5400;
    Frame(200);
    EXPECT_EQ(form_->LyricsView().CurrentIndex(), 1);
}

TEST_F(TimingEditorTest, AFailedSaveKeepsTheOldFileAndTheEditorsText) {
    Open("Band - Song.lrc", kFive);
    const std::string before = ReadAll(LyricsDir() / "Band - Song.lrc");
    // Tests run as root, who may write anywhere: a save fails here because the folder
    // it names is a file.
    Editor().Lyric().appendPlainText("six");
    // A non-empty returned string reports the failure; success returns an empty one.
    const std::string error =
        Editor().SaveLyricFile((LyricsDir() / "Band - Song.lrc" / "x.lrc").string());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(LyricsDir() / "Band - Song.lrc"), before);
    // A target that is a folder cannot be replaced: the folder and its file stay whole.
    fs::create_directories(LyricsDir() / "Folder.lrc");
    std::ofstream(LyricsDir() / "Folder.lrc" / "keep") << "kept";
    EXPECT_FALSE(Editor().SaveLyricFile((LyricsDir() / "Folder.lrc").string()).empty());
    EXPECT_EQ(ReadAll(LyricsDir() / "Folder.lrc" / "keep"), "kept");
    EXPECT_TRUE(Editor().isVisible());
    EXPECT_EQ(Editor().LyricLines().back(), "six");
    // The failed saves leave no file with ".tmp" in its name in the lyrics folder.
    for (const auto& entry : fs::directory_iterator(LyricsDir())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(TimingEditorTest, SavedFormsAndDroppedFiles) {
    Open("Band - Song.lrc", kFive);
    // The stamps are set directly. Saving pads minutes to two digits, writes 100 minutes whole and
    // pairs the stamps with the lines in order.
    Editor().Timing().setPlainText("1:05.37\n12:00.00\n100:00.00\n0:00.00\n0:00.00");
    const fs::path out = temp_.path() / "out.lrc";
    ASSERT_EQ(Editor().SaveLyricFile(out.string()), "");
    EXPECT_EQ(ReadAll(out),
              "[01:05.37]one\r\n[12:00.00]two\r\n[100:00.00]three\r\n[00:00.00]four\r\n"
              "[00:00.00]five\r\n");

    const fs::path dropped = temp_.path() / "song.LRC";
    // The dropped file's lines are out of time order, and its extension is upper case.
    std::ofstream(dropped) << "[00:02.00]dropped b\r\n[00:01.00]dropped a\r\n";
    const fs::path ignored = temp_.path() / "song.doc";
    std::ofstream(ignored) << "[00:01.00]nope\r\n";
    const auto drop = [this](const fs::path& file) {
        Editor().DropFiles({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    };
    drop(ignored);
    EXPECT_EQ(Editor().LyricLines()[0], "one");
    drop(dropped);
    // The import sorts the lines by time, so the 1 s line comes first, and its stamps appear in
    // the editor's m:ss.cc form.
    EXPECT_EQ(Editor().LyricLines(), (Lines{"dropped a", "dropped b"}));
    EXPECT_EQ(Editor().TimingLines(), (Lines{"0:01.00", "0:02.00"}));
    // The import changes the lines, not where Ok saves.
    EXPECT_EQ(Editor().SavePath(), (LyricsDir() / "Band - Song.lrc").string());
}

TEST_F(TimingEditorTest, TheSyncOffsetIsBakedIntoTheStampsAndOkClearsIt) {
    Open("Band - Song.lrc", kFive);
    // Closing first matters: an Edit while the editor is open refills nothing, so the new offset
    // would not reach the stamps.
    Editor().close();
    form_->AdjustLyricOffset(300);
    ASSERT_EQ(form_->LyricOffsetMs(), 300);
    form_->ActionEdit();
    // Each stamp gains the 300 ms offset, so 0:10.00 becomes 0:10.30.
    EXPECT_EQ(Editor().TimingLines(),
              (Lines{"0:10.30", "0:20.30", "0:30.30", "0:40.30", "0:50.30"}));
    Editor().ActionOk();
    EXPECT_EQ(form_->LyricOffsetMs(), 0);
    EXPECT_EQ(ReadAll(LyricsDir() / "Band - Song.lrc"),
              "[00:10.30]one\r\n[00:20.30]two\r\n[00:30.30]three\r\n[00:40.30]four\r\n"
              "[00:50.30]five\r\n");
    // The song has no offset left to be applied again.
    EXPECT_EQ(LyricOffsets::InFolder(plugins_ / "Zelvaro").Get("Band - Song"), 0);
}

// Save As over the song's own file saves the offset with the stamps, as Ok does; to
// another file it leaves the song's offset alone.
TEST_F(TimingEditorTest, SaveAsOverTheSongsOwnFileClearsTheOffsetAsOkDoes) {
    Open("Band - Song.lrc", kFive);
    Editor().close();
    form_->AdjustLyricOffset(300);
    form_->ActionEdit();
    // A name without an extension gets .lrc, and a copy elsewhere leaves the song's 300 ms offset
    // in place.
    EXPECT_EQ(Editor().SaveAs((LyricsDir() / "Copy").string()), "");
    EXPECT_TRUE(std::filesystem::exists(LyricsDir() / "Copy.lrc"));
    EXPECT_EQ(form_->LyricOffsetMs(), 300);
    EXPECT_EQ(Editor().SaveAs((LyricsDir() / "Band - Song.lrc").string()), "");
    Editor().close();
    EXPECT_EQ(form_->LyricOffsetMs(), 0);
    EXPECT_EQ(LyricOffsets::InFolder(plugins_ / "Zelvaro").Get("Band - Song"), 0);
    // The first 15 bytes are exactly the first saved line, so the offset went into the stamps.
    EXPECT_EQ(ReadAll(LyricsDir() / "Band - Song.lrc").substr(0, 15), "[00:10.30]one\r\n");
}

// A line wider than its column, in either column: scrolled to the end, the stamps
// still stand beside their lines.
TEST_F(TimingEditorTest, TheColumnsStayInLineWithAWideLineInEither) {
    const struct {
        const char* name;
        std::string minutes;
        std::string text;
    } cases[] = {
        {"wide lyric line", "00", std::string(400, 'w')},
        {"wide stamps", "100", "short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lyrics;
        for (int i = 0; i < 80; ++i) {
            lyrics += "[" + c.minutes + ":" + (i < 10 ? "0" : "") + std::to_string(i % 60) +
                      ".00]" + (i == 40 ? c.text : "line " + std::to_string(i)) + "\r\n";
        }
        Open("Band - Song.lrc", lyrics);
        QScrollBar* lyric = Editor().Lyric().verticalScrollBar();
        QScrollBar* timing = Editor().Timing().verticalScrollBar();
        // Both viewports keep the same height, though one column holds a line wider than itself.
        EXPECT_EQ(Editor().Lyric().viewport()->height(), Editor().Timing().viewport()->height());
        lyric->setValue(lyric->maximum());
        // Lets the timing column follow the lyric column's scroll before the two are compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(timing->value(), lyric->value());
        EXPECT_EQ(timing->maximum(), lyric->maximum());
        // Closing the editor, dropping the window and starting a fresh song memory lets the next
        // case's Open build everything anew.
        Editor().close();
        form_.reset();
        song_ = SongMemory();
    }
}

TEST_F(TimingEditorTest, NearTheEndThePlayerIsPaused) {
    Open("Band - Song.lrc", kFive);
    player_->commands.clear();
    // 50 ms before the 200 000 ms end, a single frame is enough for the editor to pause the
    // player.
    player_->positionMs = 199950;
    Frame(200);
    EXPECT_NE(std::find(player_->commands.begin(), player_->commands.end(), cmd::kPause),
              player_->commands.end());
}

TEST_F(TimingEditorTest, TheEditorBesideTheDisplay) {
    Open("Band - Song.lrc", kFive);
    player_->positionMs = 25000;
    Frame(200);
    // Places the editor 40 px below the display and waits for the move. Pictures are saved only
    // when the environment variable names a folder.
    Editor().move(form_->x(), form_->y() + form_->height() + 40);
    QTest::qWait(100);
    if (const char* keep = std::getenv("ZELVARO_SCREENSHOT_DIR")) {
        form_->Viewer().GrabFrame().save(
            QString::fromStdString((fs::path(keep) / "editing-display.png").string()));
        Editor().grab().save(QString::fromStdString((fs::path(keep) / "editor.png").string()));
    }
    // While editing, the display's viewer uses the edit view's camera.
    EXPECT_EQ(form_->Viewer().GetCamera(), form_->EditView().Camera());
}

}  // namespace
}  // namespace zelvaro
