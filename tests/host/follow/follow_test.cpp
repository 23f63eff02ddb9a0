// The follow mode as the display plug-in sees it: the built player runs with --follow
// on a session bus of the test's own, next to fake media players, and this test asks
// its player window through the same player access functions the plug-in uses. The
// fakes log every call they get, so commands are checked where they arrive.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "shared/msg/message_layer.h"
#include "shared/player/player_access.h"
#include "tests/host/support/host_process.h"
#include "tests/host/support/private_bus.h"
#include "tests/host/support/test_audio.h"
#include "tests/host/support/wait.h"

namespace zelvaro::host {
namespace {

namespace query = zelvaro::player_query;
namespace command = zelvaro::player_command;
using Clock = std::chrono::steady_clock;
using zelvaro::testing::HostProcess;

using zelvaro::testing::Sleep;
using zelvaro::testing::WaitFor;

std::int32_t Query(std::int64_t code, std::int64_t wParam = 0) {
    return SendPlayerQuery(FindPlayerWindow(), code, wParam);
}

std::int32_t Position() {
    return PlayerPositionMs(FindPlayerWindow());
}

std::string Title() {
    return PlayerEntryTitle(FindPlayerWindow());
}

// The raw string answer of 211 / 212 for entry 0 (no extension cut).
std::string RawString(std::int64_t code) {
    // Only the reply's data is returned; the answered flag that the hanging-player test checks is
    // dropped here.
    return msg::SendMessage(FindPlayerWindow(), msg::WM_USER, 0, code).data;
}

// Each test gets its own temporary directory and private bus, with the host's runtime directory
// and registry pointed into that directory, so tests share no state through them.
class FollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
        std::filesystem::create_directories(dir.Path() / "runtime");
        // owner_all leaves the runtime directory readable, writable and searchable by its owner
        // only (0700).
        std::filesystem::permissions(dir.Path() / "runtime", std::filesystem::perms::owner_all);
        runtimeEnv = "ZELVARO_RUNTIME_DIR=" + dir.File("runtime");
        registryEnv = "ZELVARO_REGISTRY=" + dir.File("registry.ini");
        // The test process gets the same two variables it hands the host, so anything this process
        // resolves from them names the same runtime directory and registry file as the host's.
        setenv("ZELVARO_RUNTIME_DIR", dir.File("runtime").c_str(), 1);
        setenv("ZELVARO_REGISTRY", dir.File("registry.ini").c_str(), 1);
        // Qt's connectToBus hands back an existing connection when the name is already in use, so
        // each fixture takes a new name; otherwise a later test would reuse a connection to an
        // earlier test's bus, which is gone.
        static int connections = 0;
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.Address()),
                                          QStringLiteral("follow-test-%1").arg(++connections)));
        // Without this connection no Control or Calls request can reach a fake.
        ASSERT_TRUE(connection->isConnected());
    }

    std::unique_ptr<HostProcess> StartFake(const std::string& name,
                                           std::vector<std::string> args = {}) {
        // The name always goes first, and the wait below is for the control service whose name
        // ends in it.
        args.insert(args.begin(), {"--name", name});
        auto fake = std::make_unique<HostProcess>(ZELVARO_FAKE_MPRIS, args,
                                                  std::vector<std::string>{bus.Env()},
                                                  dir.File("fake-" + name + ".txt"));
        const auto control =
            QStringLiteral("org.zelvaro.FakeControl.") + QString::fromStdString(name);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void; the fake is returned even if it never came up, and the test fails later.
        EXPECT_TRUE(WaitFor([&] {
            return connection->interface()->isServiceRegistered(control).value();
        })) << "the fake player "
            << name << " did not come up";
        return fake;
    }

    std::unique_ptr<HostProcess> StartHost(std::vector<std::string> args,
                                           const std::string& busEnv = "") {
        // --no-vis is always the host's first argument; an empty busEnv means the private bus.
        args.insert(args.begin(), "--no-vis");
        auto host = std::make_unique<HostProcess>(
            ZELVARO_HOST_EXE, args,
            std::vector<std::string>{runtimeEnv, registryEnv, busEnv.empty() ? bus.Env() : busEnv},
            dir.File("host.txt"));
        // This waits for any player window to exist; it is not tied to the process just started.
        EXPECT_TRUE(WaitFor([] { return FindPlayerWindow() != msg::kNoWindow; }));
        return host;
    }

    // Blocks for at most 5000 ms; any reply other than a normal one fails the test, not fatally,
    // with the method name attached, and the reply's arguments are returned either way.
    QVariantList Control(const std::string& name, const char* method, QVariantList args = {}) {
        auto m = QDBusMessage::createMethodCall(
            QStringLiteral("org.zelvaro.FakeControl.") + QString::fromStdString(name),
            QStringLiteral("/control"), QStringLiteral("org.zelvaro.FakeControl"),
            QString::fromLatin1(method));
        m.setArguments(args);
        const auto reply = connection->call(m, QDBus::Block, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method;
        return reply.arguments();
    }

    QStringList Calls(const std::string& name) {
        // value(0) gives an empty variant when the reply has no arguments, which converts to an
        // empty list.
        return Control(name, "Calls").value(0).toStringList();
    }

    // Sends a command and gives the call that arrived at the fake for it.
    QString CallFor(const std::string& name, std::int64_t id) {
        // The log is counted before the command goes out, so only a call logged after it counts;
        // the last one logged is taken, and an empty string is returned if nothing arrives within
        // 3000 ms.
        const auto before = Calls(name).size();
        SendPlayerCommand(id);
        QString arrived;
        WaitFor(
            [&] {
                const auto calls = Calls(name);
                arrived = calls.size() > before ? calls.back() : QString();
                return calls.size() > before;
            },
            3000);
        return arrived;
    }

    // A clean end means exit code 0; the host's error output is shown on failure.
    static void EndHost(std::unique_ptr<HostProcess>& host) {
        host->Stop();
        const auto run = host->Wait();
        EXPECT_EQ(run.exitCode, 0) << run.errors;
    }

    // Destruction runs in reverse order, so the connection is dropped before the bus, and the bus
    // before the directory.
    zelvaro::testing::TempDir dir;
    zelvaro::testing::PrivateBus bus;
    std::unique_ptr<QDBusConnection> connection;
    std::string runtimeEnv, registryEnv;
};

