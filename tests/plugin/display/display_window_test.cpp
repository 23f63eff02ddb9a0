// The display window under Xvfb with a fake player and a fake agent in the test process,
// on a hand-driven tick counter: song changes, the agent conversation, highlighting and
// scrolling at given clock values, text size, layout and the close step.

#include "plugin/display/display_window.h"

#include <QImage>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plugin/display/spectrum_source.h"
#include "shared/agentlink/handshake.h"
#include "shared/msg/message_layer.h"
#include "shared/platform/tick_counter.h"
#include "shared/vis/vis_api.h"
#include "tests/plugin/display/display_fixture.h"

namespace zelvaro {
namespace {

namespace fs = std::filesystem;

// A window of the agent's kind: answers the discovery broadcast from inside it and
// records the text records it receives.
class FakeAgent {
public:
    FakeAgent() {
        auto created = msg::CreateWindow("TFormAgentTest",
                                         [this](const msg::Message& m) { return Handle(m); });
        window_ = std::move(created.window);
    }
    [[nodiscard]] msg::WindowHandle Handle() const { return window_->Handle(); }
    // Sends a status string to the display window, as the agent does.
    void Tell(msg::WindowHandle display, const std::string& text) const {
        (void)msg::SendTextRecord(display, text);
    }
    std::vector<std::string> received;

private:
    msg::MessageReply Handle(const msg::Message& m) {
        if (m.msg == msg::RegisterWindowMessage(agentlink::kDiscoveryMessageName) &&
            m.lParam == agentlink::DiscoveryRequestCode) {
            (void)msg::SendMessage(static_cast<msg::WindowHandle>(m.wParam),
                                   agentlink::kReplyMessage, agentlink::DiscoveryReplyCode,
                                   Handle());
            return 0;
        }
        std::string text;
        if (agentlink::AcceptTextRecord(m.msg, m.payload, text)) {
            received.push_back(text);
            return agentlink::CopyDataHandled;
        }
        return 0;
    }
    std::unique_ptr<msg::Window> window_;
};

// Counts discovery broadcasts without answering them.
class BroadcastCounter {
public:
    BroadcastCounter() {
        window_ = msg::CreateWindow("BroadcastCounter", [this](const msg::Message& m) {
                      if (m.msg == msg::RegisterWindowMessage(agentlink::kDiscoveryMessageName)) {
                          ++count;
                      }
                      return msg::MessageReply(0);
                  }).window;
    }
    int count = 0;

private:
    std::unique_ptr<msg::Window> window_;
};

class DisplayWindowTest : public testing::DisplayFixture {
protected:
    void WriteSettings(const std::string& extra) {
        std::ofstream(SettingsFile()) << "[General]\r\nFontSize=20\r\n" << extra;
    }
    void WriteLyrics(const std::string& name, const std::string& text) {
        WriteLyricFile(name + ".lrc", text);
    }
    void Open(int width = 745, int height = 326) { OpenWindow(width, height); }

    // The first frame: the player is polled with the song where PlaySong put it.
    void Poll() {
        ticks_.Advance(200);
        form_->FrameTick();
    }

