/*
 * Keeps the agent windows that answered a discovery broadcast and sends text records to them. The
 * broadcast carries the display window; each agent's reply reaches OnAgentReply, which adds its
 * window once, up to kMaxAgentWindows. Sending first drops windows that no longer exist, then
 * sends to a copy of the list; DeliverToAgent adds one rediscovery and retry when nothing handled
 * the text. Incoming status records pass AcceptTextRecord before their text reaches the callback.
 */
#include "plugin/core/agentlink/agent_link.h"

#include <algorithm>

#include "shared/agentlink/handshake.h"
#include "shared/msg/message_layer.h"

namespace zelvaro {

using namespace agentlink;

void AgentLink::BroadcastAgentDiscovery() {
    const std::uint32_t discovery = msg::RegisterWindowMessage(kDiscoveryMessageName);
    (void)msg::SendMessage(msg::HWND_BROADCAST, discovery, displayWindow_, DiscoveryRequestCode);
}

std::int64_t AgentLink::OnAgentReply(std::int64_t wParam, std::int64_t lParam) {
    if (wParam != DiscoveryReplyCode || !IsPeerWindow(lParam, displayWindow_)) {
        return 0;
    }
    const auto agent = static_cast<msg::WindowHandle>(lParam);
    if (std::find(AgentWindows.begin(), AgentWindows.end(), agent) != AgentWindows.end()) {
        return ReplyAlreadyKnown;
    }
    if (AgentWindows.size() >= kMaxAgentWindows) {
        DropDeadAgentWindows();
        if (AgentWindows.size() >= kMaxAgentWindows) {
            return 0;
        }
    }
    AgentWindows.push_back(agent);
    return ReplyAdded;
}

void AgentLink::DropDeadAgentWindows() {
    std::erase_if(AgentWindows, [](msg::WindowHandle w) { return !msg::IsWindow(w); });
}

bool AgentLink::SendToAgent(std::string_view text) {
    // An empty list returns before any liveness checks; DeliverToAgent then broadcasts.
    if (AgentWindows.empty()) {
        return false;
    }
    DropDeadAgentWindows();
    if (AgentWindows.empty()) {
        return false;
    }
    bool handled = false;
    // A copy: a handler run during the send may change the list.
    const std::vector<msg::WindowHandle> targets = AgentWindows;
    for (const msg::WindowHandle w : targets) {
        // Each result overwrites the last, so the return reflects only the last window sent to.
        handled = msg::SendTextRecord(w, text).result == CopyDataHandled;
    }
    return handled;
}

bool AgentLink::DeliverToAgent(std::string_view text,
                               const std::function<bool()>& agentKnownMissing) {
    if (SendToAgent(text)) {
        return true;
    }
    if (!agentKnownMissing || !agentKnownMissing()) {
        BroadcastAgentDiscovery();
    }
    // The retry uses whatever windows the broadcast's replies added.
    return SendToAgent(text);
}

std::int64_t AgentLink::OnAgentStatus(std::uint32_t msg, std::string_view payload,
                                      const std::function<void(const std::string&)>& onStatus) {
    std::string text;
    if (!AcceptTextRecord(msg, payload, text)) {
        return 0;
    }
    if (onStatus) {
        onStatus(text);
    }
    return CopyDataHandled;
}

}  // namespace zelvaro
