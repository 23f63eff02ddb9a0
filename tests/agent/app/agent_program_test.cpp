// ZelvaroAgent as a real process: started with a private runtime directory, its own
// agent folder and the tests' web server, and talked to the way the display plug-in
// talks to it (through the plug-in's AgentLink and a display window served from this
// test's event loop).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "agent/core/link/plugin_link.h"
#include "plugin/core/agentlink/agent_link.h"
#include "plugin/core/lookup/lyric_file_index.h"
#include "plugin/core/lookup/lyrics_lookup.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "plugin/core/tags/mp3_tag.h"
#include "shared/agentlink/handshake.h"
#include "shared/filters/filter.h"
#include "shared/msg/message_layer.h"
#include "shared/qt/qt_message_pump.h"
#include "tests/agent/net/event_wait.h"
#include "tests/support/fake_player.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::HttpRequest;
using testing::RunFor;
using testing::RunUntil;

// Progress statuses end in "%" (such as "20%" or "100%") or in "/?". How many arrive depends on
// how the page is delivered, so the expected status lists leave them out.
bool IsProgress(const std::string& s) {
    return s.ends_with("%") || s.ends_with("/?");
}

// Counts windows of the agent's class in the shared message layer. The tests use it to check that
// at most one agent is registered, and that none is left after it closes.
int CountAgentWindows() {
    int n = 0;
    for (const auto& w : msg::EnumWindows()) {
        n += w.className == kAgentWindowClass ? 1 : 0;
    }
    return n;
}

class AgentProgram : public ::testing::Test {
protected:
    // The tests' own process and every agent it starts get the same private runtime directory, so
    // the windows each side creates are visible to the other.
    AgentProgram() {
        ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
        std::filesystem::create_directories(agentDir / "lyrics");
        // The agent runs from a copy inside agentDir, next to the Settings.ini, Filters.ini and
        // lyrics folder written here.
        std::filesystem::copy_file(ZELVARO_AGENT_EXE, agentDir / "ZelvaroAgent");
        // The page search alone; the tests of LRCLIB switch it on.
        testing::WriteBytes(agentDir / "Settings.ini",
                            "[Web]\r\nSearchEngineHost=www.search.test\r\nUseLrclib=0\r\n");
        TFilter filter;
        filter.Url = "www.lyrics-a.test";
        filter.RegExpr = "<div class=\"lyrics\">(.*?)</div>";
        // An empty string from SaveFilterList means the list was written.
        EXPECT_EQ(SaveFilterList({filter}, agentDir / "Filters.ini"), "");

        // The search host answers with a link to the lyrics host, whose page the filter's
        // expression cuts out. Any other host gets a dropped connection, so a request the test
        // does not expect fails at once.
        server.handler = [](const HttpRequest& r) {
            if (r.host == "www.search.test") {
                return testing::Page("<a href=http://www.lyrics-a.test/song.html>");
            }
            if (r.host == "www.lyrics-a.test") {
                return testing::Page(
                    "<div class=\"lyrics\">first line<br>\nline two<br>\n"
                    "line three</div>" +
                    std::string(4000, ' '));
            }
            return testing::DroppedConnection();
        };

        // A reply message goes to OnAgentReply, and every other message goes to OnAgentStatus,
        // which reports a status string through the callback. Statuses are recorded in arrival
        // order, and onStatus runs inside the handler, that is, while the agent's send is still in
        // progress.
        display = msg::CreateWindow("Display", [this](const msg::Message& m) -> msg::MessageReply {
                      if (m.msg == agentlink::kReplyMessage) {
                          return link->OnAgentReply(m.wParam, m.lParam);
                      }
                      return link->OnAgentStatus(m.msg, m.payload, [this](const std::string& s) {
                          statuses.push_back(s);
                          if (onStatus) {
                              onStatus(s);
                          }
                      });
                  }).window;
        // The window's handler uses link only when a message arrives, so creating link after the
        // window is enough.
        link = std::make_unique<AgentLink>(display->Handle());
    }