    const TDisplayTextNoTimestamp& View() { return form_->LyricsView(); }
    const scene::HudText& Line(std::size_t i) { return View().LineText(i); }
    std::size_t LineCount() { return View().LineCount(); }
    QString Status() { return form_->StatusText(); }
    bool StatusShown() { return form_->StatusShown(); }
};

using testing::EvenLyrics;

TEST_F(DisplayWindowTest, CreatedAsTheWindowTablesSay) {
    WriteSettings("");
    Open();
    EXPECT_EQ(form_->Mode(), DisplayMode::Lyrics);
    EXPECT_TRUE(form_->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form_->width() - form_->Viewer().width(), form_->ScrollBarShown() ? 11 : 0);
    EXPECT_EQ(form_->Viewer().GetCamera(), form_->Scene().Camera());
    EXPECT_EQ(form_->FontSize(), 20);
    EXPECT_EQ(View().Separator().Text(), "___");
    EXPECT_EQ(form_->EditView().SongName(), "?");
    EXPECT_EQ(form_->VisualizationRadius(), 6);  // the stored default rebuilt it
    EXPECT_FALSE(form_->SetDisplayMode(DisplayMode::Lyrics));
    EXPECT_TRUE(form_->SetDisplayMode(DisplayMode::Edit));
    EXPECT_EQ(form_->Viewer().GetCamera(), form_->EditView().Camera());
}

TEST_F(DisplayWindowTest, DelaysRunOnTheSongClock) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n");
    WriteLyrics("Band - Song", EvenLyrics(30));
    PlaySong("Band - Song");
    Open(600, 400);
    Frame(200);
    // The deferred relayout: 80 ms.
    form_->ChangeTextSize(true);
    EXPECT_TRUE(form_->RelayoutPending());
    Frame(79);
    EXPECT_TRUE(form_->RelayoutPending());
    Frame(1);
    EXPECT_FALSE(form_->RelayoutPending());
    // The pause of automatic scrolling: 2 s.
    form_->PauseAutoScroll();
    Frame(1999);
    EXPECT_TRUE(form_->AutoScrollPaused());
    Frame(1);
    EXPECT_FALSE(form_->AutoScrollPaused());
}

TEST_F(DisplayWindowTest, TimedLyricsHighlightAndScrollWithTheClock) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n");
    WriteLyrics("Band - Song", EvenLyrics(30));
    PlaySong("Band - Song", 105000);
    // 462 high: the separator stands at 462 - 162 = 300.
    Open(745, 462);
    Poll();
    ASSERT_EQ(LineCount(), 30u);
    EXPECT_TRUE(form_->Lyrics().HasTimestamps);
    EXPECT_EQ(form_->windowTitle(), "Band - Song");
    EXPECT_FLOAT_EQ(View().SeparatorY(), 300);

    EXPECT_EQ(View().CurrentIndex(), 10);
    EXPECT_FLOAT_EQ(Line(10).ModulateColor().b, 0.0f);
    EXPECT_FLOAT_EQ(Line(9).ModulateColor().b, 0.75f);
    // Offset 30 x 10 - 150 + 15 = 165: line 10 stands at 140.
    EXPECT_FLOAT_EQ(Line(10).Position().y, 140);
    EXPECT_EQ(Line(10).Font()->Family(), "Lucida Console");
    EXPECT_EQ(View().ScrollState().Position(), 165);
    EXPECT_TRUE(Line(10).Visible());
    EXPECT_FALSE(Line(0).Visible());   // above the top
    EXPECT_FALSE(Line(15).Visible());  // 290: not above separator - 10

    // 2.5 s later: a quarter line further, smoothly.
    Frame(2500);
    EXPECT_FLOAT_EQ(Line(10).Position().y, 132.5f);
    // Line 11 takes over: the old one returns to grey.
    Frame(2600);
    EXPECT_EQ(View().CurrentIndex(), 11);
    EXPECT_FLOAT_EQ(Line(10).ModulateColor().b, 0.75f);
    EXPECT_FLOAT_EQ(Line(11).ModulateColor().b, 0.0f);

    // A manual scroll holds the lines for two seconds.
    form_->PauseAutoScroll();
    const float held = Line(11).Position().y;
    Frame(1500);
    EXPECT_FLOAT_EQ(Line(11).Position().y, held);
    Frame(500);
    EXPECT_NE(Line(11).Position().y, held);

    // Highlight off: the current line goes back to grey in the next frame.
    form_->Settings().SetHighlightLine(false);
    Frame(0);
    EXPECT_FLOAT_EQ(Line(11).ModulateColor().b, 0.75f);

    // Near the end the offset stops at the bar's limit.
    player_->positionMs = 295000;
    Frame(200);
    EXPECT_EQ(View().ScrollState().Position(), View().ScrollState().PositionLimit());
    EXPECT_TRUE(Line(29).Visible());
}

