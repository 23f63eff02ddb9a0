// The players' model without a bus: a hand-driven clock and a list of the requests it
// sends stand in for the adapter.
#include "host/core/follow/followed_players.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvaro::host {
namespace {

using mpris::Request;
using Kind = mpris::Request::Kind;

// The beta name carries an instance suffix, which the name "beta" must still match.
const std::string kAlpha = "org.mpris.MediaPlayer2.alpha";
const std::string kBeta = "org.mpris.MediaPlayer2.beta.instance7";

// An update carrying only a playback status, so nothing else about the player changes.
mpris::Update Status(const char* status) {
    mpris::Update u;
    u.playbackStatus = status;
    return u;
}

// The artist is always "Band", so titles read "Band - <title>"; by default the track is 200 s long
// with id /track/1.
mpris::Update Track(const char* title, std::int64_t lengthUs = 200'000'000,
                    const char* trackId = "/track/1") {
    mpris::Update u;
    u.metadata = mpris::Metadata{trackId, {"Band"}, title, "", lengthUs};
    return u;
}

class FollowedPlayersTest : public ::testing::Test {
protected:
    // An empty name follows any player; requests are collected in sent instead of going to a bus,
    // and the clock is the fixture's now, in milliseconds.
    FollowedPlayers Make(std::string name = "") {
        return FollowedPlayers(
            std::move(name), [this](const Request& r) { sent.push_back(r); },
            [this] { return now; });
    }

    // A player that appeared with a track, playing at positionUs.
    void Playing(FollowedPlayers& p, const std::string& bus, const char* title,
                 std::int64_t positionUs = 0) {
        // Appeared comes before Updated; volume 0.5 is the base for the volume steps tested below.
        p.Appeared(bus);
        auto u = Track(title);
        u.playbackStatus = "Playing";
        u.positionUs = positionUs;
        u.canSeek = true;
        u.volume = 0.5;
        p.Updated(bus, u);
    }

    // Only ReadPosition requests are counted; commands sent in between don't change the count.
    [[nodiscard]] int Reads() const {
        int n = 0;
        for (const auto& r : sent) {
            n += r.kind == Kind::ReadPosition ? 1 : 0;
        }
        return n;
    }