    ~AgentProgram() override {
        // Agents still running are killed and waited for, so that no agent process outlives its
        // test.
        for (auto& p : agents) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Starts an agent and waits until it has its window (or has ended).
    QProcess& StartAgent() {
        // Each QProcess lives behind a unique_ptr, so the reference returned stays valid when the
        // vector grows.
        auto& p = *agents.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZELVARO_RUNTIME_DIR", QString::fromStdString((dir / "rt").string()));
        // The offscreen platform lets the agent create its Qt windows without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Every HTTP request of the agent, including those to the made-up .test hosts, goes
        // through the test server as a proxy. The no_proxy variables are removed so that no host
        // bypasses it.
        env.insert("http_proxy", QString::fromStdString("http://" + server.Address() + "/"));
        env.remove("no_proxy");
        env.remove("NO_PROXY");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QString::fromStdString((agentDir / "ZelvaroAgent").string()), {});
        EXPECT_TRUE(p.waitForStarted(5000));
        // A second agent that ends at once also ends the wait, so tests can then check its exit.
        EXPECT_TRUE(RunUntil([&] {
            return p.state() == QProcess::NotRunning ||
                   msg::ProcessOwnsWindow(static_cast<pid_t>(p.processId()));
        }));
        return p;
    }

    bool WaitForExit(QProcess& p, int limitMs = 5000) {
        // RunUntil keeps processing events while it waits, so the display window still receives
        // the agent's statuses.
        return RunUntil([&] { return p.state() == QProcess::NotRunning; }, limitMs);
    }

    void Discover() {
        // The broadcast makes both sides known to each other. Exactly one agent window is
        // expected, even when several agents have been started.
        link->BroadcastAgentDiscovery();
        ASSERT_EQ(link->AgentWindows.size(), 1u);
    }

    bool WaitForStatus(const std::string& s, int limitMs = 10'000) {
        // Every status received so far is searched, not only the latest one.
        return RunUntil(
            [&] { return std::find(statuses.begin(), statuses.end(), s) != statuses.end(); },
            limitMs);
    }

    std::vector<std::string> StatusesWithoutProgress() const {
        std::vector<std::string> out;
        std::copy_if(statuses.begin(), statuses.end(), std::back_inserter(out),
                     [](const std::string& s) { return !IsProgress(s); });
        return out;
    }

    // LRCLIB on, at this loopback server, which answers its paths with `answer`.
    void UseLrclib(std::function<testing::HttpResponse(const HttpRequest&)> answer) {
        // LrclibUrl is set to the test server and UseLrclib is left out of the file. The tests
        // call this before StartAgent.
        testing::WriteBytes(agentDir / "Settings.ini",
                            "[Web]\r\nSearchEngineHost=www.search.test\r\nLrclibUrl=http://" +
                                server.Address() + "\r\n");
        // The previous handler is captured by value, so page requests still get the old answers
        // while /api/ paths get `answer`.
        server.handler = [pages = server.handler, answer](const HttpRequest& r) {
            return r.target.starts_with("/api/") ? answer(r) : pages(r);
        };
    }

    std::vector<HttpRequest> LrclibRequests() const {
        std::vector<HttpRequest> out;
        std::copy_if(server.requests.begin(), server.requests.end(), std::back_inserter(out),
                     [](const HttpRequest& r) { return r.target.starts_with("/api/"); });
        return out;
    }

    std::vector<std::string> SearchQueries() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests) {
            if (r.host == "www.search.test") {
                out.push_back(r.target);
            }
        }
        return out;
    }

    // dir comes before agentDir because agentDir is built from it.
    testing::TempDir dir;
    std::filesystem::path agentDir = dir / "Zelvaro";
    testing::HttpTestServer server;
    QtMessagePump pump;
    std::unique_ptr<msg::Window> display;
    std::unique_ptr<AgentLink> link;
    std::vector<std::string> statuses;
    // Runs inside the agent's send of each status, as the display's handler does.
    std::function<void(const std::string&)> onStatus;
    std::vector<std::unique_ptr<QProcess>> agents;
};