// Two artists are joined as "First Artist, Second Artist - The Song"; the percent-encoded URL
// decodes to "/music/Band Name/naïve #1.flac"; 200500000 us reads as 200 s; play starts at 30 s;
// volume 0.5 is the base for the 0.05 volume steps.
const std::vector<std::string> kSong = {
    "--artist",      "First Artist",
    "--artist",      "Second Artist",
    "--title",       "The Song",
    "--url",         "file:///music/Band%20Name/na%C3%AFve%20%231.flac",
    "--length-us",   "200500000",
    "--position-us", "30000000",
    "--trackid",     "/org/zelvaro/track/1",
    "--volume",      "0.5"};

TEST_F(FollowTest, AnswersFromTheFollowedPlayer) {
    auto fake = StartFake("alpha", kSong);
    auto host = StartHost({"--follow", "alpha"});
    // The playing state values these tests use are 1 for playing, 3 for paused and 0 for stopped.
    ASSERT_TRUE(WaitFor([] { return Query(query::kPlayingState) == 1; }));
    EXPECT_EQ(Query(query::kPlaylistLength), 1);
    EXPECT_EQ(Query(query::kPlaylistIndex), 0);
    EXPECT_EQ(Title(), "First Artist, Second Artist - The Song");
    EXPECT_EQ(PlayerEntryFileName(FindPlayerWindow()), "/music/Band Name/naïve #1.flac");
    // 200.5 s answers 200; the fraction is dropped.
    EXPECT_EQ(PlayerLengthSec(FindPlayerWindow()), 200);

    // The position runs on while playing...
    const auto t0 = Clock::now();
    const int p0 = Position();
    // The fake started at 30 s and has been playing since, so the position can only be later.
    EXPECT_GE(p0, 30000);
    Sleep(1500);
    const int p1 = Position();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    // The gap between two reads must match the wall time around them, give or take 100 ms.
    EXPECT_NEAR(p1 - p0, elapsed, 100);

    // ...stands still while paused...
    Control("alpha", "SetStatus", {QStringLiteral("Paused")});
    ASSERT_TRUE(WaitFor([] { return Query(query::kPlayingState) == 3; }));
    Sleep(200);  // the read that a change of status makes has come back
    const int frozen = Position();
    Sleep(1200);
    // Over 1.2 s of pause the position must not move at all.
    EXPECT_EQ(Position(), frozen);

    // ...and jumps when the player says it seeked.
    Control("alpha", "Jump", {qlonglong{90'000'000}});
    // Jump takes microseconds: 90 s here, which must show within 50 ms while the player is still
    // paused.
    EXPECT_TRUE(WaitFor([] { return std::abs(Position() - 90000) < 50; }, 2000)) << Position();
    Control("alpha", "SetStatus", {QStringLiteral("Playing")});
    ASSERT_TRUE(WaitFor([] { return Query(query::kPlayingState) == 1; }));
    const int resumed = Position();
    EXPECT_GE(resumed, 90000);
    // Just after resuming, the position starts from the jump, within 200 ms.
    EXPECT_LT(resumed, 90200);
    Sleep(300);
    // 300 ms of play must add 300 ms, give or take 80.
    EXPECT_NEAR(Position() - resumed, 300, 80);

    // A stopped player is at 0 and cannot seek.
    Control("alpha", "SetStatus", {QStringLiteral("Stopped")});
    ASSERT_TRUE(WaitFor([] { return Query(query::kPlayingState) == 0; }));
    EXPECT_EQ(Position(), 0);
    // A stopped player answers -1 to a seek.
    EXPECT_EQ(Query(query::kSeek, 1000), -1);
    EndHost(host);
}