TEST_F(DisplayWindowTest, APauseHoldsTheHighlightAndPlayGoesOnFromThere) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n");
    std::string oneLineASecond;
    for (int i = 0; i < 60; ++i) {
        oneLineASecond += "[00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                          ".00]line " + std::to_string(i) + "\r\n";
    }
    WriteLyrics("Band - Song", oneLineASecond);
    PlaySong("Band - Song", 10500);
    Open();
    Poll();
    ASSERT_EQ(View().CurrentIndex(), 10);
    // The host renders every 10 ms; the window polls the player every ~110 ms.
    const auto run = [this](int ms) {
        for (int t = 0; t < ms; t += 10) {
            Frame(10);
        }
    };
    player_->state = 3;
    run(30000);
    EXPECT_EQ(View().CurrentIndex(), 10);
    player_->state = 1;
    run(3000);
    EXPECT_EQ(View().CurrentIndex(), 13);
}

TEST_F(DisplayWindowTest, SyncingByEarShiftsTheHighlightAndIsKeptForTheSong) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n");
    WriteLyrics("Band - Song", EvenLyrics(30));
    PlaySong("Band - Song", 99000);
    Open();
    Poll();
    ASSERT_EQ(View().CurrentIndex(), 9);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_BracketRight, Qt::NoModifier, "]");
        QApplication::sendEvent(form_.get(), &press);
    }
    EXPECT_EQ(form_->LyricOffsetMs(), 300);
    EXPECT_EQ(Status(), "Lyrics +0.3 s");
    EXPECT_TRUE(StatusShown());
    // Line 10 is stamped 100 s: with the lyrics 300 ms later it turns current at 100.3 s.
    Frame(1250);
    EXPECT_EQ(View().CurrentIndex(), 9);
    Frame(100);
    EXPECT_EQ(View().CurrentIndex(), 10);
    // The user's lyric file is untouched; the offset lives in the offsets file.
    EXPECT_EQ(testing::EvenLyrics(30), [&] {
        std::ifstream in(LyricsDir() / "Band - Song.lrc", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    // The next start (a new window and a new song memory) finds it again.
    form_.reset();
    song_ = SongMemory();
    PlaySong("Band - Song", 100250);
    Open();
    Poll();
    EXPECT_EQ(form_->LyricOffsetMs(), 300);
    EXPECT_EQ(View().CurrentIndex(), 9);
    QKeyEvent earlier(QEvent::KeyPress, Qt::Key_BracketLeft, Qt::NoModifier, "[");
    QApplication::sendEvent(form_.get(), &earlier);
    EXPECT_EQ(form_->LyricOffsetMs(), 200);
    EXPECT_EQ(Status(), "Lyrics +0.2 s");
}

TEST_F(DisplayWindowTest, SyncingByEarIsOffWhileTheEditorIsOpen) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n");
    WriteLyrics("Band - Song", EvenLyrics(30));
    PlaySong("Band - Song", 99000);
    Open();
    Poll();
    form_->ActionEdit();
    ASSERT_EQ(form_->Mode(), DisplayMode::Edit);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_BracketRight, Qt::NoModifier, "]");
    QApplication::sendEvent(form_.get(), &press);
    EXPECT_EQ(form_->LyricOffsetMs(), 0);
}

TEST_F(DisplayWindowTest, ScrollOffAndStepScrolling) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n[Display]\r\nScroll=0\r\n");
    WriteLyrics("Band - Song", EvenLyrics(30));
    PlaySong("Band - Song", 105000);
    Open(745, 462);
    Frame(200);
    EXPECT_EQ(View().CurrentIndex(), 10);
    EXPECT_FLOAT_EQ(Line(0).Position().y, 5);  // never moves by itself

    form_->Settings().SetScroll(true);
    form_->Settings().SetScrollSmooth(false);
    Frame(2500);
    EXPECT_FLOAT_EQ(Line(10).Position().y, 155);  // whole lines only: 5 - 150 + 300
}

TEST_F(DisplayWindowTest, NoLyricsWithoutSearchShowsThePlaceholderOnly) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n");
    FakeAgent agent;
    BroadcastCounter counter;
    PlaySong("Nobody - Nothing");
    Open();
    Frame(200);
    EXPECT_FALSE(form_->Lyrics().HasTimestamps);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < LineCount(); ++i) {
        texts.push_back(Line(i).Text().toStdString());
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Nobody - Nothing"), texts.end());
    EXPECT_TRUE(Status().isEmpty());
    EXPECT_TRUE(agent.received.empty());
    EXPECT_EQ(counter.count, 0);
    Frame(5000);
    EXPECT_FLOAT_EQ(Line(0).Position().y, 5);  // untimed: stands still
}

