/*
 * Drives Player through the fixture against generated audio files on silent output, checking state
 * changes, position and seeking, moving through the playlist, dropping undecodable or missing
 * entries, volume and spectrum. Bus messages are handled only when the test calls ProcessEvents,
 * directly or through Run and RunUntil, so each check happens between such calls. A locally
 * registered output element counts its live instances to show that the player releases its output
 * when destroyed. Positions are compared with tolerances because playback is paced by the clock.
 */
#include "host/core/player/player.h"

#include <poll.h>
#include <pthread.h>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/host/player/player_fixture.h"

namespace zelvaro::host {
namespace {

using PlayerTest = PlayerFixture;

TEST_F(PlayerTest, PositionAdvancesPauseFreezesItAndPauseDoesNotToggle) {
    auto p = MakePlayer({Wav("a.wav", 6)});
    EXPECT_EQ(p->State(), PlayState::Stopped);
    EXPECT_EQ(p->PositionMs(), 0);
    p->Play();
    EXPECT_EQ(p->State(), PlayState::Playing);
    // RunUntilPlaying waits for a position of at least 100 ms, so the measured interval starts
    // from a running pipeline rather than from preroll.
    ASSERT_TRUE(RunUntilPlaying(*p));
    const int a = p->PositionMs();
    Run(*p, 400);
    const int b = p->PositionMs();
    EXPECT_NEAR(b - a, 400, 80) << "clock-paced even without a sound output";

    p->Pause();
    EXPECT_EQ(p->State(), PlayState::Paused);
    Run(*p, 50);
    const int frozen = p->PositionMs();
    Run(*p, 300);
    // While paused, the position must stay exactly equal, not merely near, after the 50 ms settle.
    EXPECT_EQ(p->PositionMs(), frozen);
    p->Pause();
    EXPECT_EQ(p->State(), PlayState::Paused) << "a second pause keeps the song still";
    Run(*p, 100);
    EXPECT_EQ(p->PositionMs(), frozen);

    p->Play();  // resumes from where it stood
    EXPECT_EQ(p->State(), PlayState::Playing);
    Run(*p, 300);
    EXPECT_NEAR(p->PositionMs() - frozen, 300, 80);
    EXPECT_TRUE(reports.empty());
}

TEST_F(PlayerTest, PlayRestartsAPlayingSongAndStartsAStoppedOneFromItsBeginning) {
    auto p = MakePlayer({Wav("a.wav", 6)});
    p->Play();
    ASSERT_TRUE(RunUntilPlaying(*p, 800));
    // A second Play on a playing song goes back to its start at once, so the position falls from
    // at least 800 ms to below 100 ms.
    p->Play();
    EXPECT_LT(p->PositionMs(), 100);
    ASSERT_TRUE(RunUntilPlaying(*p, 100));
    EXPECT_LT(p->PositionMs(), 500);

    p->Stop();
    EXPECT_EQ(p->State(), PlayState::Stopped);
    EXPECT_EQ(p->PositionMs(), 0);
    EXPECT_EQ(p->SeekMs(1000), -1) << "no seek while stopped";
    EXPECT_EQ(p->State(), PlayState::Stopped);
    p->Pause();
    EXPECT_EQ(p->State(), PlayState::Stopped) << "pause does not start a stopped song";
    p->Play();
    EXPECT_EQ(p->State(), PlayState::Playing);
    ASSERT_TRUE(RunUntilPlaying(*p, 50));
    EXPECT_LT(p->PositionMs(), 500);
}

TEST_F(PlayerTest, SeekLandsWithin50MsClampsAndTheSpectrumFollowsIt) {
    // Second k holds a tone of (k + 1) * 430.66 Hz: row value 10k + 9 lights up.
    const double step = 10 * 44100.0 / 1152;
    auto p = MakePlayer({Wav("stairs.wav", 6, zelvaro::testing::Staircase(step))});
    EXPECT_EQ(p->LengthSec(), 6) << "known from the file before it plays";
    p->Play();
    ASSERT_TRUE(RunUntilPlaying(*p));

    struct Case {
        int target;
        int expected;
    } cases[] = {{3300, 3300}, {1200, 1200}, {-500, 0}, {4500, 4500}};
    for (const auto& c : cases) {
        // Seek returns 0 and PositionMs reports the target immediately, before the pipeline
        // completes the seek; the -500 case shows a negative target clamped to 0.
        EXPECT_EQ(p->SeekMs(c.target), 0);
        EXPECT_NEAR(p->PositionMs(), c.expected, 50) << "answered at once: " << c.target;
        Run(*p, 60);
        const int pos = p->PositionMs();
        EXPECT_GE(pos, c.expected) << c.target;
        // After the 60 ms run the position may exceed the target by the 60 ms played plus the 50
        // ms landing tolerance, but must never fall below it.
        EXPECT_LE(pos, c.expected + 50 + 60) << c.target;
    }
    // Heard now: second 4 (row value 49), not second 0 where the test started.
    Run(*p, 200);
    std::array<std::uint8_t, 576> row{};
    // FillSpectrum writes one row of 576 values; the index of the loudest one tells which step of
    // the staircase tone is sounding.
    p->FillSpectrum(row);
    const auto peak = std::max_element(row.begin(), row.end()) - row.begin();
    EXPECT_EQ(peak, 49);
    EXPECT_GT(row[49], 200);

    EXPECT_EQ(p->SeekMs(99'000), 0);  // clamped to the length: the song ends
    ASSERT_TRUE(RunUntil(*p, [&] { return p->State() == PlayState::Stopped; }));
    // Reaching the end of the last entry stops the player and resets the position to 0.
    EXPECT_EQ(p->PositionMs(), 0);
}

// The first seek's completion may still wait on the bus when the second goes out: it
// must not count as the second's, whose position would then be read stale (0).
TEST_F(PlayerTest, ASecondQuickSeekIsNotAnsweredFromTheFirstOnesCompletion) {
    auto p = MakePlayer({Wav("a.wav", 12)});
    p->Play();
    ASSERT_TRUE(RunUntilPlaying(*p));
    // Targets far apart (2000 then 9000, 8000 then 1000) put a position taken from the first seek
    // well outside the 200 ms tolerance, and the 30 ms sleep gives the first seek time to complete
    // onto the bus.
    for (int i = 0; i < 40; ++i) {
        const int first = i % 2 == 0 ? 2000 : 8000;
        const int second = i % 2 == 0 ? 9000 : 1000;
        EXPECT_EQ(p->SeekMs(first), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(p->SeekMs(second), 0);
        // This single call handles the pending bus messages, including the first seek's
        // completion, before the position is read.
        p->ProcessEvents();
        EXPECT_NEAR(p->PositionMs(), second, 200) << "round " << i;
        Run(*p, 60);
    }
}

// An output element that counts its live instances, for the leak test below.
struct CountedSink {
    // GstElement must be the first member so GObject can treat the struct as an element instance;
    // the class struct follows the same layout rule.
    GstElement parent;
};
struct CountedSinkClass {
    GstElementClass parent;
};
// Incremented in instance init and decremented in finalize, so it equals the number of live
// instances.
std::atomic<int> g_liveCountedSinks{0};
GstStaticPadTemplate g_countedSinkPad =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

void CountedSinkFinalize(GObject* object) {
    --g_liveCountedSinks;
    // Chains to the parent class's finalize after counting so the element's own resources are
    // still released.
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void CountedSinkClassInit(gpointer klass, gpointer) {
    G_OBJECT_CLASS(klass)->finalize = CountedSinkFinalize;
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "Counted sink", "Sink/Audio",
                                          "Counts its instances", "Zelvaro tests");
    // One always-present sink pad accepting any caps lets the element be linked as the audio
    // output.
    gst_element_class_add_static_pad_template(GST_ELEMENT_CLASS(klass), &g_countedSinkPad);
}

void CountedSinkInit(GTypeInstance* instance, gpointer) {
    ++g_liveCountedSinks;
    gst_element_add_pad(GST_ELEMENT(instance),
                        gst_pad_new_from_static_template(&g_countedSinkPad, "sink"));
}

// The output element goes with the player.
TEST_F(PlayerTest, APlayerLeavesNoOutputElementBehind) {
    gst_init(nullptr, nullptr);
    // Static so registration runs once per process; a GType name can be registered only once.
    static const GType type = g_type_register_static_simple(
        GST_TYPE_ELEMENT, "ZelvaroCountedSink", sizeof(CountedSinkClass), CountedSinkClassInit,
        sizeof(CountedSink), CountedSinkInit, GTypeFlags{});
    // Registered without a plugin under the name that PlayerOptions.audioSink names below.
    ASSERT_TRUE(gst_element_register(nullptr, "zelvarocountedsink", GST_RANK_NONE, type));
    {
        PlayerOptions o;
        o.audioSink = "zelvarocountedsink";
        o.report = [this](const std::string& line) { reports.push_back(line); };
        const Player player({Wav("a.wav", 1)}, std::move(o));
        EXPECT_FALSE(player.Silent()) << "the counted sink is the output";
        // Exactly one instance lives while the player does, so the count returning to 0 after the
        // block shows it was finalized with the player.
        EXPECT_EQ(g_liveCountedSinks.load(), 1);
    }
    EXPECT_EQ(g_liveCountedSinks.load(), 0);
}

TEST_F(PlayerTest, SeekBeforeTheSongHasStartedIsDoneOnceItHas) {
    auto p = MakePlayer({Wav("a.wav", 5)});
    p->Play();
    // Before preroll the seek is accepted and its target reported at once; it is applied once the
    // song has started, so playback begins near 2500 ms.
    EXPECT_EQ(p->SeekMs(2500), 0);
    EXPECT_EQ(p->PositionMs(), 2500);
    ASSERT_TRUE(RunUntilPlaying(*p, 2550));
    EXPECT_LT(p->PositionMs(), 2800);
}

TEST_F(PlayerTest, ForwardAndBackJumpFiveSeconds) {
    auto p = MakePlayer({Wav("a.wav", 12)});
    p->Forward5s();
    EXPECT_EQ(p->State(), PlayState::Stopped) << "nothing to move while stopped";
    p->Play();
    ASSERT_TRUE(RunUntilPlaying(*p));
    p->Forward5s();
    // From about 100 ms a forward jump lands near 5100; from about 5150 one back jump gives about
    // 150 and the next clamps at 0.
    EXPECT_NEAR(p->PositionMs(), 5100, 80);
    ASSERT_TRUE(RunUntilPlaying(*p, 5150));
    p->Back5s();
    EXPECT_NEAR(p->PositionMs(), 150, 100);
    p->Back5s();
    EXPECT_EQ(p->PositionMs(), 0);
}

TEST_F(PlayerTest, NextAndPreviousWrapAndKeepAStoppedPlayerStopped) {
    auto p = MakePlayer({Wav("a.wav", 3), Wav("b.wav", 3), Wav("c.wav", 3)});
    ASSERT_EQ(p->Count(), 3u);
    // Previous from index 0 wraps to the last entry, and moving while stopped changes only the
    // index.
    p->Previous();
    EXPECT_EQ(p->CurrentIndex(), 2u);
    EXPECT_EQ(p->State(), PlayState::Stopped);
    p->Next();
    EXPECT_EQ(p->CurrentIndex(), 0u);
    p->Next();
    EXPECT_EQ(p->CurrentIndex(), 1u);

    p->Play();
    ASSERT_TRUE(RunUntilPlaying(*p));
    p->Next();
    EXPECT_EQ(p->CurrentIndex(), 2u);
    EXPECT_EQ(p->State(), PlayState::Playing);
    ASSERT_TRUE(RunUntilPlaying(*p));
    p->Next();
    EXPECT_EQ(p->CurrentIndex(), 0u) << "next on the last entry wraps";
    EXPECT_EQ(p->FileName(0), dir.File("a.wav"));
    p->Pause();
    p->Previous();
    EXPECT_EQ(p->CurrentIndex(), 2u) << "previous on the first entry wraps";
    // Changing entry while paused leaves the player playing the new entry.
    EXPECT_EQ(p->State(), PlayState::Playing);
}

TEST_F(PlayerTest, TheEndOfASongMovesOnAndTheEndOfTheLastStops) {
    auto p = MakePlayer({Wav("a.wav", 0.6), Wav("b.wav", 0.6)});
    p->Play();
    // 0.6 s songs let each end of stream arrive well inside the default 5 s timeout.
    ASSERT_TRUE(RunUntil(*p, [&] { return p->CurrentIndex() == 1; }));
    EXPECT_EQ(p->State(), PlayState::Playing);
    ASSERT_TRUE(RunUntil(*p, [&] { return p->State() == PlayState::Stopped; }));
    EXPECT_EQ(p->CurrentIndex(), 1u);
    EXPECT_EQ(p->PositionMs(), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(PlayerTest, UndecodableEntriesAreReportedOnceAndSkipped) {
    const auto junk = dir.File("junk.mp3");
    std::ofstream(junk) << std::string(4000, 'z');
    const auto last = dir.File("last.ogg");
    std::ofstream(last) << "OggS but nothing else";
    // The junk file is dropped before good.wav plays, while the Ogg stub is dropped only when
    // reached, so each failure gives one report and lowers Count by one.
    auto p = MakePlayer({junk, Wav("good.wav", 3), last});
    p->Play();
    ASSERT_TRUE(RunUntilPlaying(*p));
    ASSERT_EQ(reports.size(), 1u);
    // rfind starting at position 0 returns 0 only when the report begins with the given prefix.
    EXPECT_EQ(reports[0].rfind("cannot play " + junk + ": ", 0), 0u) << reports[0];
    EXPECT_EQ(p->Count(), 2u);
    EXPECT_EQ(p->CurrentIndex(), 0u);
    EXPECT_EQ(p->FileName(0), dir.File("good.wav"));

    p->Next();  // the broken last entry: reported, dropped, and the list has ended
    ASSERT_TRUE(RunUntil(*p, [&] { return p->State() == PlayState::Stopped; }));
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(p->Count(), 1u);
    EXPECT_EQ(p->CurrentIndex(), 0u);
}

TEST_F(PlayerTest, EntriesThatCannotOpenAreDroppedOneAtATimeThroughTheBus) {
    // A playlist whose drive went away: a long run of files that cannot even open.
    std::vector<std::string> paths(1000, dir.File("gone.wav"));
    paths.push_back(Wav("good.wav", 2));
    auto p = MakePlayer(paths);
    // Dropping them by recursion needed a frame or two per entry: run the start on a
    // small stack, where that cannot fit.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t starter{};
    ASSERT_EQ(pthread_create(
                  &starter, &attr,
                  [](void* player) -> void* {
                      static_cast<Player*>(player)->Play();
                      return nullptr;
                  },
                  p.get()),
              0);
    // Play returns on the small stack; the remaining drops happen later in ProcessEvents on the
    // test thread, hence the 30 s timeout for a thousand entries.
    pthread_join(starter, nullptr);
    pthread_attr_destroy(&attr);
    ASSERT_TRUE(RunUntil(
        *p, [&] { return p->PositionMs() >= 100; }, 30000));
    EXPECT_EQ(p->Count(), 1u);
    EXPECT_EQ(reports.size(), 1000u);

    // Nothing left to play: the owner hears of every drop on the event descriptor, so it
    // can say so.
    reports.clear();
    auto none = MakePlayer({dir.File("gone.wav"), dir.File("gone too.wav")});
    none->Play();
    pollfd ready{none->EventFd(), POLLIN, 0};
    // The event descriptor becomes readable within 2 s, before any ProcessEvents call on this
    // player.
    EXPECT_EQ(::poll(&ready, 1, 2000), 1);
    ASSERT_TRUE(RunUntil(*none, [&] { return none->Count() == 0; }));
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(PlayerTest, AnEmptyPlaylistAnswersZerosAndIgnoresCommands) {
    auto p = MakePlayer({});
    // Member function pointers call each command on the empty player in turn; none of them may
    // change its state.
    for (auto command : {&Player::Play, &Player::Pause, &Player::Next, &Player::Previous,
                         &Player::Forward5s, &Player::Stop}) {
        (p.get()->*command)();
    }
    EXPECT_EQ(p->State(), PlayState::Stopped);
    EXPECT_EQ(p->Count(), 0u);
    EXPECT_EQ(p->LengthSec(), 0);
    EXPECT_FALSE(p->Title(0));
    // Indices outside the list, including -1, give no value rather than a string.
    EXPECT_FALSE(p->FileName(-1));
}

TEST_F(PlayerTest, VolumeStepsAndClamps) {
    auto p = MakePlayer({Wav("a.wav", 1)}, 93);
    EXPECT_EQ(p->VolumePercent(), 93);
    p->VolumeUp();
    // Steps are 5 percent: 93 goes to 98, then clamps at 100; twenty-five steps down reach 0 and
    // stay there.
    EXPECT_EQ(p->VolumePercent(), 98);
    p->VolumeUp();
    EXPECT_EQ(p->VolumePercent(), 100);
    for (int i = 0; i < 25; ++i) {
        p->VolumeDown();
    }
    EXPECT_EQ(p->VolumePercent(), 0);
}

TEST_F(PlayerTest, SpectrumIsEmptyUnlessPlayingAndQuietForSilence) {
    auto p = MakePlayer({Wav("tone.wav", 2, zelvaro::testing::Sine(1000)),
                         Wav("silence.wav", 2, [](double, int) { return 0.0; })});
    std::array<std::uint8_t, 576> row{};
    auto max = [&] { return *std::max_element(row.begin(), row.end()); };
    row.fill(1);
    // The row is prefilled with 1s, so an all-zero result shows FillSpectrum clears it while
    // stopped.
    p->FillSpectrum(row);
    EXPECT_EQ(max(), 0) << "stopped";
    p->Play();
    ASSERT_TRUE(RunUntilPlaying(*p, 300));
    p->FillSpectrum(row);
    // The 1 kHz sine peaks at index 25.
    EXPECT_EQ(std::max_element(row.begin(), row.end()) - row.begin(), 25);  // 1 kHz
    p->Pause();
    Run(*p, 50);
    p->FillSpectrum(row);
    EXPECT_EQ(max(), 0) << "paused: nothing is heard";
    p->Play();
    // Play first resumes the paused player so that Next starts the silent entry playing.
    p->Next();
    ASSERT_TRUE(RunUntilPlaying(*p, 300));
    p->FillSpectrum(row);
    EXPECT_EQ(max(), 0) << "silence";
}

TEST_F(PlayerTest, EveryFormatPlays) {
    const auto wav = Wav("src.wav", 2.4);
    struct Format {
        const char* name;
        std::string encoder;
    } formats[] = {
        {"f.flac", "flacenc"},
        {"f.ogg", "vorbisenc ! oggmux"},
        {"f.opus", "opusenc ! oggmux"},
        {"f.mp3", ""},
    };
    std::vector<std::string> paths{wav};
    for (const auto& f : formats) {
        const auto out = dir.File(f.name);
        // MP3 goes through its own helper; the other formats go through the given encoder pipeline
        // fragment.
        const bool ok = f.encoder.empty() ? zelvaro::testing::EncodeMp3(wav, out)
                                          : zelvaro::testing::EncodeWav(wav, f.encoder, out);
        ASSERT_TRUE(ok) << f.name;
        paths.push_back(out);
    }
    auto p = MakePlayer(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i == 0) {
            p->Play();
        } else {
            p->Next();
        }
        EXPECT_TRUE(RunUntilPlaying(*p, 300)) << paths[i];
        // Each encoding of the 2.4 s source reports a length of 2, in whole seconds.
        EXPECT_EQ(p->LengthSec(), 2) << paths[i];
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

}  // namespace
}  // namespace zelvaro::host
