// Which frames reach the screen: the display window under Xvfb with the fake player and
// the hand-driven tick counter, driven as the host drives it (a frame step every 10 ms
// with the event loop running in between). Nothing visible changes: nothing is
// presented; one visible change: one frame.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "plugin/display/display_window.h"
#include "plugin/display/spectrum_source.h"
#include "shared/vis/vis_api.h"
#include "tests/plugin/display/display_fixture.h"

namespace zelvaro {
namespace {

class DisplayFramesTest : public testing::DisplayFixture {
protected:
    void TearDown() override {
        SetSpectrumSource(nullptr);
        DisplayFixture::TearDown();
    }

    // A paused song in the middle of a line (of lines ten seconds apart). Each window
    // gets a song of its own: the song memory outlives windows and loads lyrics on a
    // change of song only.
    void OpenPaused(const std::string& settings, const std::string& song,
                    std::int32_t positionMs = 105000) {
        std::ofstream(SettingsFile()) << "[General]\r\nFontSize=20\r\n"
                                      << "[Lyrics]\r\nSearchInternet=0\r\n"
                                      << settings;
        WriteLyricFile("Band - " + song + ".lrc", testing::EvenLyrics(30));
        PlaySong("Band - " + song, positionMs);
        OpenWindow();
        player_->state = 3;
    }

    // `ms` of frame steps 10 ms apart, with the event loop running between them.
    void Play(int ms) {
        for (int t = 0; t < ms; t += 10) {
            Frame(10);
            QTest::qWait(10);
        }
    }

    // Frames the display presented of its own accord. Redraws the window system asks for
    // are left out: tests running beside this one on the same X server may uncover it.
    [[nodiscard]] std::uint64_t Presented() const {
        return form_->Viewer().PresentedFrames() - form_->Viewer().ExposedFrames();
    }

    // Plays until a third of a second passes without a frame presented.
    void Settle() {
        for (int i = 0; i < 30; ++i) {
            const std::uint64_t before = Presented();
            Play(300);
            if (Presented() == before) {
                return;
            }
        }
        FAIL() << "the display never came to rest";
    }

    void Spectrum(unsigned char value) {
        std::fill(std::begin(module_.spectrumData[0]), std::end(module_.spectrumData[0]), value);
        SetSpectrumSource(&module_);
    }