    std::int64_t now = 1'000'000;
    std::vector<Request> sent;
};

// With no player the model answers stopped, with count, position and length 0, and a seek of -1;
// commands are dropped without sending anything.
TEST_F(FollowedPlayersTest, NoPlayerAnswersAsAStoppedEmptyPlayer) {
    auto p = Make();
    EXPECT_EQ(p.State(), PlayState::Stopped);
    EXPECT_EQ(p.Count(), 0u);
    EXPECT_EQ(p.PositionMs(), 0);
    EXPECT_EQ(p.LengthSec(), 0);
    EXPECT_EQ(p.Title(0), std::nullopt);
    EXPECT_EQ(p.FileName(0), std::nullopt);
    EXPECT_EQ(p.SeekMs(1000), -1);
    p.Play();
    p.VolumeUp();
    p.Forward5s();
    EXPECT_TRUE(sent.empty());
}

// A name matches the bus name after "org.mpris.MediaPlayer2.", either whole or followed by a dot
// and a suffix; no name matches any such bus name with a nonempty ending.
TEST_F(FollowedPlayersTest, NameMatchesTheBusNameOrItsBeginning) {
    auto named = Make("beta");
    EXPECT_TRUE(named.Wanted(kBeta));
    EXPECT_TRUE(named.Wanted("org.mpris.MediaPlayer2.beta"));
    EXPECT_FALSE(named.Wanted(kAlpha));
    EXPECT_FALSE(named.Wanted("org.example.beta"));
    EXPECT_TRUE(Make("org.mpris.MediaPlayer2.beta").Wanted(kBeta)) << "the full name works too";
    auto any = Make();
    EXPECT_TRUE(any.Wanted(kAlpha));
    EXPECT_FALSE(any.Wanted("org.mpris.MediaPlayer2."));
    EXPECT_FALSE(any.Wanted("org.freedesktop.Notifications"));
    // A player that is not wanted is never followed.
    named.Appeared(kAlpha);
    named.Updated(kAlpha, Status("Playing"));
    EXPECT_EQ(named.Followed(), std::nullopt);
}

TEST_F(FollowedPlayersTest, PositionInterpolatesBetweenReadsAtMostOneReadASecond) {
    auto p = Make();
    Playing(p, kAlpha, "Song", 30'000'000);
    sent.clear();
    // Polls every 100 ms for three seconds: the clock answers, the bus is asked once a
    // second.
    for (int i = 0; i < 30; ++i) {
        // Starting at 30 s with the clock stepping 100 ms, the answers run 30000, 30100, up to
        // 32900, with no new read while one is still under way.
        EXPECT_EQ(p.PositionMs(), 30'000 + i * 100);
        now += 100;
    }
    EXPECT_EQ(Reads(), 1) << "a read stays under way until answered";
    // The read was taken 10 ms before now, so the answer is 32950 plus 10 = 32960.
    p.PositionRead(kAlpha, 32'950'000, now - 10);  // the player was slightly behind
    EXPECT_EQ(p.PositionMs(), 32'960);
    // 989 ms more makes 999 ms since the read was taken, so no read yet; the next millisecond
    // reaches 1000 and sends one.
    now += 989;  // a second after the player read it
    (void)p.PositionMs();
    EXPECT_EQ(Reads(), 1);
    now += 1;
    (void)p.PositionMs();
    EXPECT_EQ(Reads(), 2);

    // Twice the rate, twice the speed.
    mpris::Update rate;
    // An update with only a rate; at 2.0, 500 ms of clock adds 1000 ms of position.
    rate.rate = 2.0;
    const int before = p.PositionMs();
    p.Updated(kAlpha, rate);
    now += 500;
    EXPECT_EQ(p.PositionMs(), before + 1000);
}

TEST_F(FollowedPlayersTest, PausedStandsStillSeekedJumpsStoppedIsZero) {
    auto p = Make();
    Playing(p, kAlpha, "Song", 10'000'000);
    // After 2 s of play from 10 s, the pause holds the position at 12000.
    now += 2000;
    p.Updated(kAlpha, Status("Paused"));
    EXPECT_EQ(p.State(), PlayState::Paused);
    EXPECT_EQ(p.PositionMs(), 12'000);
    now += 5000;
    EXPECT_EQ(p.PositionMs(), 12'000);
    EXPECT_EQ(sent.back().kind, Kind::ReadPosition) << "a status change reads the position";

    p.Seeked(kAlpha, 90'000'000);
    EXPECT_EQ(p.PositionMs(), 90'000);
    p.Updated(kAlpha, Status("Playing"));
    now += 250;
    EXPECT_EQ(p.PositionMs(), 90'250);
    // It never runs past the end of the track.
    now += 500'000;
    EXPECT_EQ(p.PositionMs(), 200'000);

    p.Updated(kAlpha, Status("Stopped"));
    // Stopped answers 0 and refuses seeks.
    EXPECT_EQ(p.PositionMs(), 0);
    EXPECT_EQ(p.SeekMs(1000), -1);
}

TEST_F(FollowedPlayersTest, ANewTrackStartsAtZeroAndIsRead) {
    auto p = Make();
    Playing(p, kAlpha, "Song", 150'000'000);
    sent.clear();
    // A new track id resets the position to 0 and sends exactly one read.
    p.Updated(kAlpha, Track("Next Song", 180'000'000, "/track/2"));
    EXPECT_EQ(p.PositionMs(), 0);
    EXPECT_EQ(p.Title(0), "Band - Next Song");
    EXPECT_EQ(p.LengthSec(), 180);
    EXPECT_EQ(Reads(), 1);
}

TEST_F(FollowedPlayersTest, AnEndlessTrackAtTheFarEndStaysInRange) {
    // The lengths are the largest value, just below it, and -1; a position of INT64_MAX us must
    // answer INT32_MAX ms in every case.
    for (const std::int64_t lengthUs : {INT64_MAX, INT64_MAX - 100, std::int64_t{-1}}) {
        auto p = Make();
        p.Appeared(kAlpha);
        auto u = Track("Stream", lengthUs);
        u.playbackStatus = "Paused";
        u.positionUs = INT64_MAX;
        u.canSeek = true;
        p.Updated(kAlpha, u);
        EXPECT_EQ(p.PositionMs(), INT32_MAX) << lengthUs;
        sent.clear();
        p.Back5s();
        ASSERT_FALSE(sent.empty()) << lengthUs;
        // The offset still goes out as -5 s, and (INT64_MAX - 5000000) / 1000 is still above
        // INT32_MAX, so the answer stays at the cap.
        EXPECT_EQ(sent.front().us, -5'000'000) << lengthUs;
        EXPECT_EQ(p.PositionMs(), INT32_MAX) << lengthUs;
    }
}

TEST_F(FollowedPlayersTest, CommandsBecomeCalls) {
    auto p = Make();
    Playing(p, kAlpha, "Song", 30'000'000);
    const struct {
        // The rows use pointers to member functions; us and volume are 0 where a call carries
        // neither.
        void (FollowedPlayers::*command)();
        Kind kind;
        std::int64_t us;
        double volume;
    } rows[] = {
        {&FollowedPlayers::Previous, Kind::Previous, 0, 0.0},
        {&FollowedPlayers::Play, Kind::Play, 0, 0.0},
        {&FollowedPlayers::Pause, Kind::Pause, 0, 0.0},
        {&FollowedPlayers::Stop, Kind::Stop, 0, 0.0},
        {&FollowedPlayers::Next, Kind::Next, 0, 0.0},
        {&FollowedPlayers::VolumeUp, Kind::SetVolume, 0, 0.55},
        {&FollowedPlayers::VolumeUp, Kind::SetVolume, 0, 0.6},
        {&FollowedPlayers::VolumeDown, Kind::SetVolume, 0, 0.55},
        {&FollowedPlayers::Forward5s, Kind::Seek, 5'000'000, 0.0},
        {&FollowedPlayers::Back5s, Kind::Seek, -5'000'000, 0.0},
    };
    for (const auto& row : rows) {
        // The list is cleared for each row, and only the first request is checked.
        sent.clear();
        (p.*row.command)();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front().kind, row.kind);
        EXPECT_EQ(sent.front().busName, kAlpha);
        EXPECT_EQ(sent.front().us, row.us);
        EXPECT_NEAR(sent.front().volume, row.volume, 1e-9);
    }
}

TEST_F(FollowedPlayersTest, SeekByTrackIdClampedAndAnsweredAtOnce) {
    auto p = Make();
    Playing(p, kAlpha, "Song", 30'000'000);
    const struct {
        std::int64_t ms;
        std::int64_t us;
    } rows[] = {{60'000, 60'000'000}, {-5, 0}, {999'999, 200'000'000}};
    for (const auto& row : rows) {
        sent.clear();
        EXPECT_EQ(p.SeekMs(row.ms), 0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].kind, Kind::SetPosition);
        EXPECT_EQ(sent[0].trackId, "/track/1");
        EXPECT_EQ(sent[0].us, row.us);
        EXPECT_EQ(p.PositionMs(), row.us / 1000);
    }
    // Without a usable track id the seek goes by offset.
    p.Updated(kAlpha, Track("Song", 200'000'000, std::string(mpris::kNoTrack).c_str()));
    p.Seeked(kAlpha, 10'000'000);
    sent.clear();
    EXPECT_EQ(p.SeekMs(25'000), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, Kind::Seek);
    EXPECT_EQ(sent[0].us, 15'000'000);
}

TEST_F(FollowedPlayersTest, APlayerThatCannotSeekIsNotAsked) {
    auto p = Make();
    Playing(p, kAlpha, "Song", 30'000'000);
    mpris::Update u;
    u.canSeek = false;
    // An update with only canSeek; after it, seeks and 5 s steps send nothing, and the position
    // stays at 30000 because the clock never moved.
    p.Updated(kAlpha, u);
    sent.clear();
    EXPECT_EQ(p.SeekMs(60'000), -1);
    p.Forward5s();
    p.Back5s();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(p.PositionMs(), 30'000);
}

TEST_F(FollowedPlayersTest, AReadAskedBeforeOurSeekIsNotTaken) {
    auto p = Make();
    Playing(p, kAlpha, "Song", 30'000'000);
    now += 1000;
    (void)p.PositionMs();  // a read goes out
    ASSERT_EQ(sent.back().kind, Kind::ReadPosition);
    // The seek to 100 s is sent while the earlier read is still under way.
    EXPECT_EQ(p.SeekMs(100'000), 0);
    // The answer to the earlier read still tells the old place.
    p.PositionRead(kAlpha, 31'000'000, now);
    // The stale 31 s answer is ignored, and a new read is sent in its place.
    EXPECT_EQ(p.PositionMs(), 100'000);
    EXPECT_EQ(sent.back().kind, Kind::ReadPosition) << "and the next poll reads afresh";
    p.PositionRead(kAlpha, 100'000'000, now);
    // The answer to the new read is taken.
    EXPECT_EQ(p.PositionMs(), 100'000);
}

TEST_F(FollowedPlayersTest, AFailedReadIsRetriedASecondLater) {
    auto p = Make();
    Playing(p, kAlpha, "Song", 30'000'000);
    now += 1000;
    (void)p.PositionMs();
    const int reads = Reads();
    // A failed read sends nothing at once; the clock keeps running from the last known place,
    // 30000 + 1000 + 500 = 31500.
    p.PositionReadFailed(kAlpha);
    now += 500;
    EXPECT_EQ(p.PositionMs(), 31'500) << "the clock runs on";
    EXPECT_EQ(Reads(), reads);
    now += 500;
    (void)p.PositionMs();
    // A second after the failed read, the next poll sends a new read.
    EXPECT_EQ(Reads(), reads + 1);
}

TEST_F(FollowedPlayersTest, ChoiceFollowsThePlayerThatStartsPlaying) {
    auto p = Make();
    p.Appeared(kAlpha);
    p.Updated(kAlpha, Status("Paused"));
    p.Appeared(kBeta);
    p.Updated(kBeta, Status("Stopped"));
    // With none playing, a paused player is chosen over a stopped one.
    EXPECT_EQ(p.Followed(), kAlpha) << "a paused one before a stopped one";

    p.Updated(kBeta, Status("Playing"));
    EXPECT_EQ(p.Followed(), kBeta);
    p.Updated(kAlpha, Status("Playing"));
    EXPECT_EQ(p.Followed(), kAlpha) << "the one that started last";
    p.Updated(kAlpha, Status("Paused"));
    EXPECT_EQ(p.Followed(), kBeta) << "the one still playing";
    p.Updated(kBeta, Status("Stopped"));
    // Both now stopped, the one that played last stays followed.
    EXPECT_EQ(p.Followed(), kBeta) << "the one that played last";

    p.Vanished(kBeta);
    EXPECT_EQ(p.Followed(), kAlpha);
    p.Vanished(kAlpha);
    EXPECT_EQ(p.Followed(), std::nullopt);
    EXPECT_EQ(p.Count(), 0u);
    p.Appeared(kAlpha);
    // When the last player vanishes, nothing is followed and the count is 0; a player that appears
    // again is followed at once.
    EXPECT_EQ(p.Followed(), kAlpha) << "a player coming back is followed again";
}

TEST_F(FollowedPlayersTest, SwitchingPlayersReadsTheNewOnesPosition) {
    auto p = Make();
    Playing(p, kAlpha, "Alpha", 10'000'000);
    Playing(p, kBeta, "Beta", 50'000'000);
    EXPECT_EQ(p.Followed(), kBeta);
    EXPECT_EQ(p.Title(0), "Band - Beta");
    EXPECT_EQ(p.PositionMs(), 50'000);
    sent.clear();
    // Beta's pause hands the follow to alpha, which is still playing, and a read of alpha's
    // position goes out.
    p.Updated(kBeta, Status("Paused"));
    EXPECT_EQ(p.Followed(), kAlpha);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().kind, Kind::ReadPosition);
    EXPECT_EQ(sent.back().busName, kAlpha);
}

}  // namespace
}  // namespace zelvaro::host