TEST_F(DisplayWindowTest, AgentRequestAndAnswers) {
    WriteSettings("[Lyrics]\r\nSearchInternet=1\r\n");
    FakeAgent agent;
    PlaySong("Band - Missing");
    Open();
    Frame(200);
    ASSERT_EQ(agent.received, std::vector<std::string>{"Band - Missing"});
    EXPECT_EQ(Status(), "Downloading..");
    EXPECT_TRUE(StatusShown());
    EXPECT_TRUE(form_->RequestPending());

    const msg::WindowHandle display = form_->MessageWindowHandle();
    agent.Tell(display, "Searching..");
    EXPECT_EQ(Status(), "Searching..");
    EXPECT_FALSE(form_->StatusHidePending());

    // The agent saved the file: "Done" reloads it.
    WriteLyrics("Band - Missing", "[00:01.00]found at last\r\n[00:02.00]second\r\n");
    agent.Tell(display, "Done");
    EXPECT_EQ(Status(), "Done");
    EXPECT_TRUE(form_->StatusHidePending());
    ASSERT_EQ(LineCount(), 2u);
    EXPECT_EQ(Line(0).Text(), "found at last");
    EXPECT_FALSE(StatusShown());
    EXPECT_FALSE(form_->RequestPending());

    // With the flag 0 the text stays, but "Done" still reloads.
    agent.Tell(display, "Searching..");
    EXPECT_EQ(Status(), "Done");
    fs::remove(LyricsDir() / "Band - Missing.lrc");
    WriteLyrics("Band - Missing", "[00:01.00]changed\r\n");
    agent.Tell(display, "Done");
    EXPECT_EQ(Status(), "Done");
    ASSERT_EQ(LineCount(), 1u);
    EXPECT_EQ(Line(0).Text(), "changed");
}

TEST_F(DisplayWindowTest, AnUnreadableLyricFileIsLoggedAndNeverReplacedFromTheWeb) {
    WriteSettings("[Lyrics]\r\nSearchInternet=1\r\n");
    FakeAgent agent;
    // The song's lyric file is there but cannot be read as a file.
    const fs::path pipe = temp_.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, LyricsDir() / "Band - Locked.lrc");
    PlaySong("Band - Locked");
    Open();
    Frame(200);
    ASSERT_GE(LineCount(), 1u);
    bool placeholder = false;
    for (std::size_t i = 0; i < LineCount(); ++i) {
        placeholder = placeholder || Line(i).Text() == "Band - Locked";
    }
    EXPECT_TRUE(placeholder);
    EXPECT_TRUE(agent.received.empty());
    EXPECT_FALSE(form_->RequestPending());
    ASSERT_FALSE(form_->Log().Entries().empty());
    EXPECT_EQ(form_->Log().Entries().back().where, "TFormMain.LoadSongLyrics");
}

TEST_F(DisplayWindowTest, NotFoundHidesTheLabelAfterTwoSeconds) {
    WriteSettings("[Lyrics]\r\nSearchInternet=1\r\n");
    FakeAgent agent;
    PlaySong("Band - Unknown");
    Open();
    Frame(200);
    agent.Tell(form_->MessageWindowHandle(), "Not Found");
    EXPECT_EQ(Status(), "Not Found");
    EXPECT_TRUE(StatusShown());
    EXPECT_TRUE(form_->StatusHidePending());
    Frame(1500);
    EXPECT_TRUE(StatusShown());
    Frame(500);
    EXPECT_FALSE(StatusShown());
    EXPECT_FALSE(form_->StatusHidePending());

    // "Error Connecting" stays when the next request goes out.
    agent.Tell(form_->MessageWindowHandle(), "Error Connecting");
    PlaySong("Band - Other");
    Frame(200);
    EXPECT_EQ(agent.received.back(), "Band - Other");
    EXPECT_EQ(Status(), "Error Connecting");
}

