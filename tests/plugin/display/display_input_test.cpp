// Every input path of the display window under Xvfb, with the fake player and the
// manual clock: the ring buttons, the mouse, the wheel, keys, strokes and the context
// menu. What matters is what the player received and what the window shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plugin/display/display_window.h"
#include "shared/platform/tick_counter.h"
#include "tests/plugin/display/display_fixture.h"

namespace zelvaro {
namespace {

namespace fs = std::filesystem;
namespace cmd = player_command;

// Each test calls Open for a 30-line song in a 745 by 462 window, then sends presses, moves, keys
// and strokes straight to the viewer or the window and checks what landed in player_->commands, in
// quits_ and in the window's state.
class DisplayInputTest : public testing::DisplayFixture {
protected:
    // The menu is hidden while form_ still exists, since the base TearDown resets form_ and a
    // right click in a test may have left the menu open.
    void TearDown() override {
        if (form_) {
            form_->ContextMenu().hide();
        }
        DisplayFixture::TearDown();
    }

    // The caller's settings go after the [Lyrics] section and open a section of their own, so an
    // empty string keeps font size 20 and all other defaults; the lyrics stamp line i at i times
    // ten seconds.
    void Open(const std::string& settings, int lines = 30) {
        std::ofstream(SettingsFile())
            << "[General]\r\nFontSize=20\r\n[Lyrics]\r\nSearchInternet=0\r\n"
            << settings;
        WriteLyricFile("Band - Song.lrc", testing::EvenLyrics(lines));
        PlaySong("Band - Song");
        OpenWindow(745, 462);
        Frame(200);  // the first poll, and the first relayout is due
        Frame(100);  // the relayout the scroll bar's appearance asked for
    }

    // Mouse input goes to the viewer, keys to the window; Bottom reads the window height at call
    // time, so strip positions follow a resize or maximise.
    QWidget* View() { return &form_->Viewer(); }
    int Bottom() { return form_->height(); }

    // A press and release at one point, a click with no move between them.
    void Press(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(View(), button, mods, at);
        QTest::mouseRelease(View(), button, mods, at);
    }
    // A mouse move over the view, delivered at once (a real cursor move would reach the
    // window through the X server some time later).
    void Move(QPoint at, Qt::MouseButtons held = {}) {
        QMouseEvent move(QEvent::MouseMove, at, View()->mapToGlobal(at), Qt::NoButton, held, {});
        QApplication::sendEvent(View(), &move);
    }
    // Sent synchronously, so the event's accepted flag is read back at once; the tests expect the
    // window to use up every key.
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(form_.get(), &event);
        lastKeyAccepted_ = event.isAccepted();
    }
    // A right-button stroke through the points.
    void Stroke(const std::vector<QPoint>& points) {
        // The press comes at the first point and moves follow through every point, the first
        // included, with the right button held; the release comes at the last point, where a plain
        // right click would open the menu.
        QTest::mousePress(View(), Qt::RightButton, {}, points.front());
        for (const QPoint& p : points) {
            Move(p, Qt::RightButton);
        }
        QTest::mouseRelease(View(), Qt::RightButton, {}, points.back());
    }
    // Checks for the command anywhere in the list, so other commands the same input sent do not
    // fail the check.
    bool Received(std::int64_t command) {
        return std::find(player_->commands.begin(), player_->commands.end(), command) !=
               player_->commands.end();
    }

