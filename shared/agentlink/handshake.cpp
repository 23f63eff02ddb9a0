/*
 * Checks what one side of the agent link receives from the other, refusing handles and text
 * records the link must not act on.
 */
#include "shared/agentlink/handshake.h"

#include <limits>

#include "shared/msg/copy_data.h"

namespace zelvaro::agentlink {

bool IsPeerWindow(std::int64_t named, msg::WindowHandle receiver) {
    // A zero, negative or oversized number, the broadcast handle or the receiver's own handle is
    // refused.
    return named > 0 && named <= std::numeric_limits<msg::WindowHandle>::max() &&
           named != msg::HWND_BROADCAST && named != receiver;
}

bool AcceptTextRecord(std::uint32_t msg, std::string_view payload, std::string& text) {
    if (msg != msg::WM_COPYDATA) {
        return false;
    }
    const auto record = msg::ParseTextRecord(payload);
    if (!record || record->dwData != msg::kTextRecordTag || record->text.empty()) {
        return false;
    }
    text.assign(record->text);
    return true;
}

}  // namespace zelvaro::agentlink
