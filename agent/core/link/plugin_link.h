#pragma once
// The agent's end of the link to the display plug-in: the agent's main window on the
// message layer. It learns the plug-in's window from the plug-in's discovery broadcast
// (and answers it from inside the broadcast), takes song names and the close command
// as text records, and sends status strings back to the window of the latest broadcast.
//
// Runs on the thread that created it; handlers may be entered again while a send of
// this thread waits (a status sent to the plug-in while it is itself sending to us).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shared/msg/message_layer.h"

namespace zelvaro {

// The class name of the agent's window on the message layer.
inline constexpr std::string_view kAgentWindowClass = "ZelvaroAgent";

class PluginLink {
public:
    struct Handlers {
        // "ZelvaroCommand:Close" arrived: close the main window. Runs inside the
        // plug-in's send, so "Zelvaro Agent Closed" reaches it before its send returns.
        std::function<void()> close;
        // Any other accepted string: a song name to search for.
        std::function<void(const std::string&)> songName;
    };

    explicit PluginLink(Handlers handlers);
    ~PluginLink();
    PluginLink(const PluginLink&) = delete;
    PluginLink& operator=(const PluginLink&) = delete;

    // Creates the window; false (with Error()) when the message layer refuses.
    bool Open();
    [[nodiscard]] const std::string& Error() const { return error_; }
    // The agent window's handle; 0 before Open succeeded.
    [[nodiscard]] msg::WindowHandle Handle() const;

    [[nodiscard]] std::uint32_t DiscoveryMessageId() const { return discoveryMessageId_; }
    // The display window of the latest discovery broadcast; 0 before the first.
    [[nodiscard]] msg::WindowHandle PluginWindow() const { return pluginWindow_; }

    // The window's message procedure: discovery first, then the plug-in's commands.
    msg::MessageReply WindowProc(const msg::Message& m);
    // CopyDataHandled for an acceptable text record (which then goes to the handlers),
    // 0 for anything else.
    std::int64_t OnPluginCommand(std::uint32_t msg, std::string_view payload);
    // One string to the plug-in's window; true when it was handled. Before any
    // broadcast it reaches nobody.
    bool SendToPlugin(std::string_view text) const;

private:
    Handlers handlers_;
    std::uint32_t discoveryMessageId_ = 0;
    msg::WindowHandle pluginWindow_ = msg::kNoWindow;
    std::unique_ptr<msg::Window> window_;
    std::string error_;
};

// What the player watch does on each of its 100 ms ticks.
enum class PlayerWatchAction {
    None,          // the player runs
    CloseAgent,    // the player has gone and the window is minimized or maximized
    StopWatching,  // the player has gone but the user has the window open normally
};

[[nodiscard]] constexpr PlayerWatchAction PlayerWatchTick(bool playerRunning, bool windowNormal) {
    if (playerRunning) {
        return PlayerWatchAction::None;
    }
    return windowNormal ? PlayerWatchAction::StopWatching : PlayerWatchAction::CloseAgent;
}

}  // namespace zelvaro
