#pragma once
// WM_COPYDATA payloads: a u64 dwData, then cbData bytes. A text record is the
// payload whose bytes are a UTF-8 string and one zero byte (cbData = length + 1); it is
// sent with wParam 3, which no receiver reads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvaro::msg {

// The dwData that tags a text record between the display window and the agent.
inline constexpr std::uint64_t kTextRecordTag = 16;
// The wParam every WM_COPYDATA carries.
inline constexpr std::int64_t kCopyDataWParam = 3;

struct CopyData {
    std::uint64_t dwData = 0;
    std::string_view bytes;  // the cbData bytes, pointing into the payload
};

struct TextRecord {
    std::uint64_t dwData = 0;
    std::string_view text;  // the bytes before the first zero byte
};

[[nodiscard]] std::string BuildCopyData(std::uint64_t dwData, std::string_view bytes);
// The text, then one zero byte.
[[nodiscard]] std::string BuildTextRecord(std::string_view text,
                                          std::uint64_t dwData = kTextRecordTag);

// Nothing when the payload is shorter than its dwData.
[[nodiscard]] std::optional<CopyData> ParseCopyData(std::string_view payload);
// Nothing when the payload is shorter than its dwData or holds no zero byte (such a
// record is refused). Whether the tag and the text are acceptable is the receiver's
// own decision.
[[nodiscard]] std::optional<TextRecord> ParseTextRecord(std::string_view payload);

}  // namespace zelvaro::msg
