// From the dialog to the search: the user reorders and switches off sites in the
// preferences dialog and presses Close; the real ZelvaroAgent, asked for a song
// afterwards, searches exactly the switched-on sites in the user's order. The agent runs
// in the plug-in's folder with the tests' loopback web server as its proxy.

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "plugin/core/agentlink/agent_link.h"
#include "shared/agentlink/handshake.h"
#include "shared/filters/filter.h"
#include "shared/msg/message_layer.h"
#include "shared/qt/qt_message_pump.h"
#include "tests/agent/net/event_wait.h"
#include "tests/plugin/preferences/preferences_session.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::HttpRequest;

// The three sites share this expression, whose lazy group takes the text between the lyrics div's
// tags, so only page content decides which site yields lyrics: the server's pages for a and b
// match it and c's page does not.
constexpr const char* kLyricsExpression = "<div class=\"lyrics\">(.*?)</div>";

class PreferencesAgentTest : public ::testing::Test {
protected:
    // The test process and the agent both get this runtime folder; StartAgent passes the same
    // value into the agent's environment.
    PreferencesAgentTest() {
        ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
        std::filesystem::create_directories(zelvaro);
        // The agent is started from this copy, so it sits next to the Settings.ini and Filters.ini
        // written below.
        std::filesystem::copy_file(ZELVARO_AGENT_EXE, zelvaro / "ZelvaroAgent");
        // The plug-in and the agent share Settings.ini; the agent's own section stays
        // when the dialog saves.
        testing::WriteBytes(zelvaro / "Settings.ini",
                            "[Web]\r\nSearchEngineHost=www.search.test\r\n");
        // Maker sites in the order a, b, c, each described by its own address; SaveFilterList
        // returns an error text, and the empty result means the file was written.
        FilterList sites;
        for (const char* url : {"www.lyrics-a.test", "www.lyrics-b.test", "www.lyrics-c.test"}) {
            TFilter site;
            site.Url = url;
            site.Description = url;
            site.RegExpr = kLyricsExpression;
            sites.push_back(site);
        }
        EXPECT_EQ(SaveFilterList(sites, zelvaro / "Filters.ini"), "");

        // The search page links all three sites in the order a, b, c, so the order the agent tries
        // them in comes from its own site list. Site c answers without lyrics and sites a and b
        // with three lines; any other host gets a dropped connection.
        server.handler = [](const HttpRequest& r) {
            if (r.host == "www.search.test") {
                return testing::Page(
                    "<a href=http://www.lyrics-a.test/song.html>\n"
                    "<a href=http://www.lyrics-b.test/song.html>\n"
                    "<a href=http://www.lyrics-c.test/song.html>\n");
            }
            if (r.host == "www.lyrics-c.test") {
                return testing::Page("nothing here" + std::string(4000, ' '));
            }
            if (r.host == "www.lyrics-a.test" || r.host == "www.lyrics-b.test") {
                return testing::Page("<div class=\"lyrics\">from " + r.host +
                                     "<br>\nline two<br>\nline three</div>" +
                                     std::string(4000, ' '));
            }
            return testing::DroppedConnection();
        };

        // Reply messages go to OnAgentReply and all others to OnAgentStatus, whose callback keeps
        // status texts except those ending in "%" or "/?", so the list compared at the end holds
        // only the named steps.
        display = msg::CreateWindow("Display", [this](const msg::Message& m) -> msg::MessageReply {
                      if (m.msg == agentlink::kReplyMessage) {
                          return link->OnAgentReply(m.wParam, m.lParam);
                      }
                      return link->OnAgentStatus(m.msg, m.payload, [this](const std::string& s) {
                          if (!s.ends_with("%") && !s.ends_with("/?")) {
                              statuses.push_back(s);
                          }
                      });
                  }).window;
        // The window's handler dereferences link, which is set only here; no agent runs yet, so no
        // message can come in before it.
        link = std::make_unique<AgentLink>(display->Handle());
    }

    // The agent is killed if a test left it running, with up to five seconds to exit.
    ~PreferencesAgentTest() override {
        if (agent.state() != QProcess::NotRunning) {
            agent.kill();
            agent.waitForFinished(5000);
        }
    }

