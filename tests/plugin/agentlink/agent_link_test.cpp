/*
 * Tests AgentLink, which finds agent windows through a broadcast, keeps the replies as a capped
 * list and sends text records to every listed window. FakeAgent answers the broadcast and collects
 * records. The fixture's display window passes kReplyMessage to OnAgentReply and every other
 * message to OnAgentStatus, whose accepted text lands in statuses. Several tests register agents
 * directly through OnAgentReply and then destroy some, to check which windows the link drops and
 * keeps.
 */
#include "plugin/core/agentlink/agent_link.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "shared/agentlink/handshake.h"
#include "shared/msg/message_layer.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using namespace agentlink;

// An agent as the link sees it: answers discovery from inside the broadcast and
// takes text records.
class FakeAgent {
public:
    // The discovery message id comes from RegisterWindowMessage; the agent stores the sender from
    // wParam and replies with its own handle before returning, so the link has learned it by the
    // time the broadcast ends.
    FakeAgent() {
        window_ =
            msg::CreateWindow("FakeAgent", [this](const msg::Message& m) -> msg::MessageReply {
                if (m.msg == msg::RegisterWindowMessage(kDiscoveryMessageName) &&
                    m.lParam == DiscoveryRequestCode) {
                    plugin = static_cast<msg::WindowHandle>(m.wParam);
                    msg::SendMessage(plugin, kReplyMessage, DiscoveryReplyCode, window_->Handle());
                    return 0;
                }
                std::string text;
                if (AcceptTextRecord(m.msg, m.payload, text)) {
                    received.push_back(text);
                    // A refusing agent still records the text but returns 0, which the sender sees
                    // as a failed delivery.
                    return refuse ? 0 : CopyDataHandled;
                }
                return 0;
            }).window;
    }
    msg::WindowHandle Handle() const { return window_->Handle(); }

    msg::WindowHandle plugin = msg::kNoWindow;
    std::vector<std::string> received;
    bool refuse = false;

private:
    std::unique_ptr<msg::Window> window_;
};

class AgentLinkTest : public ::testing::Test {
protected:
    // dir is declared before the windows, so it exists for this constructor body; members are
    // destroyed in reverse order, so link goes before display.
    AgentLinkTest() {
        ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
        display = msg::CreateWindow("Display", [this](const msg::Message& m) -> msg::MessageReply {
                      if (m.msg == kReplyMessage) {
                          return link->OnAgentReply(m.wParam, m.lParam);
                      }
                      return link->OnAgentStatus(m.msg, m.payload, [this](const std::string& s) {
                          statuses.push_back(s);
                      });
                  }).window;
        // The link is made after the window because it needs the display's handle.
        link = std::make_unique<AgentLink>(display->Handle());
    }

    testing::TempDir dir;
    std::unique_ptr<msg::Window> display;
    std::unique_ptr<AgentLink> link;
    std::vector<std::string> statuses;
};

// With no agent listed the plain send fails; DeliverToAgent then broadcasts once, the callback
// returning false meaning the display does not say that no agent runs, and the reply lets the text
// through.
TEST_F(AgentLinkTest, FirstRequestFailsThenTheBroadcastMakesBothSidesKnown) {
    FakeAgent agent;
    EXPECT_FALSE(link->SendToAgent("Artist - Title"));
    int broadcasts = 0;
    EXPECT_TRUE(link->DeliverToAgent("Artist - Title", [&] {
        ++broadcasts;
        return false;
    }));
    EXPECT_EQ(broadcasts, 1);
    EXPECT_EQ(agent.plugin, display->Handle());
    EXPECT_EQ(link->AgentWindows, std::vector<msg::WindowHandle>{agent.Handle()});
    EXPECT_EQ(agent.received, std::vector<std::string>{"Artist - Title"});
    // From now on one send is enough; a repeated reply does not list it twice.
    EXPECT_TRUE(link->SendToAgent("Other - Song"));
    // A second reply from a listed window answers ReplyAlreadyKnown; a reply with another code
    // returns 0 and lists nothing.
    EXPECT_EQ(link->OnAgentReply(DiscoveryReplyCode, agent.Handle()), ReplyAlreadyKnown);
    EXPECT_EQ(link->OnAgentReply(DiscoveryReplyCode + 1, 77), 0);
    EXPECT_EQ(link->AgentWindows.size(), 1u);
}

TEST_F(AgentLinkTest, AReplyNamingNoOtherWindowIsRefused) {
    // Listed, these would send song requests to the display itself or to every window.
    const std::int64_t own = display->Handle();
    // Refused are 0, -1, 0xFFFF, the display's own handle, and values whose low 32 bits are 0xFFFF
    // or the display's handle.
    for (const std::int64_t named :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{0xFFFF}, own,
          (std::int64_t{1} << 32) | 0xFFFF, (std::int64_t{1} << 32) | own}) {
        EXPECT_EQ(link->OnAgentReply(DiscoveryReplyCode, named), 0) << named;
    }
    EXPECT_TRUE(link->AgentWindows.empty());
    EXPECT_FALSE(link->SendToAgent("Artist - Title"));
    EXPECT_TRUE(statuses.empty());
}

