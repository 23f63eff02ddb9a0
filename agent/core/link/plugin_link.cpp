/*
 * Registers the discovery message, creates the agent window on the message layer and routes each
 * of its messages through WindowProc. A discovery request from a peer window stores that window
 * and answers it at once. Copy-data records are decoded and passed to the close or song-name
 * handler. SendToPlugin uses the stored window, so it fails until a discovery has arrived.
 */
#include "agent/core/link/plugin_link.h"

#include "shared/agentlink/handshake.h"

namespace zelvaro {

using namespace agentlink;

PluginLink::PluginLink(Handlers handlers) : handlers_(std::move(handlers)) {}

PluginLink::~PluginLink() = default;

bool PluginLink::Open() {
    // Registered before the window exists, so WindowProc never compares against an unset id.
    discoveryMessageId_ = msg::RegisterWindowMessage(kDiscoveryMessageName);
    auto created = msg::CreateWindow(kAgentWindowClass,
                                     [this](const msg::Message& m) { return WindowProc(m); });
    if (!created.window) {
        error_ = created.message;
        return false;
    }
    window_ = std::move(created.window);
    return true;
}

msg::WindowHandle PluginLink::Handle() const {
    return window_ ? window_->Handle() : msg::kNoWindow;
}

msg::MessageReply PluginLink::WindowProc(const msg::Message& m) {
    if (m.msg == discoveryMessageId_ && m.lParam == DiscoveryRequestCode) {
        if (!IsPeerWindow(m.wParam, Handle())) {
            return 0;
        }
        // A later broadcast replaces the stored window, so status strings go to the newest
        // plug-in.
        pluginWindow_ = static_cast<msg::WindowHandle>(m.wParam);
        // Sent from here, so the plug-in lists us before its broadcast returns.
        (void)msg::SendMessage(pluginWindow_, kReplyMessage, DiscoveryReplyCode, Handle());
        return 0;
    }
    if (m.msg == msg::WM_COPYDATA) {
        return OnPluginCommand(m.msg, m.payload);
    }
    return 0;
}

std::int64_t PluginLink::OnPluginCommand(std::uint32_t msg, std::string_view payload) {
    std::string text;
    if (!AcceptTextRecord(msg, payload, text)) {
        return 0;
    }
    if (text == kCloseCommand) {
        if (handlers_.close) {
            handlers_.close();
        }
    } else if (handlers_.songName) {
        handlers_.songName(text);
    }
    // Any accepted record is reported as handled, even when no handler is set.
    return CopyDataHandled;
}

bool PluginLink::SendToPlugin(std::string_view text) const {
    if (pluginWindow_ == msg::kNoWindow) {
        return false;
    }
    return msg::SendTextRecord(pluginWindow_, text).result == CopyDataHandled;
}

}  // namespace zelvaro