TEST_F(FollowTest, EveryCommandArrivesWithItsArguments) {
    auto fake = StartFake("alpha", kSong);
    auto host = StartHost({"--follow", "alpha"});
    ASSERT_TRUE(WaitFor([] { return Query(query::kPlayingState) == 1; }));
    ASSERT_TRUE(WaitFor([] { return Title() == "First Artist, Second Artist - The Song"; }));

    // Each volume step is 0.05 from the level the previous one left, 0.5, 0.55, 0.6, 0.55; Pause
    // is sent twice and arrives as Pause both times; the 5 s seeks arrive as relative offsets in
    // microseconds.
    const struct {
        std::int64_t id;
        const char* arrives;
    } rows[] = {
        {command::kVolumeUp, "Set Volume 0.55"},
        {command::kVolumeUp, "Set Volume 0.6"},
        {command::kVolumeDown, "Set Volume 0.55"},
        {command::kForward5s, "Seek 5000000"},
        {command::kBack5s, "Seek -5000000"},
        {command::kPause, "Pause"},
        {command::kPause, "Pause"},
        {command::kPlay, "Play"},
        {command::kNext, "Next"},
        {command::kPrevious, "Previous"},
        {command::kStop, "Stop"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CallFor("alpha", row.id).toStdString(), row.arrives) << "command " << row.id;
    }

    // Seeking to a position names the track.
    Control("alpha", "SetStatus", {QStringLiteral("Playing")});
    ASSERT_TRUE(WaitFor([] { return Query(query::kPlayingState) == 1; }));
    // A seek to 60000 ms answers 0 and arrives as SetPosition with the track id and the target in
    // microseconds.
    EXPECT_EQ(Query(query::kSeek, 60000), 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            // The emptiness check comes first, because calling back() on an empty QStringList is
            // undefined.
            return !Calls("alpha").isEmpty() &&
                   Calls("alpha").back() ==
                       QLatin1String("SetPosition /org/zelvaro/track/1 60000000");
        },
        3000))
        << Calls("alpha").join(QLatin1Char('|')).toStdString();
    EXPECT_GE(Position(), 60000);
    EXPECT_LT(Position(), 60500);
    // Beyond the end it is clamped to the length.
    EXPECT_EQ(Query(query::kSeek, 999'000), 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            return Calls("alpha").back() ==
                   QLatin1String("SetPosition /org/zelvaro/track/1 200500000");
        },
        3000));
    EndHost(host);
}