    // The proxy sends every host name to the test server; the no_proxy variables are removed so
    // that no host is reached directly.
    void StartAgent() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZELVARO_RUNTIME_DIR", QString::fromStdString((dir / "rt").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("http_proxy", QString::fromStdString("http://" + server.Address() + "/"));
        env.remove("no_proxy");
        env.remove("NO_PROXY");
        agent.setProcessEnvironment(env);
        agent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        agent.start(QString::fromStdString((zelvaro / "ZelvaroAgent").string()), {});
        ASSERT_TRUE(agent.waitForStarted(5000));
        // Waits until the agent either exits or owns a window; if it exited, the discovery below
        // finds no window and the size check fails.
        ASSERT_TRUE(testing::RunUntil([&] {
            return agent.state() == QProcess::NotRunning ||
                   msg::ProcessOwnsWindow(static_cast<pid_t>(agent.processId()));
        }));
        // Discovery is broadcast only once the agent has a window that can answer it.
        link->BroadcastAgentDiscovery();
        ASSERT_EQ(link->AgentWindows.size(), 1u);
    }

    testing::TempDir dir;
    std::filesystem::path zelvaro = dir / "Plugins" / "Zelvaro";
    testing::HttpTestServer server;
    QtMessagePump pump;
    std::unique_ptr<msg::Window> display;
    std::unique_ptr<AgentLink> link;
    std::vector<std::string> statuses;
    QProcess agent;
};

TEST_F(PreferencesAgentTest, AgentSearchesTheSitesInTheOrderAndChoiceSavedByTheDialog) {
    {
        // The session lives only in this block, so the dialog is destroyed before the agent
        // starts.
        testing::PreferencesSession session(dir.path().string() + "/Plugins/");
        PreferencesDialog& dialog = *session.dialog;
        dialog.ShowDialog();
        dialog.SelectPage(PreferencesDialog::kInternet);
        QApplication::processEvents();
        QTreeWidget* list = dialog.SiteList();
        const auto clickRow = [list](int row) {
            const QRect place = list->visualItemRect(list->topLevelItem(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              QPoint(list->columnWidth(0) / 2, place.center().y()));
        };
        // C to the top, A switched off.
        clickRow(2);
        QTest::mouseClick(dialog.UpButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.UpButton(), Qt::LeftButton);
        clickRow(1);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
        ASSERT_FALSE(dialog.isVisible());
    }
    // The dialog's save leaves the agent's own key in place.
    EXPECT_THAT(testing::ReadBytes(zelvaro / "Settings.ini"),
                HasSubstr("SearchEngineHost=www.search.test"));

    StartAgent();
    ASSERT_TRUE(link->SendToAgent("Band - Song"));
    ASSERT_TRUE(testing::RunUntil([&] { return !statuses.empty() && statuses.back() == "Done"; }));

    // One query naming C, then B; A is left out. C's page has no lyrics, so B's is next.
    std::vector<std::string> queries;
    // Only requests to the search engine are counted; exactly one is expected.
    for (const HttpRequest& r : server.requests) {
        if (r.host == "www.search.test") {
            queries.push_back(r.target);
        }
    }
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_THAT(queries[0],
                HasSubstr("site%3Awww.lyrics-c.test+OR+site%3Awww.lyrics-b.test&num=20"));
    // The web search's statuses (steps the agent may take before it are not this
    // test's business).
    const auto search = std::find(statuses.begin(), statuses.end(), "Searching..");
    EXPECT_THAT(
        std::vector<std::string>(search, statuses.end()),
        ElementsAre("Searching..", "http://www.lyrics-c.test/song.html",
                    "Trying next seach engine..", "http://www.lyrics-b.test/song.html", "Done"));
    // B's "<br>\n" breaks arrive in the saved file as "\r\n".
    EXPECT_THAT(testing::ReadBytes(zelvaro / "lyrics" / "Band - Song.lrc"),
                ::testing::StartsWith("from www.lyrics-b.test\r\n"));
}

}  // namespace
}  // namespace zelvaro

// Each process inherits a proxy on a loopback port, so a request the test did not route through
// its own server cannot leave the machine; StartAgent overrides the proxy for the agent.
int main(int argc, char** argv) {
    // Nothing of this test may reach the outside network.
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    ::setenv("http_proxy", "http://127.0.0.1:9/", 1);
    // The application object must exist before any test builds widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
