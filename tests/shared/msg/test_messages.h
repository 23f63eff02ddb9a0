#pragma once
// Messages the test peer understands.

#include <cstdint>

#include "shared/msg/message_constants.h"

namespace zelvaro::msg::test {

inline constexpr std::uint32_t kEcho = WM_USER + 1;  // answers wParam + lParam
inline constexpr std::uint32_t kData = WM_USER + 2;  // answers 1 and "reply:" + payload
inline constexpr std::uint32_t kCallBack =
    WM_USER + 3;  // sends kEcho(lParam, 1) to wParam, answers 10x
inline constexpr std::uint32_t kSleep = WM_USER + 4;  // sleeps lParam ms, answers 7
inline constexpr std::int64_t kHandled = 0x2A5C1003;  // answer to an accepted text record

// Sends the peer's own handle back to wParam as a text record.
inline std::uint32_t DiscoveryMessage() {
    return RegisterWindowMessage("zelvaro test discovery");
}

}  // namespace zelvaro::msg::test