// The hide due after one song's answer must not hide the next song's request.
TEST_F(DisplayWindowTest, ANewRequestIsNotHiddenByTheLastAnswersDelay) {
    WriteSettings("[Lyrics]\r\nSearchInternet=1\r\n");
    FakeAgent agent;
    PlaySong("Band - First");
    Open();
    Poll();
    ASSERT_EQ(agent.received, std::vector<std::string>{"Band - First"});
    const msg::WindowHandle display = form_->MessageWindowHandle();
    agent.Tell(display, "Not Found");
    EXPECT_TRUE(form_->StatusHidePending());
    Frame(1500);
    PlaySong("Band - Second");
    Frame(200);
    ASSERT_EQ(Status(), "Downloading..");
    Frame(400);
    EXPECT_TRUE(StatusShown());
    EXPECT_FALSE(form_->StatusHidePending());
    agent.Tell(display, "Searching..");
    EXPECT_TRUE(StatusShown());
    EXPECT_EQ(Status(), "Searching..");
}

TEST_F(DisplayWindowTest, AgentNotRunningSuppressesTheBroadcast) {
    WriteSettings("[Lyrics]\r\nSearchInternet=1\r\n");
    BroadcastCounter counter;
    PlaySong("Band - First");
    Open();
    Frame(200);
    EXPECT_EQ(Status(), "[ZelvaroAgent not running]");
    EXPECT_TRUE(StatusShown());
    EXPECT_TRUE(form_->StatusHidePending());
    EXPECT_EQ(counter.count, 1);

    // While the label says so, the next song sends no broadcast.
    PlaySong("Band - Second");
    Frame(200);
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(StatusShown());

    // Hidden two seconds later, the label still reads so: still no broadcast, and it is
    // not shown again for the next song.
    Frame(2000);
    EXPECT_FALSE(StatusShown());
    PlaySong("Band - Third");
    Frame(200);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(Status(), "[ZelvaroAgent not running]");
    EXPECT_FALSE(StatusShown());
    EXPECT_TRUE(form_->RequestPending());
}

// Lyrics without time stamps, scrolled by hand, then the window grows: the lines stay
// where the scroll bar says, and none is left out of reach.
TEST_F(DisplayWindowTest, GrowingTheWindowKeepsTheLinesWhereTheScrollBarIs) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n");
    const struct {
        int lines;
        int grownHeight;
        bool barShown;
    } cases[] = {
        {12, 900, false},  // all lines fit now
        {40, 700, true},   // the larger page lowers the bar's limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string plain;
        for (int i = 0; i < c.lines; ++i) {
            plain += "line " + std::to_string(i) + "\r\n";
        }
        const std::string song = "Band - Plain " + std::to_string(c.lines);
        WriteLyrics(song, plain);
        PlaySong(song);
        Open();
        Poll();
        Frame(100);
        // The wheel, down to the end.
        for (int before = -1; before != View().ScrollState().Position();) {
            before = View().ScrollState().Position();
            Wheel(-120);
        }
        ASSERT_GT(View().ScrollState().Position(), 0);
        form_->resize(745, c.grownHeight);
        form_->Relayout();
        Frame(100);
        EXPECT_EQ(form_->ScrollBarShown(), c.barShown);
        EXPECT_FLOAT_EQ(Line(0).Position().y,
                        5.0f - static_cast<float>(View().ScrollState().Position()));
        if (!c.barShown) {
            EXPECT_EQ(View().ScrollState().Position(), 0);
        }
        form_.reset();
    }
}

TEST_F(DisplayWindowTest, StartsTheAgentFromAFolderWhoseNameHoldsBlanksAndQuotes) {
    plugins_ = temp_.path() / "My \"Live\" Player" / "Plugins";
    std::filesystem::create_directories(LyricsDir());
    WriteSettings("[Lyrics]\r\nSearchInternet=1\r\n");
    // Stands in for the agent: leaves a mark beside itself and ends.
    const std::filesystem::path agent = plugins_ / "Zelvaro" / "ZelvaroAgent";
    std::ofstream(agent) << "#!/bin/sh\necho started > \"$(dirname \"$0\")/started\"\n";
    std::filesystem::permissions(agent, std::filesystem::perms::owner_all);
    Open();
    EXPECT_TRUE(std::filesystem::exists(plugins_ / "Zelvaro" / "started"));
}