TEST_F(FollowTest, APlayerThatCannotSeekIsNotAsked) {
    auto args = kSong;
    // The flag goes after the song, so the fake reports that it cannot seek.
    args.insert(args.end(), {"--can-seek", "0"});
    auto fake = StartFake("alpha", args);
    auto host = StartHost({"--follow", "alpha"});
    ASSERT_TRUE(WaitFor([] { return Query(query::kPlayingState) == 1; }));
    EXPECT_EQ(Query(query::kSeek, 60000), -1);
    SendPlayerCommand(command::kForward5s);
    SendPlayerCommand(command::kBack5s);
    // Next goes after them on the same way: once it has arrived, a seek would have too.
    EXPECT_EQ(CallFor("alpha", command::kNext), QLatin1String("Next"));
    // The whole log is just Next: neither 5 s command produced a Seek.
    EXPECT_EQ(Calls("alpha"), QStringList{QStringLiteral("Next")});
    EndHost(host);
}

TEST_F(FollowTest, TitlesAndFileNamesFromTheMetadata) {
    // Each row checks the raw 212 and 211 answers: an https URL gives no file name; without a
    // title the title is the decoded last part of the URL, with the query dropped and the artist
    // left out.
    const struct {
        std::vector<std::string> metadata;
        const char* title;  // the raw answer of 212
        const char* file;   // the raw answer of 211
    } rows[] = {
        {{"--title", "Only Title", "--url", "https://example.com/music/a%20b.mp3"},
         "Only Title",
         ""},
        {{"--url", "file:///music/My%20Song.flac"}, "My Song.flac", "/music/My Song.flac"},
        {{"--artist", "Band", "--url", "https://example.com/x/Track%2001.ogg?id=7"},
         "Track 01.ogg",
         ""},
    };
    // Each row starts a new fake under the same name and a new host; the fake is quit and awaited
    // before the next row, so the name is free again.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        auto fake = StartFake("alpha", row.metadata);
        auto host = StartHost({"--follow", "alpha"});
        // The host reads the metadata after it starts, so the title is awaited rather than read
        // once.
        EXPECT_TRUE(WaitFor([&] { return RawString(query::kEntryTitle) == row.title; }))
            << RawString(query::kEntryTitle);
        EXPECT_EQ(RawString(query::kEntryFileName), row.file);
        EndHost(host);
        Control("alpha", "Quit");
        fake->Wait();
    }
}

TEST_F(FollowTest, ChoosesThePlayerByName) {
    auto alpha = StartFake("alpha", {"--title", "Alpha Song"});
    // The bus name carries a suffix, yet --follow beta still picks it, and its Paused status
    // answers 3.
    auto beta = StartFake("beta.instance7", {"--title", "Beta Song", "--status", "Paused"});
    auto host = StartHost({"--follow", "beta"});
    EXPECT_TRUE(WaitFor([] { return Title() == "Beta Song"; })) << Title();
    EXPECT_EQ(Query(query::kPlayingState), 3);
    // Another player starting to play does not take over a named follow.
    Control("alpha", "SetStatus", {QStringLiteral("Paused")});
    Control("alpha", "SetStatus", {QStringLiteral("Playing")});
    Sleep(300);
    EXPECT_EQ(Title(), "Beta Song");
    EndHost(host);
}

TEST_F(FollowTest, WithoutANameFollowsThePlayerThatStartsPlaying) {
    auto alpha = StartFake("alpha", {"--title", "Alpha Song"});
    auto beta = StartFake("beta", {"--title", "Beta Song", "--status", "Paused"});
    // With no name the host first takes alpha, the only one playing.
    auto host = StartHost({"--follow"});
    EXPECT_TRUE(WaitFor([] { return Title() == "Alpha Song"; })) << Title();

    Control("beta", "SetStatus", {QStringLiteral("Playing")});
    EXPECT_TRUE(WaitFor([] { return Title() == "Beta Song"; })) << Title();
    // Beta pauses while alpha plays on: the one playing is followed.
    Control("beta", "SetStatus", {QStringLiteral("Paused")});
    EXPECT_TRUE(WaitFor([] { return Title() == "Alpha Song"; })) << Title();
    // Alpha pauses too: it was the last one playing, so it stays followed.
    Control("alpha", "SetStatus", {QStringLiteral("Paused")});
    Sleep(300);
    EXPECT_EQ(Title(), "Alpha Song");
    EndHost(host);
}

