// The agent's end of the link, in one process: display windows played by the plug-in's
// own AgentLink, the agent's window by PluginLink.

#include "agent/core/link/plugin_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "plugin/core/agentlink/agent_link.h"
#include "shared/agentlink/handshake.h"
#include "shared/msg/copy_data.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using namespace agentlink;
using ::testing::ElementsAre;

// A display window with its AgentLink, recording the statuses it accepts.
struct Display {
    // The handler captures this and dereferences link, which is set only after the window exists,
    // so the window must get no message before the constructor ends, and a Display must not be
    // moved.
    Display() {
        // kReplyMessage goes to OnAgentReply; every other message goes to OnAgentStatus, whose
        // callback appends each status the link accepts.
        window = msg::CreateWindow("Display", [this](const msg::Message& m) -> msg::MessageReply {
                     if (m.msg == kReplyMessage) {
                         return link->OnAgentReply(m.wParam, m.lParam);
                     }
                     return link->OnAgentStatus(
                         m.msg, m.payload, [this](const std::string& s) { statuses.push_back(s); });
                 }).window;
        link = std::make_unique<AgentLink>(window->Handle());
    }
    std::unique_ptr<msg::Window> window;
    std::unique_ptr<AgentLink> link;
    std::vector<std::string> statuses;
};

class PluginLinkTest : public ::testing::Test {
protected:
    // Members are built before this body, so agent already holds its callbacks. The runtime
    // directory variable points into this test's temporary directory before Open runs, and a
    // failed Open prints agent.Error().
    PluginLinkTest() {
        ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
        EXPECT_TRUE(agent.Open()) << agent.Error();
    }

    testing::TempDir dir;
    std::vector<std::string> songs;
    int closes = 0;
    // Declared after songs and closes so that the callbacks' targets exist first: close counts
    // close commands, and songName collects each accepted song name.
    PluginLink agent{{.close = [this] { ++closes; },
                      .songName = [this](const std::string& s) { songs.push_back(s); }}};
};

TEST_F(PluginLinkTest, DiscoveryMakesBothSidesKnownAndStatusesGoToTheLatestBroadcaster) {
    // Both ends register the same name and so arrive at the same message number; until a plug-in
    // window is known, SendToPlugin returns false.
    EXPECT_EQ(agent.DiscoveryMessageId(), msg::RegisterWindowMessage(kDiscoveryMessageName));
    EXPECT_FALSE(agent.SendToPlugin("Searching.."));  // nobody known yet

    Display first;
    // Delivering a song makes each side known to the other and hands the name to songName.
    EXPECT_TRUE(first.link->DeliverToAgent("Band - Song", {}));
    EXPECT_THAT(first.link->AgentWindows, ElementsAre(agent.Handle()));
    EXPECT_EQ(agent.PluginWindow(), first.window->Handle());
    EXPECT_THAT(songs, ElementsAre("Band - Song"));

    Display second;
    // A later broadcast moves PluginWindow to the newest display, so the status reaches only
    // second.
    second.link->BroadcastAgentDiscovery();
    EXPECT_EQ(agent.PluginWindow(), second.window->Handle());
    EXPECT_TRUE(agent.SendToPlugin("Done"));
    EXPECT_TRUE(first.statuses.empty());
    EXPECT_THAT(second.statuses, ElementsAre("Done"));
}

TEST_F(PluginLinkTest, MessagesThatAreNotTheLinksChangeNothing) {
    Display display;
    const msg::WindowHandle a = agent.Handle();
    // A discovery message with another code is not discovery.
    EXPECT_EQ(msg::SendMessage(a, agent.DiscoveryMessageId(), display.window->Handle(), 7).result,
              0);
    EXPECT_EQ(agent.PluginWindow(), msg::kNoWindow);
    EXPECT_TRUE(display.link->AgentWindows.empty());

    struct Case {
        std::uint64_t tag;
        std::string text;
    };
    // Text records under these tags are each answered with 0 and reach neither callback, whatever
    // their text.
    for (const Case& c : {Case{17, "Band - Song"}, Case{16, ""}, Case{0, "x"}}) {
        EXPECT_EQ(msg::SendTextRecord(a, c.text, c.tag).result, 0) << c.tag << " " << c.text;
    }
    // A plain WM_USER message is also answered with 0.
    EXPECT_EQ(msg::SendMessage(a, msg::WM_USER, 0, 0).result, 0);
    EXPECT_TRUE(songs.empty());
    EXPECT_EQ(closes, 0);
}

TEST_F(PluginLinkTest, ADiscoveryNamingNoOtherWindowIsIgnored) {
    // Taken as the plug-in's window, these would send the agent's statuses back into its
    // own handler (or to every window), where each reads as a new song request.
    const std::int64_t own = agent.Handle();
    // The candidates are 0, 0xFFFF, the agent's own handle, and the last two with bit 32 set; the
    // agent must refuse the high-bit forms too, answering 0 and leaving PluginWindow unset after
    // each one.
    for (const std::int64_t named :
         {std::int64_t{0}, std::int64_t{0xFFFF}, own, (std::int64_t{1} << 32) | 0xFFFF,
          (std::int64_t{1} << 32) | own}) {
        EXPECT_EQ(msg::SendMessage(agent.Handle(), agent.DiscoveryMessageId(), named,
                                   DiscoveryRequestCode)
                      .result,
                  0)
            << named;
        EXPECT_EQ(agent.PluginWindow(), msg::kNoWindow) << named;
        EXPECT_FALSE(agent.SendToPlugin("Searching..")) << named;
    }
    EXPECT_TRUE(songs.empty());
}

TEST_F(PluginLinkTest, OnlyTheExactCloseCommandCloses) {
    const msg::WindowHandle a = agent.Handle();
    // Near misses with a trailing space, other letter case or a missing letter are still handled,
    // but as song names, so songs reaches 3 while closes stays 0; only the exact text calls close,
    // and it adds no song.
    for (const std::string s :
         {"ZelvaroCommand:Close ", "zelvarocommand:close", "ZelvaroCommand:Clos"}) {
        EXPECT_EQ(msg::SendTextRecord(a, s).result, CopyDataHandled);
    }
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(songs.size(), 3u);
    EXPECT_EQ(msg::SendTextRecord(a, "ZelvaroCommand:Close").result, CopyDataHandled);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(songs.size(), 3u);
}

TEST(PlayerWatch, ClosesOnlyWhenThePlayerIsGoneAndTheWindowIsNotOpenNormally) {
    // With true as the first argument the answer is None either way; with false, a true second
    // argument only stops the watch, and a false one closes the agent.
    EXPECT_EQ(PlayerWatchTick(true, true), PlayerWatchAction::None);
    EXPECT_EQ(PlayerWatchTick(true, false), PlayerWatchAction::None);
    EXPECT_EQ(PlayerWatchTick(false, true), PlayerWatchAction::StopWatching);
    EXPECT_EQ(PlayerWatchTick(false, false), PlayerWatchAction::CloseAgent);
}

}  // namespace
}  // namespace zelvaro