TEST_F(DisplayWindowTest, OnlyTheAnswerToTheDisplaysOwnRequestCountsAsDone) {
    WriteSettings("[Lyrics]\r\nSearchInternet=1\r\n");
    FakeAgent agent;
    PlaySong("Band - Unsaved");
    Open();
    Frame(200);
    const msg::WindowHandle display = form_->MessageWindowHandle();
    // The display's search ends without lyrics; then the user searches for something
    // else in the agent's own window, and that search ends with "Done".
    agent.Tell(display, "Not Found");
    agent.Tell(display, "Searching..");
    agent.Tell(display, "Done");
    // That answer was not for this song: the song is asked for again.
    ASSERT_EQ(agent.received.size(), 2u);
    EXPECT_EQ(agent.received.back(), "Band - Unsaved");

    // A search typed by hand that takes over the display's running request.
    agent.Tell(display, "Cancelling prev request..");
    agent.Tell(display, "Done");
    EXPECT_EQ(agent.received.size(), 3u);

    // The answer to the display's own request does count: no fourth search.
    agent.Tell(display, "Done");
    EXPECT_EQ(agent.received.size(), 3u);
}

TEST_F(DisplayWindowTest, DoneWithoutASavedFileDoesNotRepeatTheSearch) {
    WriteSettings("[Lyrics]\r\nSearchInternet=1\r\n");
    FakeAgent agent;
    PlaySong("Band - Unsaved");
    Open();
    Frame(200);
    ASSERT_EQ(agent.received, std::vector<std::string>{"Band - Unsaved"});
    const msg::WindowHandle display = form_->MessageWindowHandle();
    agent.Tell(display, "Cannot save file");
    agent.Tell(display, "Done");
    EXPECT_EQ(agent.received.size(), 1u);  // no second search for the same song

    // Another song is asked for, and so is this one when it plays again later.
    PlaySong("Band - Next");
    Frame(200);
    EXPECT_EQ(agent.received.back(), "Band - Next");
    PlaySong("Band - Unsaved");
    Frame(200);
    EXPECT_EQ(agent.received.back(), "Band - Unsaved");
    EXPECT_EQ(agent.received.size(), 3u);
}

TEST_F(DisplayWindowTest, WhileEditingSongChangesOnlyColourTheSongLabel) {
    WriteSettings("[Lyrics]\r\nSearchInternet=1\r\n");
    FakeAgent agent;
    WriteLyrics("Band - Song", EvenLyrics(3));
    PlaySong("Band - Song");
    Open();
    Poll();
    ASSERT_TRUE(form_->SetDisplayMode(DisplayMode::Edit));
    form_->EditView().SetSongName("Band - Song");
    PlaySong("Band - Missing");
    Frame(200);
    EXPECT_TRUE(form_->EditView().ShowsOtherSong());
    EXPECT_EQ(LineCount(), 3u);  // the lyrics stay
    EXPECT_TRUE(agent.received.empty());
    EXPECT_EQ(form_->windowTitle(), "Band - Missing");
    PlaySong("Band - Song");
    Frame(200);
    EXPECT_FALSE(form_->EditView().ShowsOtherSong());
}

TEST_F(DisplayWindowTest, TextSizeStaysWithinItsLimits) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n");
    PlaySong("Nobody - Nothing");
    Open();
    form_->SetFontSize(29);
    form_->ChangeTextSize(true);
    EXPECT_EQ(form_->FontSize(), 30);
    form_->ChangeTextSize(true);
    EXPECT_EQ(form_->FontSize(), 30);
    EXPECT_EQ(form_->Settings().Controls().textSize.position, 30);
    EXPECT_TRUE(form_->RelayoutPending());
    form_->SetFontSize(15);
    form_->ChangeTextSize(false);
    form_->ChangeTextSize(false);
    EXPECT_EQ(form_->FontSize(), 14);
    EXPECT_EQ(View().ScrollState().SmallChange(), 21);
}