TEST_F(AgentLinkTest, NoAgentRunningOrKnownMissing) {
    EXPECT_FALSE(link->DeliverToAgent("Song", [] { return false; }));
    EXPECT_TRUE(link->AgentWindows.empty());
    FakeAgent agent;
    // The display says no agent runs: no broadcast, so the agent stays unknown.
    EXPECT_FALSE(link->DeliverToAgent("Song", [] { return true; }));
    EXPECT_TRUE(agent.received.empty());
}

// Replies come in the order d, a, c, b, so after d and c are destroyed the list must keep a before
// b.
TEST_F(AgentLinkTest, DeadAgentsAreDroppedLiveOnesKeepTheirOrder) {
    auto a = std::make_unique<FakeAgent>();
    auto b = std::make_unique<FakeAgent>();
    auto c = std::make_unique<FakeAgent>();
    auto d = std::make_unique<FakeAgent>();
    for (const auto* agent : {d.get(), a.get(), c.get(), b.get()}) {
        EXPECT_EQ(link->OnAgentReply(DiscoveryReplyCode, agent->Handle()), ReplyAdded);
    }
    const msg::WindowHandle live1 = a->Handle(), live2 = b->Handle();
    d.reset();
    c.reset();
    // b still receives the text but refuses it, and as the last window its refusal makes the send
    // false.
    b->refuse = true;
    // The last window decides the result.
    EXPECT_FALSE(link->SendToAgent("x"));
    EXPECT_EQ(link->AgentWindows, (std::vector<msg::WindowHandle>{live1, live2}));
    EXPECT_EQ(a->received, std::vector<std::string>{"x"});
    EXPECT_EQ(b->received, std::vector<std::string>{"x"});
    a.reset();
    b.reset();
    // With every agent gone the send fails and the list empties.
    EXPECT_FALSE(link->SendToAgent("y"));
    EXPECT_TRUE(link->AgentWindows.empty());
}

// One agent more than the cap: the first kMaxAgentWindows are listed and the extra one's reply
// returns 0.
TEST_F(AgentLinkTest, KeepsAtMostTheCapOfAgentWindowsMakingRoomFromDeadOnes) {
    std::vector<std::unique_ptr<FakeAgent>> agents;
    for (std::size_t i = 0; i <= AgentLink::kMaxAgentWindows; ++i) {
        agents.push_back(std::make_unique<FakeAgent>());
    }
    std::vector<msg::WindowHandle> kept;
    for (std::size_t i = 0; i < AgentLink::kMaxAgentWindows; ++i) {
        EXPECT_EQ(link->OnAgentReply(DiscoveryReplyCode, agents[i]->Handle()), ReplyAdded);
        kept.push_back(agents[i]->Handle());
    }
    const msg::WindowHandle late = agents.back()->Handle();
    EXPECT_EQ(link->OnAgentReply(DiscoveryReplyCode, late), 0);
    EXPECT_EQ(link->AgentWindows, kept);
    // A known one still answers as known at the cap.
    EXPECT_EQ(link->OnAgentReply(DiscoveryReplyCode, kept[3]), ReplyAlreadyKnown);

    // One that has gone makes room.
    agents[5].reset();
    kept.erase(kept.begin() + 5);
    kept.push_back(late);
    EXPECT_EQ(link->OnAgentReply(DiscoveryReplyCode, late), ReplyAdded);
    EXPECT_EQ(link->AgentWindows, kept);
}

// Only a record with tag 16 and non-empty text passes; empty text, tag 17, copy data without a
// closing zero byte and a plain WM_USER message all return 0, so statuses holds just "Done".
TEST_F(AgentLinkTest, StatusRecordsAreAcceptedOnlyWithTheTagAndAString) {
    FakeAgent agent;
    const auto send = [&](std::string_view text, std::uint64_t tag) {
        return msg::SendTextRecord(display->Handle(), text, tag).result;
    };
    EXPECT_EQ(send("Done", 16), CopyDataHandled);
    EXPECT_EQ(send("", 16), 0);
    EXPECT_EQ(send("Done", 17), 0);
    EXPECT_EQ(msg::SendCopyData(display->Handle(), 16, "no zero byte").result, 0);
    EXPECT_EQ(msg::SendMessage(display->Handle(), msg::WM_USER, 0, 0).result, 0);
    EXPECT_EQ(statuses, std::vector<std::string>{"Done"});
}

}  // namespace
}  // namespace zelvaro