TEST_F(AgentProgram, RequestFromThePlugInIsSearchedSavedAndReportedThenTheCloseCommandEndsIt) {
    QProcess& agent = StartAgent();
    ASSERT_EQ(agent.state(), QProcess::Running);

    // The first send finds no agent; the broadcast makes both sides known.
    EXPECT_FALSE(link->SendToAgent("Band - Song"));
    Discover();
    EXPECT_TRUE(link->SendToAgent("Band - Song"));
    ASSERT_TRUE(WaitForStatus("Done"));

    EXPECT_THAT(StatusesWithoutProgress(),
                ElementsAre("Searching..", "http://www.lyrics-a.test/song.html", "Done"));
    // Progress of the lyric page comes between its address and "Done".
    const auto page =
        std::find(statuses.begin(), statuses.end(), "http://www.lyrics-a.test/song.html");
    ASSERT_NE(page, statuses.end());
    EXPECT_TRUE(
        std::any_of(page, statuses.end(), [](const std::string& s) { return s == "100%"; }));
    // The saved file uses CRLF lines, followed by a blank line, a dashed separator and the host
    // the lyrics came from.
    EXPECT_EQ(testing::ReadBytes(agentDir / "lyrics" / "Band - Song.lrc"),
              "first line\r\nline two\r\nline three\r\n\r\n-----------\r\n"
              "Downloaded from www.lyrics-a.test\r\n");

    // The close command is handled, and "Zelvaro Agent Closed" arrives within the same
    // exchange, before the send returns.
    statuses.clear();
    EXPECT_TRUE(link->SendToAgent("ZelvaroCommand:Close"));
    EXPECT_THAT(statuses, ElementsAre("Zelvaro Agent Closed"));
    ASSERT_TRUE(WaitForExit(agent));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent.exitCode(), 0);
    // A normal exit with code 0 leaves no agent window behind.
    EXPECT_EQ(CountAgentWindows(), 0);
}

TEST_F(AgentProgram, CloseCommandWithTrailingTextIsASongName) {
    StartAgent();
    Discover();
    // With its trailing blank, the text is not the close command. It is searched as a song and
    // saved under that exact name, and the agent keeps running.
    EXPECT_TRUE(link->SendToAgent("ZelvaroCommand:Close "));
    ASSERT_TRUE(WaitForStatus("Done"));
    EXPECT_TRUE(std::filesystem::exists(agentDir / "lyrics" / "ZelvaroCommand:Close .lrc"));
    EXPECT_EQ(CountAgentWindows(), 1);
}

TEST_F(AgentProgram, OnlyOneAgentRunsAndACrashedOneDoesNotBlockTheNext) {
    QProcess& first = StartAgent();
    ASSERT_EQ(first.state(), QProcess::Running);
    QElapsedTimer clock;
    clock.start();
    // A second agent, started while one runs, exits by itself with code 0 in under three seconds
    // and leaves the first one's window as the only one.
    QProcess& second = StartAgent();
    ASSERT_TRUE(WaitForExit(second));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(CountAgentWindows(), 1);

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(WaitForExit(first));
    QProcess& third = StartAgent();
    EXPECT_EQ(third.state(), QProcess::Running);
    EXPECT_EQ(CountAgentWindows(), 1);
}

