#pragma once
// The fixed values of the link between the display plug-in and the agent: the
// registered discovery message, the reply message and the answers each side gives.

#include <cstdint>
#include <string_view>

#include "shared/msg/message_constants.h"

namespace zelvaro::agentlink {

// The name both programs register to get the discovery message's number.
inline constexpr std::string_view kDiscoveryMessageName = "Osvikv Kkcby t4p8d{?f)";
// The agent's answer to a discovery broadcast, sent to the display window.
inline constexpr std::uint32_t kReplyMessage = msg::WM_USER + 153;

inline constexpr std::uint32_t DiscoveryRequestCode = 0x2A5C1001;
inline constexpr std::uint32_t DiscoveryReplyCode = 0x2A5C1002;
inline constexpr std::uint32_t CopyDataHandled = 0x2A5C1003;
inline constexpr std::uint32_t ReplyAdded = 0x2A5C1004;
inline constexpr std::uint32_t ReplyAlreadyKnown = 0x2A5C1005;

// The command that closes the agent; any other string the agent receives is a song.
inline constexpr std::string_view kCloseCommand = "ZelvaroCommand:Close";

// A window handle named in a discovery request or reply, as the other side's window:
// never 0, the broadcast handle, a number wider than a handle, or the receiving window
// itself (a send there would come straight back into the receiver's own handler, which
// would take its own statuses for requests and answer them again, without end).
[[nodiscard]] bool IsPeerWindow(std::int64_t named, msg::WindowHandle receiver);

// A text record is accepted only with tag 16 and a non-empty string; this gives the
// string, or nothing for a record to refuse.
[[nodiscard]] bool AcceptTextRecord(std::uint32_t msg, std::string_view payload, std::string& text);

}  // namespace zelvaro::agentlink