TEST_F(DisplayWindowTest, ResizeLaysTheDisplayOut) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\n");
    WriteLyrics("Band - Song", EvenLyrics(30));
    PlaySong("Band - Song");
    Open(600, 400);
    Frame(200);
    form_->Relayout();
    const int viewWidth = form_->Viewer().width();
    EXPECT_TRUE(form_->ScrollBarShown());  // 30 lines do not fit
    EXPECT_EQ(viewWidth, 600 - 11);
    EXPECT_FLOAT_EQ(View().Separator().Position().y, 400 - 162);
    EXPECT_FLOAT_EQ(View().Separator().Position().x, 300);
    EXPECT_FLOAT_EQ(form_->Scene().CloseMark().Position().x, viewWidth - 8);
    EXPECT_FLOAT_EQ(form_->Scene().StatusLayer().Child(0)->Position().y, 400 - 55);
    EXPECT_FLOAT_EQ(Line(3).Position().x, 300);
    EXPECT_EQ(View().ScrollState().PageSize(), 238);
    EXPECT_FLOAT_EQ(form_->Scene().Camera()->SceneScale(), 488.0f / viewWidth);
    EXPECT_FLOAT_EQ(form_->Scene().Buttons().Position().z, 10);

    // Taller than wide: scaled by the height.
    form_->resize(300, 500);
    form_->Relayout();
    EXPECT_FLOAT_EQ(form_->Scene().Camera()->SceneScale(), 488.0f / 500);

    // Short lyrics fit: the bar goes and a relayout follows.
    player_->playlist = {{"/nowhere/x.mp3", "Nobody - Short"}};
    Frame(200);
    form_->Relayout();
    EXPECT_FALSE(form_->ScrollBarShown());
    EXPECT_TRUE(form_->RelayoutPending());
    Frame(80);
    EXPECT_EQ(form_->Viewer().width(), 300);
}

TEST_F(DisplayWindowTest, CloseSavesSettingsAndClosesTheAgent) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\nCloseZelvaroAgentOnExit=1\r\n");
    FakeAgent agent;
    PlaySong("Nobody - Nothing");
    Open();
    form_->SetFontSize(23);
    form_->close();
    EXPECT_EQ(quits_, 1);
    ASSERT_FALSE(agent.received.empty());
    EXPECT_EQ(agent.received.back(), "ZelvaroCommand:Close");
    std::ifstream in(SettingsFile());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("FontSize=23"), std::string::npos);
}

TEST_F(DisplayWindowTest, QuitWithoutCloseWritesNothing) {
    WriteSettings("[Lyrics]\r\nSearchInternet=0\r\nCloseZelvaroAgentOnExit=1\r\n");
    const auto before = fs::last_write_time(SettingsFile());
    const auto size = fs::file_size(SettingsFile());
    FakeAgent agent;
    PlaySong("Nobody - Nothing");
    Open();
    form_->SetFontSize(23);
    form_.reset();
    EXPECT_EQ(quits_, 0);
    EXPECT_TRUE(agent.received.empty());
    EXPECT_EQ(fs::last_write_time(SettingsFile()), before);
    EXPECT_EQ(fs::file_size(SettingsFile()), size);
}

TEST_F(DisplayWindowTest, HelpPageOrWarning) {
    WriteSettings("");
    Open();
    std::vector<std::string> shown;
    ScopedUserMessageHandler boxes([&shown](const UserMessage& m) { shown.push_back(m.text); });
    form_->ShowHelp();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              "Documentation not found, please check " + (plugins_ / "Zelvaro" / "Help").string());
    EXPECT_EQ(form_->HelpFileName(), (plugins_ / "Zelvaro" / "Help" / "index.htm").string());
}

TEST_F(DisplayWindowTest, BadTimeTextGoesToThePluginLog) {
    WriteSettings("");
    Open();
    EXPECT_EQ(form_->LyricsTimeFromString("1:2x.45"), 60000);
    ASSERT_FALSE(form_->Log().Entries().empty());
    EXPECT_EQ(form_->Log().Entries().back().where, "TFormMain.LyricsTimeFromString[1:2x.45]");
    EXPECT_TRUE(fs::exists(plugins_ / "Zelvaro.log"));
    EXPECT_EQ(DisplayWindow::LyricsTimeToString(83450), "1:23.45");
}