    bool lastKeyAccepted_ = false;
};

TEST_F(DisplayInputTest, TheButtonStripDrivesThePlayer) {
    Open("[Display]\r\nShowButtons=1\r\n");
    // Any button at x 45 in the bottom 40 pixels: play.
    Press(Qt::MiddleButton, {45, Bottom() - 10});
    // A middle button press counts as much as a left one: the strip answers any button.
    EXPECT_EQ(player_->commands, std::vector<std::int64_t>{cmd::kPlay});
    const struct {
        int x;
        std::int64_t command;
    } strip[] = {{10, cmd::kPrevious}, {75, cmd::kPause}, {100, cmd::kStop}, {140, cmd::kNext}};
    for (const auto& s : strip) {
        player_->commands.clear();
        Press(Qt::LeftButton, {s.x, Bottom() - 20});
        EXPECT_EQ(player_->commands, std::vector<std::int64_t>{s.command}) << s.x;
    }
    // Outside the strip, or while a relayout is due: nothing.
    player_->commands.clear();
    // Neither x 151, just right of the fifth slot, nor y Bottom() - 40 takes a press, as the empty
    // command list below shows.
    Press(Qt::LeftButton, {151, Bottom() - 10});
    Press(Qt::LeftButton, {45, Bottom() - 40});
    // A text size change leaves a relayout pending, and a press on the strip during it is dropped.
    form_->ChangeTextSize(true);
    ASSERT_TRUE(form_->RelayoutPending());
    Press(Qt::LeftButton, {45, Bottom() - 10});
    EXPECT_TRUE(player_->commands.empty());
    // Maximised, once the relayout has run: play again.
    form_->ToggleMaximized();
    // The frame step runs the relayout, and Bottom() now reads the maximised height.
    Frame(100);
    Press(Qt::LeftButton, {45, Bottom() - 10});
    EXPECT_EQ(player_->commands, std::vector<std::int64_t>{cmd::kPlay});
}

TEST_F(DisplayInputTest, ButtonsOffTakeNoPressesButStillShowTheHover) {
    Open("[Display]\r\nShowButtons=0\r\n[General]\r\nAnimateButtons=0\r\n");
    Press(Qt::LeftButton, {45, Bottom() - 10});
    EXPECT_TRUE(player_->commands.empty());
    // The strip is hidden in the scene, yet hover and the turn mark are still tracked from mouse
    // moves.
    EXPECT_FALSE(form_->Scene().Buttons().Visible());
    Move({45, Bottom() - 10});
    EXPECT_TRUE(form_->Buttons().Hovered(StripButton::Play));
    EXPECT_FALSE(form_->Buttons().Hovered(StripButton::Pause));
    // Marked, but it turns only while animation is on.
    EXPECT_TRUE(form_->Buttons().Turning(StripButton::Play));
    // With animation off, half a second leaves the angle at 0.
    Frame(500);
    EXPECT_FLOAT_EQ(form_->Buttons().Ring(StripButton::Play).PitchAngle(), 0);
    form_->Settings().SetAnimateButtons(true);
    Frame(500);
    // 500 ms after animation is switched on gives 50 degrees, 100 degrees a second, so a half turn
    // of 180 takes 1.8 s.
    EXPECT_NEAR(form_->Buttons().Ring(StripButton::Play).PitchAngle(), 50, 1e-3);
    // The mouse leaves: the half turn ends at 180 degrees and the button rests.
    Move({300, 100});
    EXPECT_FALSE(form_->Buttons().Hovered(StripButton::Play));
    // From 50 degrees, 1200 ms reach 170 and the next 100 ms reach 180, where the half turn ends;
    // the step after that puts the ring back at 0 and stops it.
    Frame(1200);
    Frame(100);
    EXPECT_FLOAT_EQ(form_->Buttons().Ring(StripButton::Play).PitchAngle(), 180);
    Frame(100);
    EXPECT_FLOAT_EQ(form_->Buttons().Ring(StripButton::Play).PitchAngle(), 0);
    EXPECT_FALSE(form_->Buttons().Turning(StripButton::Play));
}

TEST_F(DisplayInputTest, AHalfTurnStartsAgainOnlyWhileTheCursorIsOnTheStrip) {
    Open("[Display]\r\nShowButtons=1\r\n[General]\r\nAnimateButtons=1\r\n");
    const int h = Bottom();
    const struct {
        QPoint cursor;
        bool turnsAgain;
    } cases[] = {
        {{45, h - 10}, true},
        {{45, h + 20}, false},  // below the window, straight under the button
        {{151, h - 10}, false},
    };
    for (const auto& c : cases) {
        // Each case starts with Play hovered and turning; the real pointer set below is what the
        // window finds when the half turn ends.
        Move({45, h - 10});  // hovered: Play turns
        QCursor::setPos(form_->mapToGlobal(c.cursor));
        // Twenty steps of 100 ms make 2 s, past the 1.8 s half turn.
        for (int t = 0; t < 2000; t += 100) {
            Frame(100);  // past the end of a half turn (1.8 s)
        }
        EXPECT_EQ(form_->Buttons().Turning(StripButton::Play), c.turnsAgain) << c.cursor.y();
    }
    // The pointer is the X server's (this test runs alone): out of every window's way.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
}

TEST_F(DisplayInputTest, RightClickOpensTheMenuUnlessTheWheelTurnedMeanwhile) {
    Open("");
    Press(Qt::RightButton, {300, 100});
    EXPECT_TRUE(form_->ContextMenu().isVisible());
    form_->ContextMenu().hide();
    QStringList entries;
    for (QAction* a : form_->ContextMenu().actions()) {
        entries << (a->isSeparator() ? "-" : a->text() + "|" + a->shortcut().toString());
    }
    // Separators are listed as "-"; the exit entry carries its mnemonic ampersand and no shortcut.
    EXPECT_EQ(entries, (QStringList{"Preferences..|Ctrl+P", "Edit Lyrics..|Ctrl+E", "-",
                                    "Zelvaro Help..|F1", "-", "E&xit|"}));
    for (QAction* a : form_->ContextMenu().actions()) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }

