#include "shared/agentlink/handshake.h"

#include "shared/msg/copy_data.h"

namespace zelvaro::agentlink {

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
