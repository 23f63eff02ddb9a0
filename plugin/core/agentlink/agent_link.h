#pragma once
// The display window's side of the link to the agent: it learns the agents' windows
// from a discovery broadcast, sends them song requests and commands as text records,
// and accepts their status strings.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/msg/message_constants.h"

namespace zelvaro {

class AgentLink {
public:
    // Agent windows kept at most: any process of the user may answer a discovery, and
    // every known window gets each request.
    static constexpr std::size_t kMaxAgentWindows = 16;

    // `displayWindow` is the window that receives the agents' replies and statuses.
    explicit AgentLink(msg::WindowHandle displayWindow) : displayWindow_(displayWindow) {}

    // Agent windows known so far, in the order they answered.
    std::vector<msg::WindowHandle> AgentWindows;

    // Asks every window whether it is an agent; agents answer from inside the
    // broadcast, so they are listed when it returns.
    void BroadcastAgentDiscovery();
    // The reply message's handler: ReplyAdded, ReplyAlreadyKnown, or 0 when refused
    // (not a discovery reply, a handle that names no other window, or kMaxAgentWindows
    // live windows are known already; dead
    // ones are dropped first to make room).
    std::int64_t OnAgentReply(std::int64_t wParam, std::int64_t lParam);
    // Sends the string to every live agent window (dead ones are dropped first); true
    // when the last one handled it.
    bool SendToAgent(std::string_view text);
    // SendToAgent; on failure a discovery broadcast (unless `agentKnownMissing` says the
    // display already shows that no agent runs) and one more try.
    bool DeliverToAgent(std::string_view text, const std::function<bool()>& agentKnownMissing);
    // The WM_COPYDATA handler: CopyDataHandled for an acceptable text record, whose
    // string then goes to `onStatus`; 0 otherwise.
    std::int64_t OnAgentStatus(std::uint32_t msg, std::string_view payload,
                               const std::function<void(const std::string&)>& onStatus);

private:
    void DropDeadAgentWindows();

    msg::WindowHandle displayWindow_;
};

}  // namespace zelvaro