TEST_F(FollowTest, APlayerVanishesAndComesBack) {
    auto fake = StartFake("alpha", kSong);
    auto host = StartHost({"--follow", "alpha"});
    ASSERT_TRUE(WaitFor([] { return Query(query::kPlayingState) == 1; }));
    // Once the fake releases, the window answers as if no player were followed.
    Control("alpha", "Release");
    // No player: a stopped, empty one, so the display shows no song.
    EXPECT_TRUE(WaitFor([] { return Query(query::kPlaylistLength) == 0; }));
    EXPECT_EQ(Query(query::kPlayingState), 0);
    // With no player the window answers -1 for position and length.
    EXPECT_EQ(Position(), -1);
    EXPECT_EQ(Title(), "");
    EXPECT_EQ(PlayerLengthSec(FindPlayerWindow()), -1);
    SendPlayerCommand(command::kPlay);  // goes nowhere

    Control("alpha", "Acquire");
    EXPECT_TRUE(WaitFor([] { return Title() == "First Artist, Second Artist - The Song"; }));
    EXPECT_EQ(Query(query::kPlayingState), 1);
    // The fake's position has kept running since 30 s.
    EXPECT_GT(Position(), 30000);
    // The Play sent while nothing was followed must not reach the player when it comes back.
    EXPECT_FALSE(Calls("alpha").contains(QStringLiteral("Play")));
    EndHost(host);
}

TEST_F(FollowTest, APlayerThatNeverAnswersDoesNotHoldUpTheWindow) {
    auto args = kSong;
    args.push_back("--hang-reads");
    auto fake = StartFake("alpha", args);
    auto host = StartHost({"--follow", "alpha"});
    // Its state is only known from its signals.
    Control("alpha", "SetStatus", {QStringLiteral("Paused")});
    Control("alpha", "SetStatus", {QStringLiteral("Playing")});
    // The playing state comes only from the two status changes, since the fake never answers
    // reads.
    ASSERT_TRUE(WaitFor([] { return Query(query::kPlayingState) == 1; }));
    // Polls as the display makes them, across several timed-out reads: every one is
    // answered at once, far within the senders' 5 s limit.
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(4)) {
        const auto t = Clock::now();
        // The raw send is used so the answered flag can be checked; each of about 40 polls must
        // come back within 500 ms.
        const auto reply = msg::SendMessage(FindPlayerWindow(), msg::WM_USER, 0, query::kPosition);
        EXPECT_TRUE(reply.answered);
        EXPECT_LT(Clock::now() - t, std::chrono::milliseconds(500));
        Sleep(100);
    }
    EXPECT_EQ(Query(query::kPlayingState), 1);
    EndHost(host);
}

TEST_F(FollowTest, AFailedFirstReadIsTriedAgain) {
    auto args = kSong;
    args.push_back("--fail-first-read");
    auto fake = StartFake("alpha", args);
    auto host = StartHost({"--follow", "alpha"});
    // Playing all along, and saying nothing more: only a second read can tell.
    EXPECT_TRUE(WaitFor([] { return Title() == "First Artist, Second Artist - The Song"; }, 4000))
        << Title();
    EXPECT_EQ(Query(query::kPlayingState), 1);
    EndHost(host);
}

TEST_F(FollowTest, WithoutASessionBusItSaysSoAndAnswersAsStopped) {
    // The session bus address points at a path in the temporary directory that nothing listens on.
    auto host =
        StartHost({"--follow"}, "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.File("no-bus-here"));
    EXPECT_EQ(Query(query::kPlayingState), 0);
    EXPECT_EQ(Query(query::kPlaylistLength), 0);
    host->Stop();
    const auto run = host->Wait();
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = zelvaro::testing::Lines(run.errors);
    // Exactly one error line is expected, and it must name the missing session bus.
    ASSERT_EQ(lines.size(), 1u) << run.errors;
    EXPECT_TRUE(lines[0].starts_with("zelvaro: no session bus")) << lines[0];
}

}  // namespace
}  // namespace zelvaro::host

int main(int argc, char** argv) {
    // QtDBus needs a Qt application object, so it exists before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
