/*
 * Carries one lyrics request to the agent and back: Ask sends the song name through the link and
 * sets the label. HandleMessage passes agent replies to the link, and status strings through
 * OnStatus. agentRequestPending_ decides whether a status reaches the label. awaitingAnswer_
 * decides whether "Done" records the requested song in answeredFor_, which AlreadyAnswered reports
 * until SongChanged clears it.
 */
#include "plugin/display/agent_conversation.h"

#include "shared/agentlink/agent_status.h"
#include "shared/agentlink/handshake.h"

namespace zelvaro {

AgentConversation::AgentConversation(msg::WindowHandle displayWindow, StatusLabel& label)
    : link_(displayWindow), label_(label) {}

bool AgentConversation::AgentKnownMissing() const {
    return label_.Reads(agentlink::kAgentNotRunning);
}

void AgentConversation::Ask(const std::string& songName) {
    agentRequestPending_ = true;
    // The agent may answer from inside the send (for example that it cancels an older
    // search): only what follows the send concerns this request.
    awaitingAnswer_ = false;
    // The callback lets the link skip its discovery broadcast while the label already says the
    // agent is not running.
    const bool delivered = link_.DeliverToAgent(songName, [this] { return AgentKnownMissing(); });
    if (delivered) {
        requestedSong_ = songName;
        awaitingAnswer_ = true;
        // An earlier connection error stays on the label instead of being replaced by the
        // downloading message.
        if (!label_.Reads(agentlink::kErrorConnecting)) {
            label_.Show(agentlink::kDownloading);
        }
    } else if (!AgentKnownMissing()) {
        label_.Show(agentlink::kAgentNotRunning);
        label_.HideLater();
    }
}

void AgentConversation::CloseAgent() {
    (void)link_.DeliverToAgent(agentlink::kCloseCommand, [this] { return AgentKnownMissing(); });
}

bool AgentConversation::OnStatus(const std::string& text) {
    if (agentRequestPending_) {
        label_.SetText(text);
    }
    if (text == agentlink::kDone) {
        label_.HideLater();
        // A "Done" for a search this display did not start, or one that was cancelled or failed,
        // does not mark the song answered.
        if (awaitingAnswer_) {
            answeredFor_ = requestedSong_;
        }
        awaitingAnswer_ = false;
        return true;
    }
    if (text == agentlink::kNotFound || text == agentlink::kErrorConnecting) {
        label_.HideLater();
        awaitingAnswer_ = false;
    } else if (text == agentlink::kCancellingPrevRequest) {
        // A newer search (another request, or one typed into the agent) took over.
        awaitingAnswer_ = false;
    }
    return false;
}

msg::MessageReply AgentConversation::HandleMessage(const msg::Message& m, bool& reload) {
    reload = false;
    if (m.msg == agentlink::kReplyMessage) {
        return link_.OnAgentReply(m.wParam, m.lParam);
    }
    if (m.msg == msg::WM_COPYDATA) {
        return link_.OnAgentStatus(m.msg, m.payload, [this, &reload](const std::string& text) {
            reload = OnStatus(text);
        });
    }
    return 0;
}

}  // namespace zelvaro