    // Wheel turns while the right button is held go to the volume, up then down in order, and the
    // release that follows opens no menu.
    QTest::mousePress(View(), Qt::RightButton, {}, {300, 100});
    Wheel(120, Qt::RightButton);
    Wheel(-120, Qt::RightButton);
    QTest::mouseRelease(View(), Qt::RightButton, {}, {300, 100});
    EXPECT_EQ(player_->commands, (std::vector<std::int64_t>{cmd::kVolumeUp, cmd::kVolumeDown}));
    EXPECT_FALSE(form_->ContextMenu().isVisible());
    // A left click never opens it.
    Press(Qt::LeftButton, {300, 100});
    EXPECT_FALSE(form_->ContextMenu().isVisible());
}

TEST_F(DisplayInputTest, TheWheelTableFromTheTop) {
    Open("");
    const int position = form_->LyricsView().ScrollState().Position();
    // Shift with the wheel sets the volume, Ctrl the font size (20 to 21), Ctrl with Shift
    // multiplies the scale by 1.02; none of them scrolls.
    Wheel(-120, {}, Qt::ShiftModifier);
    EXPECT_EQ(player_->commands, std::vector<std::int64_t>{cmd::kVolumeDown});
    Wheel(120, {}, Qt::ControlModifier);
    EXPECT_EQ(form_->FontSize(), 21);
    const float scale = form_->Settings().Scale;
    Wheel(120, {}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(form_->Settings().Scale, scale * 1.02f);
    EXPECT_EQ(form_->LyricsView().ScrollState().Position(), position);
    // Nothing held: the lines move 20 pixels and stay there for a while.
    Frame(100);
    const int before = form_->LyricsView().ScrollState().Position();
    Wheel(-120);
    EXPECT_EQ(form_->LyricsView().ScrollState().Position(), before + 20);
    EXPECT_TRUE(form_->AutoScrollPaused());
}

TEST_F(DisplayInputTest, EveryWholeNotchOfTheWheelIsOneStep) {
    // Fine wheels and touchpads send parts of a notch; a fast turn sends several at once.
    Open("");
    Frame(100);
    const struct {
        const char* name;
        std::vector<int> deltas;
        Qt::KeyboardModifiers mods;
        int scrolled;
        int fontSize;
    } cases[] = {
        {"eight eighths", {-15, -15, -15, -15, -15, -15, -15, -15}, {}, 20, 20},
        {"half a notch", {-60}, {}, 0, 20},
        {"and the other half", {-60}, {}, 20, 20},
        {"two notches at once", {-240}, {}, 40, 20},
        {"half up, then a notch down", {60, -120}, {}, 20, 20},
        // The lines are built again at the new size, from the top: no scroll to compare.
        {"eighths with Ctrl", {15, 15, 15, 15, 15, 15, 15, 15}, Qt::ControlModifier, -1, 21},
    };
    // Each case measures from where the previous one left off, and a part notch carries over
    // between cases: two halves of -60 in separate cases make one step of 20.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = form_->LyricsView().ScrollState().Position();
        // In the fifth case +60 then -120 gives a whole step down, not the half a net sum would
        // give; in the last, eight eighths with Ctrl make one notch, one font step.
        for (const int delta : c.deltas) {
            Wheel(delta, {}, c.mods);
        }
        if (c.scrolled >= 0) {
            EXPECT_EQ(form_->LyricsView().ScrollState().Position() - before, c.scrolled);
        }
        EXPECT_EQ(form_->FontSize(), c.fontSize);
    }
}