TEST_F(AgentProgram, TwoRequestsWithin100MsSearchOnlyTheSecond) {
    StartAgent();
    Discover();
    // The two requests are sent back to back: the agent searches only the second, and does so
    // once.
    EXPECT_TRUE(link->SendToAgent("First - Song"));
    EXPECT_TRUE(link->SendToAgent("Second - Song"));
    ASSERT_TRUE(WaitForStatus("Done"));
    // The extra wait gives a late search for the first song time to show up in the server's log.
    RunFor(300);
    const auto queries = SearchQueries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_NE(queries[0].find("Second"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(agentDir / "lyrics" / "Second - Song.lrc"));
    EXPECT_FALSE(std::filesystem::exists(agentDir / "lyrics" / "First - Song.lrc"));
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Done"), 1);
}

TEST_F(AgentProgram, RequestDuringADownloadCancelsItAndSearchesTheNewName) {
    server.handler = [normal = server.handler](const HttpRequest& r) {
        if (r.host == "www.search.test" && r.target.find("First") != std::string::npos) {
            return testing::Page("<a href=http://www.lyrics-a.test/first.html>");
        }
        if (r.target == "/first.html") {
            // The first lyrics page arrives slowly, so the second request lands in the middle of
            // its download.
            return testing::SlowPage(std::string(5000, 'z'), 1000, 3000);
        }
        return normal(r);
    };
    StartAgent();
    Discover();
    EXPECT_TRUE(link->SendToAgent("First - Song"));
    // Seeing "20%" makes sure the download has started before the second request is sent.
    ASSERT_TRUE(WaitForStatus("20%"));
    EXPECT_TRUE(link->SendToAgent("Second - Song"));
    ASSERT_TRUE(WaitForStatus("Done"));
    // The agent reports the cancellation and then searches again from the start.
    EXPECT_THAT(StatusesWithoutProgress(),
                ElementsAre("Searching..", "http://www.lyrics-a.test/first.html",
                            "Cancelling prev request..", "Searching..",
                            "http://www.lyrics-a.test/song.html", "Done"));
    EXPECT_TRUE(std::filesystem::exists(agentDir / "lyrics" / "Second - Song.lrc"));
    EXPECT_FALSE(std::filesystem::exists(agentDir / "lyrics" / "First - Song.lrc"));
}

// The display answers the lyric page's "100%" with its next song at once, while the
// agent is still delivering that status; the page then completes (every byte sent, the
// connection closed late). The first song's lyrics must never become the second song's
// file.
TEST_F(AgentProgram, RequestInsideTheLastProgressStatusNeverSavesThatPageUnderTheNewName) {
    server.handler = [normal = server.handler](const HttpRequest& r) {
        if (r.host == "www.search.test" && r.target.find("First") != std::string::npos) {
            return testing::Page("<a href=http://www.lyrics-a.test/first.html>");
        }
        if (r.target == "/first.html") {
            testing::HttpResponse page =
                testing::Page("<div class=\"lyrics\">old one<br>\nold two<br>\nold three</div>");
            // The page's bytes all arrive, but the connection closes only later, so the download
            // completes after the second request was sent from within "100%".
            page.closeDelayMs = 1000;
            return page;
        }
        return normal(r);
    };
    StartAgent();
    Discover();
    const std::filesystem::path second = agentDir / "lyrics" / "Second - Song.lrc";
    bool onFirstPage = false;
    bool sent = false;
    std::optional<std::string> fileAtFirstDone;
    onStatus = [&](const std::string& s) {
        onFirstPage = onFirstPage || s == "http://www.lyrics-a.test/first.html";
        // Sent only once, from inside the delivery of the first page's "100%" status.
        if (onFirstPage && s == "100%" && !sent) {
            sent = true;
            EXPECT_TRUE(link->SendToAgent("Second - Song"));
        }
        if (s == "Done" && !fileAtFirstDone) {
            // The file is captured at the first "Done", while it is being reported, to check what
            // was saved at that moment.
            fileAtFirstDone = std::filesystem::exists(second) ? testing::ReadBytes(second) : "";
        }
    };
    EXPECT_TRUE(link->SendToAgent("First - Song"));
    ASSERT_TRUE(WaitForStatus("Done"));
    // 1500 ms is longer than the 1000 ms close delay, so a late save or a second "Done" would
    // appear before the checks.
    RunFor(1500);  // past the late close, and long enough for a second "Done"
    EXPECT_TRUE(sent);
    const std::string secondLyrics =
        "first line\r\nline two\r\nline three\r\n\r\n-----------\r\n"
        "Downloaded from www.lyrics-a.test\r\n";
    EXPECT_EQ(fileAtFirstDone, secondLyrics);
    EXPECT_EQ(testing::ReadBytes(second), secondLyrics);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Done"), 1);
    EXPECT_FALSE(std::filesystem::exists(agentDir / "lyrics" / "First - Song.lrc"));
}

TEST_F(AgentProgram, HostileSongNameSavesNothingOutsideTheLyricsFolder) {
    StartAgent();
    Discover();
    // These are a path that climbs out, the parent folder itself, and a name with a subfolder.
    // Each must end in "Cannot save file" followed by "Done".
    for (const std::string name : {"../x", "..", "a/b"}) {
        statuses.clear();
        EXPECT_TRUE(link->SendToAgent(name));
        ASSERT_TRUE(WaitForStatus("Done")) << name;
        EXPECT_THAT(StatusesWithoutProgress(), Contains("Cannot save file")) << name;
        EXPECT_EQ(StatusesWithoutProgress().back(), "Done") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(agentDir / "x.lrc"));
    // ".." plus ".lrc" would be the file "...lrc".
    EXPECT_FALSE(std::filesystem::exists(agentDir / "lyrics" / "...lrc"));
    EXPECT_TRUE(std::filesystem::is_empty(agentDir / "lyrics"));
}

TEST_F(AgentProgram, SyncedLyricsFromLrclibAreSavedAndTheDisplaysLookupLoadsThemTimed) {
    testing::FakePlayer player;
    // The player's current song has a length of 200 seconds, and its title holds é in UTF-8.
    player.playlist = {{"/music/song.mp3", "Band - Caf\xC3\xA9"}};
    player.lengthSec = 200;
    UseLrclib([](const HttpRequest&) {
        return testing::Page(
            R"([{"id":9,"trackName":"Caf\u00e9","artistName":"Band","duration":200.0,)"
            R"("instrumental":false,"plainLyrics":"One\nTwo",)"
            R"("syncedLyrics":"[00:01.00]One\n[00:02.50]Two\n"}])",
            "application/json");
    });
    StartAgent();
    Discover();
    const std::string song = "Band - Caf\xC3\xA9";
    EXPECT_TRUE(link->SendToAgent(song));
    ASSERT_TRUE(WaitForStatus("Done"));

    EXPECT_THAT(StatusesWithoutProgress(),
                ElementsAre("Asking LRCLIB", "Found synced lyrics", "Done"));
    const auto asked = LrclibRequests();
    ASSERT_EQ(asked.size(), 1u);
    // The player's length of its current song picks the recording.
    EXPECT_EQ(asked[0].target, "/api/get?artist_name=Band&track_name=Caf%C3%A9&duration=200");
    EXPECT_EQ(asked[0].headers.at("user-agent"),
              "Zelvaro/" ZELVARO_VERSION " (https://zelvaro.example/)");
    // Synced lyrics from LRCLIB mean the page search is never run.
    EXPECT_THAT(SearchQueries(), ::testing::IsEmpty());

    TTextLyrics lyrics;
    // The tags are built from a null pointer, so the lookup finds the file by the song name alone.
    TMp3Tag tags{nullptr};
    LyricFileIndex index;
    LyricsLookupOptions options;
    options.LyricsDir = (agentDir / "lyrics").string();
    ASSERT_TRUE(LoadForCurrentSong(lyrics, tags, index, options, "", song).found());
    EXPECT_EQ(lyrics.LyricFileName, (agentDir / "lyrics" / (song + ".lrc")).string());
    EXPECT_TRUE(lyrics.HasTimestamps);
    ASSERT_GE(lyrics.Lines().size(), 2u);
    // [00:01.00] gives 1000 ms, and [00:02.50] gives 2500 ms.
    EXPECT_EQ(lyrics.Lines()[0].TimeMs, 1000);
    EXPECT_EQ(lyrics.Lines()[0].Text, "One");
    EXPECT_EQ(lyrics.Lines()[1].TimeMs, 2500);
}

TEST_F(AgentProgram, NothingOnLrclibRunsThePageSearchAsBefore) {
    UseLrclib([](const HttpRequest&) {
        // A 404 from LRCLIB counts as "Not on LRCLIB", and the request then falls back to the page
        // search.
        return testing::StatusPage(
            404, "Not Found",
            R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})");
    });
    StartAgent();
    Discover();
    EXPECT_TRUE(link->SendToAgent("Band - Song"));
    ASSERT_TRUE(WaitForStatus("Done"));
    EXPECT_THAT(StatusesWithoutProgress(),
                ElementsAre("Asking LRCLIB", "Not on LRCLIB", "Searching..",
                            "http://www.lyrics-a.test/song.html", "Done"));
    // No player: no length, so the search form of the question.
    ASSERT_EQ(LrclibRequests().size(), 1u);
    EXPECT_EQ(LrclibRequests()[0].target, "/api/search?artist_name=Band&track_name=Song");
    EXPECT_EQ(testing::ReadBytes(agentDir / "lyrics" / "Band - Song.lrc"),
              "first line\r\nline two\r\nline three\r\n\r\n-----------\r\n"
              "Downloaded from www.lyrics-a.test\r\n");
}

