#include "plugin/core/lyrics/lyrics_time.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

namespace zelvaro {
namespace {

// A whole decimal number with an optional sign and nothing else around it, as the
// editor's texts hold; nothing when the text is anything else.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return value;
}

std::string_view Piece(std::string_view text, std::size_t from, std::size_t count) {
    return from >= text.size() ? std::string_view{} : text.substr(from, count);
}

}  // namespace

std::int32_t LyricsTimeFromString(std::string_view text, const LogFunction& log) {
    const std::size_t colon = text.find(':');
    // Positions relative to the colon; without one the minutes are the empty text.
    const std::string_view minutes = colon == std::string_view::npos ? "" : text.substr(0, colon);
    const std::size_t after = colon == std::string_view::npos ? 0 : colon + 1;
    const std::string_view parts[] = {minutes, Piece(text, after, 2), Piece(text, after + 3, 2)};
    const std::int64_t weights[] = {60000, 1000, 10};
    std::int64_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        const auto value = ParseInteger(parts[i]);
        if (!value) {
            if (log) {
                log("TFormMain.LyricsTimeFromString[" + std::string(text) + "]",
                    "'" + std::string(parts[i]) + "' is not a valid integer value");
            }
            break;
        }
        sum += *value * weights[i];
    }
    // Saturate rather than wrap for absurd minute counts.
    if (sum > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (sum < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(sum);
}

std::string LyricsTimeToString(std::int32_t ms) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d:%02d.%02d", ms / 60000, (ms / 1000) % 60,
                  (ms % 1000) / 10);
    return buffer;
}

}  // namespace zelvaro