    winampVisModule module_{};
};

TEST_F(DisplayFramesTest, APausedSongWithoutInputPresentsNothing) {
    // Highlighting, smooth scrolling and the cube field all on.
    OpenPaused("[Display]\r\nShowVisualization=1\r\n", "Still");
    Spectrum(40);
    Settle();
    ASSERT_TRUE(form_->LyricsView().LineHighlighted(10));
    const std::uint64_t before = Presented();
    Play(1000);
    EXPECT_EQ(Presented(), before);
}

TEST_F(DisplayFramesTest, EachVisibleChangePresentsOneFrame) {
    struct Case {
        const char* name;
        const char* settings;
        std::int32_t positionMs;
        std::function<void()> change;
        std::function<double()> shown;  // a value the change alters
        // The window system shows a resized window once itself, and the next frame step
        // may settle the layout: there it is a frame or a few, then rest.
        bool exactlyOne = true;
    };
    const auto nextLine = [this] { player_->positionMs += 10000; };
    const Case cases[] = {
        // Without scrolling only the first lines stand above the separator.
        {"highlight", "[Display]\r\nScroll=0\r\nShowVisualization=0\r\n", 25000, nextLine,
         [this] { return form_->LyricsView().LineHighlighted(3) ? 1.0 : 0.0; }},
        {"scroll step", "[Display]\r\nScrollSmooth=0\r\nHighlightLine=0\r\nShowVisualization=0\r\n",
         105000, nextLine,
         [this] { return static_cast<double>(form_->LyricsView().LineText(11).DrawnRect().top); }},
        // The style where every cube follows the spectrum at once, not row by row.
        {"cube update", "[Display]\r\nShowVisualization=1\r\n[Visualization]\r\nVisStyle=1\r\n",
         105000, [this] { Spectrum(90); },
         [this] { return static_cast<double>(form_->Visualization().CubeZScale(0)); }},
        {"window resize", "[Display]\r\nShowVisualization=1\r\n", 105000,
         // Wider only: the lines keep their height above the separator.
         [this] { form_->resize(785, 326); },
         [this] { return static_cast<double>(form_->Viewer().width()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPaused(c.settings, c.name, c.positionMs);
        Spectrum(40);
        Settle();
        const double was = c.shown();
        const std::uint64_t before = Presented();
        c.change();
        Play(500);
        EXPECT_NE(c.shown(), was);
        if (c.exactlyOne) {
            EXPECT_EQ(Presented(), before + 1);
        } else {
            EXPECT_GT(Presented(), before);
            EXPECT_LE(Presented(), before + 3);
            const std::uint64_t settled = Presented();
            Play(500);
            EXPECT_EQ(Presented(), settled);
        }
        form_.reset();
    }
}

TEST_F(DisplayFramesTest, WithTheFieldShownLyricStepsAreDrawnWithItsUpdates) {
    // Lines a second apart scroll 30 pixels a second, smoothly; the field's plain style
    // updates every 50 ms from a spectrum that changes every time.
    std::ofstream(SettingsFile()) << "[General]\r\nFontSize=20\r\n"
                                  << "[Lyrics]\r\nSearchInternet=0\r\n"
                                  << "[Display]\r\nShowVisualization=1\r\n"
                                  << "[Visualization]\r\nVisStyle=1\r\n";
    std::string lyrics;
    for (int i = 0; i < 60; ++i) {
        lyrics += "[00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".00]line " +
                  std::to_string(i) + "\r\n";
    }
    WriteLyricFile("Band - Paced.lrc", lyrics);
    PlaySong("Band - Paced", 20000);
    OpenWindow();
    int frame = 0;
    const auto playFor = [&](int ms) {
        for (int t = 0; t < ms; t += 10, ++frame) {
            Spectrum(frame % 2 == 0 ? 40 : 90);
            Frame(10);
            QTest::qWait(10);
        }
    };
    playFor(500);
    // The viewer judges the field's pace by the clock: a second of steps that a loaded
    // machine stretched far beyond a second is run again.
    bool checked = false;
    for (int round = 0; round < 5 && !checked; ++round) {
        const std::uint64_t before = Presented();
        const double topBefore = form_->LyricsView().LineText(25).DrawnRect().top;
        QElapsedTimer took;
        took.start();
        playFor(1000);
        if (took.elapsed() > 1400) {
            continue;
        }
        EXPECT_NE(form_->LyricsView().LineText(25).DrawnRect().top, topBefore) << "no scroll";
        // 20 field updates in the second; each lyric step (30 of them) goes with one.
        EXPECT_LE(Presented() - before, 20u + 5u);
        EXPECT_GE(Presented() - before, 15u) << "the field's updates are drawn";
        checked = true;
    }
    ASSERT_TRUE(checked) << "no second of steps kept the pace";
}

TEST_F(DisplayFramesTest, TheEditorIsNotPacedByAFieldItDoesNotShow) {
    // The editor's play time changes with every step; the field goes on updating in the
    // display's scene behind it.
    std::ofstream(SettingsFile()) << "[Lyrics]\r\nSearchInternet=0\r\n"
                                  << "[Display]\r\nShowVisualization=1\r\n"
                                  << "[Visualization]\r\nVisStyle=1\r\n";
    WriteLyricFile("Band - Edited.lrc", testing::EvenLyrics(10));
    PlaySong("Band - Edited", 20000);
    OpenWindow();
    form_->ActionEdit();
    ASSERT_EQ(form_->Mode(), DisplayMode::Edit);
    Spectrum(40);
    Play(300);
    bool checked = false;
    for (int round = 0; round < 5 && !checked; ++round) {
        const std::uint64_t before = Presented();
        QElapsedTimer took;
        took.start();
        Play(500);
        if (took.elapsed() > 700) {
            continue;
        }
        // A frame for about every step (they come 20 ms apart here), not one per field
        // update (every 50 ms).
        EXPECT_GT(Presented() - before, 15u);
        checked = true;
    }
    ASSERT_TRUE(checked) << "no half second of steps kept the pace";
}

TEST_F(DisplayFramesTest, InputAnywhereIsNotHeldForTheField) {
    // A paused song: only the field changes, at its update steps (every fifth step here).
    OpenPaused("[Display]\r\nShowVisualization=1\r\n[Visualization]\r\nVisStyle=1\r\n", "Input");
    int frame = 0;
    const auto step = [&] {
        Spectrum(frame++ % 2 == 0 ? 40 : 90);
        Frame(10);
        QTest::qWait(10);
    };
    for (int i = 0; i < 30; ++i) {
        step();
    }
    QWidget elsewhere;  // another window of the program, as the preferences dialog is
    bool checked = false;
    for (int round = 0; round < 5 && !checked; ++round) {
        QElapsedTimer sinceInput;
        sinceInput.start();
        QTest::keyClick(&elsewhere, Qt::Key_A);
        // The input's own effects may come a little later (the next poll of the player):
        // let a field update be drawn first, then change the highlight.
        std::uint64_t before = Presented();
        for (int i = 0; i < 10 && Presented() == before; ++i) {
            step();
        }
        before = Presented();
        form_->Settings().SetHighlightLine(!form_->Settings().HighlightLine);
        step();
        step();
        if (sinceInput.elapsed() > scene::SceneViewer::kInputWindowMs - 50) {
            continue;
        }
        EXPECT_GT(Presented(), before) << "held for the next field update";
        checked = true;
        for (int i = 0; i < 20; ++i) {  // past the input's time
            step();
        }
    }
    ASSERT_TRUE(checked) << "no round kept the steps' pace";
}

}  // namespace
}  // namespace zelvaro