TEST_F(AgentProgram, HangingLrclibGivesWayToThePageSearchAfterItsTimeout) {
    UseLrclib([](const HttpRequest&) { return testing::Hang(); });
    StartAgent();
    Discover();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(link->SendToAgent("Band - Song"));
    ASSERT_TRUE(WaitForStatus("Done", 30'000));
    // The fallback starts only after the LRCLIB request gives up, which takes at least nine
    // seconds; the status wait allows up to thirty.
    EXPECT_GE(clock.elapsed(), 9'000);
    EXPECT_THAT(StatusesWithoutProgress(),
                ElementsAre("Asking LRCLIB", "Not on LRCLIB", "Searching..",
                            "http://www.lyrics-a.test/song.html", "Done"));
    EXPECT_TRUE(std::filesystem::exists(agentDir / "lyrics" / "Band - Song.lrc"));
}

TEST_F(AgentProgram, SwitchedOffLrclibIsNeverAsked) {
    UseLrclib([](const HttpRequest&) { return testing::Page("[]"); });
    // LrclibUrl still points at the server, so the only thing keeping LRCLIB from being asked is
    // UseLrclib=0.
    testing::WriteBytes(agentDir / "Settings.ini",
                        "[Web]\r\nSearchEngineHost=www.search.test\r\nLrclibUrl=http://" +
                            server.Address() + "\r\nUseLrclib=0\r\n");
    StartAgent();
    Discover();
    EXPECT_TRUE(link->SendToAgent("Band - Song"));
    ASSERT_TRUE(WaitForStatus("Done"));
    EXPECT_THAT(StatusesWithoutProgress(),
                ElementsAre("Searching..", "http://www.lyrics-a.test/song.html", "Done"));
    EXPECT_THAT(LrclibRequests(), ::testing::IsEmpty());
}

TEST_F(AgentProgram, EndsWhenThePlayerGoesWhileMinimized) {
    // The fake player exists while Discover runs; Vanish then removes it.
    testing::FakePlayer player;
    QProcess& agent = StartAgent();
    Discover();
    RunFor(300);
    EXPECT_EQ(agent.state(), QProcess::Running);
    QElapsedTimer clock;
    clock.start();
    player.Vanish();
    ASSERT_TRUE(WaitForExit(agent, 3000));
    // The agent ends within 1.5 s of the player vanishing and reports "Zelvaro Agent Closed"
    // first.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_THAT(statuses, Contains("Zelvaro Agent Closed"));
}

TEST_F(AgentProgram, WithoutAPlayerAtStartTheAgentStays) {
    // With no fake player at any point, the agent keeps running.
    QProcess& agent = StartAgent();
    RunFor(500);
    EXPECT_EQ(agent.state(), QProcess::Running);
}

}  // namespace
}  // namespace zelvaro

int main(int argc, char** argv) {
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    ::setenv("http_proxy", "http://127.0.0.1:9/", 1);
    // QProcess and the message pump need the application object, which lives for the whole run of
    // every test.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
