#pragma once
// The display's side of a lyrics request: it asks the agent for the song that has no
// lyrics, shows the agent's answers in the status label, and tells the window when an
// answer means the lyrics should be looked up again.

#include <cstdint>
#include <string>

#include "plugin/core/agentlink/agent_link.h"
#include "plugin/display/status_label.h"
#include "shared/msg/message_layer.h"

namespace zelvaro {

class AgentConversation {
public:
    // `displayWindow` receives the agents' replies and statuses.
    AgentConversation(msg::WindowHandle displayWindow, StatusLabel& label);
    AgentConversation(const AgentConversation&) = delete;
    AgentConversation& operator=(const AgentConversation&) = delete;

    // Asks the agent for the song's lyrics and shows how that went.
    void Ask(const std::string& songName);
    // The song's lyrics were found: no request stands any more.
    void LyricsFound() { agentRequestPending_ = false; }
    // The song changed: a new song may be asked for even if the agent answered before.
    void SongChanged() { answeredFor_.clear(); }
    // The agent already answered "Done" to a request for this song without the lookup
    // finding its file: asking again would repeat the same web search for as long as
    // the song plays.
    [[nodiscard]] bool AlreadyAnswered(const std::string& songName) const {
        return !answeredFor_.empty() && songName == answeredFor_;
    }
    // Asks the agent to close, as the window closes.
    void CloseAgent();

    // A message for the display window from an agent. Sets `reload` when the lyrics
    // should be looked up again (the agent saved a file).
    [[nodiscard]] msg::MessageReply HandleMessage(const msg::Message& m, bool& reload);

    // From a request until lyrics are found.
    [[nodiscard]] bool RequestPending() const { return agentRequestPending_; }
    [[nodiscard]] const AgentLink& Link() const { return link_; }

private:
    // One status string from the agent; true when it is the final "Done".
    bool OnStatus(const std::string& text);
    // While the label reads so, shown or hidden, no discovery broadcast goes out: an
    // agent started by hand later is found once the label says something else.
    [[nodiscard]] bool AgentKnownMissing() const;

    AgentLink link_;
    StatusLabel& label_;
    bool agentRequestPending_ = false;
    // The agent is working on this display's request (not on a search typed into the
    // agent's own window): only its "Done" answers the song.
    bool awaitingAnswer_ = false;
    std::string requestedSong_;
    std::string answeredFor_;
};

}  // namespace zelvaro