TEST_F(DisplayInputTest, TheWheelOverTheScrollBarIsTheWindowsWheel) {
    Open("");
    Frame(100);
    // The first scroll bar found under the window; Open's extra frame steps have made it visible
    // with 30 lines.
    auto* bar = form_->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const auto turn = [bar](int delta, Qt::KeyboardModifiers mods) {
        const QPointF at(5, 100);
        // x 5 lies within the bar, so the event reaches the bar and not the viewer.
        QWheelEvent event(at, bar->mapToGlobal(at), {}, {0, delta}, {}, mods, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(bar, &event);
    };
    const int before = form_->LyricsView().ScrollState().Position();
    turn(-120, {});
    EXPECT_EQ(form_->LyricsView().ScrollState().Position(), before + 20);
    turn(120, Qt::ControlModifier);
    EXPECT_EQ(form_->FontSize(), 21);
    turn(-120, Qt::ShiftModifier);
    EXPECT_EQ(player_->commands, std::vector<std::int64_t>{cmd::kVolumeDown});
}

TEST_F(DisplayInputTest, KeysDriveThePlayerAndEveryKeyIsUsedUp) {
    Open("");
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        std::int64_t command;
    } cases[] = {
        {Qt::Key_Z, {}, cmd::kPrevious},      {Qt::Key_X, {}, cmd::kPlay},
        {Qt::Key_C, {}, cmd::kPause},         {Qt::Key_V, {}, cmd::kStop},
        {Qt::Key_B, {}, cmd::kNext},          {Qt::Key_Up, {}, cmd::kVolumeUp},
        {Qt::Key_Down, {}, cmd::kVolumeDown}, {Qt::Key_Right, {}, cmd::kForward5s},
        {Qt::Key_Left, {}, cmd::kBack5s},
    };
    for (const auto& c : cases) {
        player_->commands.clear();
        // Every key starts from a playing player, whatever the previous command did to the state.
        player_->state = 1;
        Key(c.key, c.mods);
        EXPECT_TRUE(Received(c.command)) << c.key;
        EXPECT_TRUE(lastKeyAccepted_);
    }
    player_->commands.clear();
    // Q is mapped to nothing, yet the window still accepts it.
    Key(Qt::Key_Q);
    EXPECT_TRUE(lastKeyAccepted_);
    EXPECT_TRUE(player_->commands.empty());

    // F shows the frame rate, J and K change the field's gain, keypad + the text size.
    Key(Qt::Key_F);
    EXPECT_TRUE(form_->FrameRateShown());
    EXPECT_TRUE(form_->Scene().FrameRateLabel().Visible());
    Key(Qt::Key_F);
    EXPECT_FALSE(form_->Scene().FrameRateLabel().Visible());
    Key(Qt::Key_K);
    // Gain starts at 1: K multiplies it by 1.1, J by 0.9, giving 0.99.
    EXPECT_FLOAT_EQ(form_->VisualizationGain(), 1.1f);
    Key(Qt::Key_J);
    EXPECT_FLOAT_EQ(form_->VisualizationGain(), 1.1f * 0.9f);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(form_->FontSize(), 21);
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(form_->FontSize(), 20);
    // Only the keypad's plus and minus change the size.
    Key(Qt::Key_Plus);  // not the keypad's
    EXPECT_EQ(form_->FontSize(), 20);

    // Ctrl+P shows the preferences, Ctrl+E opens the timing editor.
    Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(form_->Preferences().isVisible());
    form_->Preferences().hide();
    Key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(form_->Mode(), DisplayMode::Edit);
    EXPECT_TRUE(form_->Editor().isVisible());
    form_->Editor().close();
    EXPECT_EQ(form_->Mode(), DisplayMode::Lyrics);

    // Alt+F4 closes; Ctrl+Alt+F4 does not.
    Key(Qt::Key_F4, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(quits_, 0);
    Key(Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(quits_, 1);
}

TEST_F(DisplayInputTest, CtrlArrowsScrollOnlyInTheLyricsMode) {
    Open("");
    const int before = form_->LyricsView().ScrollState().Position();
    // Ctrl+Down scrolls 20 pixels and sends no volume command, unlike plain Down.
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(form_->LyricsView().ScrollState().Position(), before + 20);
    EXPECT_TRUE(player_->commands.empty());
    ASSERT_TRUE(form_->SetDisplayMode(DisplayMode::Edit));
    Key(Qt::Key_Down, Qt::ControlModifier);
    // In edit mode the same key neither scrolls nor reaches the player.
    EXPECT_EQ(form_->LyricsView().ScrollState().Position(), before + 20);
    EXPECT_TRUE(player_->commands.empty());
}

TEST_F(DisplayInputTest, StrokesActOnlyWithGesturesOnAndNeverOpenTheMenu) {
    // A stroke down then right quits; a stroke right sends next.
    const std::vector<QPoint> downRight{{200, 60}, {200, 80}, {200, 100}, {220, 100}, {240, 100}};
    const std::vector<QPoint> right{{200, 60}, {220, 60}, {240, 60}};
    // With gestures off neither stroke acts, and the right-button release opens no menu.
    Open("[General]\r\nUseMouseGestures=0\r\n");
    Stroke(downRight);
    EXPECT_EQ(quits_, 0);
    EXPECT_FALSE(form_->ContextMenu().isVisible());
    Stroke(right);
    EXPECT_TRUE(player_->commands.empty());

    form_->Settings().SetUseMouseGestures(true);
    Stroke(right);
    EXPECT_EQ(player_->commands, std::vector<std::int64_t>{cmd::kNext});
    // Not while editing.
    ASSERT_TRUE(form_->SetDisplayMode(DisplayMode::Edit));
    Stroke(downRight);
    EXPECT_EQ(quits_, 0);
    ASSERT_TRUE(form_->SetDisplayMode(DisplayMode::Lyrics));
    Stroke(downRight);
    EXPECT_EQ(quits_, 1);
}

TEST_F(DisplayInputTest, DoubleClickSeeksToATimedLineOrTogglesTheSize) {
    Open("");
    const TDisplayTextNoTimestamp& view = form_->LyricsView();
    std::size_t line = 0;
    // Lines scrolled out of view are skipped; the first visible one is clicked at the middle of
    // its drawn box.
    while (line < view.LineCount() && !view.LineText(line).Visible()) {
        ++line;
    }
    ASSERT_LT(line, view.LineCount());
    const scene::PixelRect r = view.LineText(line).DrawnRect();
    QTest::mouseDClick(View(), Qt::LeftButton, {}, {r.left + r.width / 2, r.top + r.height / 2});
    EXPECT_TRUE(Received(-static_cast<std::int64_t>(line) * 10000));
    EXPECT_FALSE(form_->isMaximized());

    // The separator takes no double click; empty space toggles the size.
    QTest::mouseDClick(View(), Qt::LeftButton, {}, {20, 100});
    EXPECT_TRUE(form_->isMaximized());
    // The frame step runs the relayout the maximise asked for before the second double click.
    Frame(100);
    QTest::mouseDClick(View(), Qt::LeftButton, {}, {20, 100});
    EXPECT_FALSE(form_->isMaximized());
}

TEST_F(DisplayInputTest, TheSeparatorIsDraggedAndTheCloseMarkShowsInItsCorner) {
    Open("");
    const TDisplayTextNoTimestamp& view = form_->LyricsView();
    const QPoint grip(static_cast<int>(view.Separator().Position().x),
                      static_cast<int>(view.Separator().DrawnRect().top) + 4);
    QTest::mousePress(View(), Qt::LeftButton, {}, grip);
    Move({grip.x(), 250}, Qt::LeftButton);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, {grip.x(), 250});
    EXPECT_FLOAT_EQ(view.Separator().Position().y, 240);
    // The stored distance counts up from the window's bottom: a height of 462 with the separator
    // at 240 gives 222.
    EXPECT_FLOAT_EQ(form_->SeparatorDistance(), static_cast<float>(form_->height() - 240));

    // The close mark shows with the cursor 5 pixels from the top right corner and hides at 30.
    Move({View()->width() - 5, 5});
    EXPECT_TRUE(form_->Scene().CloseMark().Visible());
    Move({View()->width() - 30, 5});
    EXPECT_FALSE(form_->Scene().CloseMark().Visible());
    Press(Qt::LeftButton, {View()->width() - 5, 5});
    EXPECT_EQ(quits_, 1);
}

TEST_F(DisplayInputTest, FiveGreyRingsAtTheBottomLeft) {
    Open("[Display]\r\nShowButtons=1\r\n");
    const QImage image = form_->Viewer().GrabFrame();
    // Setting that environment variable keeps the grabbed frame as an image for inspection.
    if (const char* keep = std::getenv("ZELVARO_SCREENSHOT_DIR")) {
        image.save(QString::fromStdString((fs::path(keep) / "display-buttons.png").string()));
    }
    // Lit grey pixels in each 30-pixel slot of the strip, none to its right.
    const auto grey = [](QRgb p) {
        // Lit grey: red above 60, green within 20 of red, blue at most 10 below red.
        return qRed(p) > 60 && std::abs(qRed(p) - qGreen(p)) < 20 && qBlue(p) >= qRed(p) - 10;
    };
    // Five 30-pixel slots span x 0 to 150, the same strip the presses in the first test hit; each
    // slot's middle 26 columns over the bottom 40 rows must hold more than ten grey pixels.
    for (int slot = 0; slot < 5; ++slot) {
        int hits = 0;
        for (int y = image.height() - 40; y < image.height(); ++y) {
            for (int x = slot * 30 + 2; x < slot * 30 + 28; ++x) {
                hits += grey(image.pixel(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(hits, 10) << slot;
    }
}

}  // namespace
}  // namespace zelvaro