// The field of cubes under the lyrics, fed the way Render feeds it.
class CubeFieldTest : public DisplayWindowTest {
protected:
    void TearDown() override {
        SetSpectrumSource(nullptr);
        DisplayWindowTest::TearDown();
    }
    void Spectrum(unsigned char value) {
        std::fill(std::begin(module_.spectrumData[0]), std::end(module_.spectrumData[0]), value);
        SetSpectrumSource(&module_);
    }
    // The share of pixels in the field's area (below the separator, around its centre)
    // for which `is` holds.
    template <class Is>
    double FieldPixels(Is is) {
        const QImage image = form_->Viewer().GrabFrame();
        const int cx = image.width() / 2;
        const int cy = image.height() - 75;
        int hits = 0;
        int all = 0;
        for (int y = cy - 40; y < cy + 40; ++y) {
            for (int x = cx - 120; x < cx + 120; ++x) {
                ++all;
                hits += is(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return static_cast<double>(hits) / all;
    }

    winampVisModule module_{};
};

TEST_F(CubeFieldTest, RebuildingKeepsTheGridAndResetsTheGain) {
    WriteSettings("[Visualization]\r\nVisRadius=5\r\n");
    Open();
    EXPECT_EQ(form_->Visualization().Field().CubeCount(), 121u);
    form_->SetVisualizationGain(2.0f);
    form_->Settings().SetVisRadius(19);
    EXPECT_EQ(form_->VisualizationRadius(), 18);
    EXPECT_EQ(form_->Visualization().Field().CubeCount(), 37u * 37u);
    EXPECT_FLOAT_EQ(form_->VisualizationGain(), 1.0f);
    EXPECT_EQ(form_->Scene().Visualization().Count(), 1u);  // the old cubes went
}

TEST_F(CubeFieldTest, TheFieldMovesWithTheSpectrumOnlyWhileShown) {
    WriteSettings("[Display]\r\nShowVisualization=1\r\n[Visualization]\r\nVisRadius=2\r\n");
    Open();
    // Before Render published a spectrum every bin reads 1.
    Frame(100);
    EXPECT_FLOAT_EQ(form_->Visualization().CubeZScale(0), 1.0f / 30);
    Spectrum(90);
    Frame(100);
    EXPECT_FLOAT_EQ(form_->Visualization().CubeZScale(0), 90.0f / 30);
    // Hidden: no update, the cubes keep their heights.
    form_->Settings().SetShowVisualization(false);
    Spectrum(200);
    Frame(100);
    EXPECT_FLOAT_EQ(form_->Visualization().CubeZScale(0), 90.0f / 30);
    EXPECT_FALSE(form_->Scene().Visualization().Visible());
}

TEST_F(CubeFieldTest, LoudMusicShowsRedCubesSilenceFlatBrownOnes) {
    WriteSettings(
        "[Display]\r\nShowVisualization=1\r\n"
        "[Visualization]\r\nVisRadius=6\r\nVisStyle=1\r\nVisEnableBeatDetection=0\r\n");
    Open();
    const auto reddish = [](QRgb p) {
        return qRed(p) > 90 && qRed(p) > 2 * qGreen(p) && qRed(p) > 2 * qBlue(p);
    };
    const auto brownish = [](QRgb p) {
        return qRed(p) > 20 && qRed(p) > qGreen(p) && qGreen(p) > qBlue(p) &&
               qRed(p) < 2 * qGreen(p);
    };
    Spectrum(255);
    Frame(100);
    const double loudRed = FieldPixels(reddish);
    form_->Viewer().GrabFrame().save(QString::fromStdString((temp_.path() / "loud.png").string()));
    Spectrum(0);
    Frame(100);
    const double silentRed = FieldPixels(reddish);
    const double silentBrown = FieldPixels(brownish);
    if (const char* keep = std::getenv("ZELVARO_SCREENSHOT_DIR")) {
        fs::copy_file(temp_.path() / "loud.png", fs::path(keep) / "cube-field-loud.png",
                      fs::copy_options::overwrite_existing);
        form_->Viewer().GrabFrame().save(
            QString::fromStdString((fs::path(keep) / "cube-field-silent.png").string()));
    }
    EXPECT_GT(loudRed, 0.05);
    EXPECT_LT(silentRed, 0.001);
    EXPECT_GT(silentBrown, 0.01);
}

}  // namespace
}  // namespace zelvaro
