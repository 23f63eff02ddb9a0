#pragma once
// The time texts of the timing editor: minutes, ":", two-digit seconds, one separator
// character, two-digit hundredths ("1:23.45" is 83 450 ms).

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/core/log/plugin_log.h"

namespace zelvaro {

// Reads a time text. A part that is not a number is logged as
// "TFormMain.LyricsTimeFromString[<text>]" and the sum of the parts read before it is
// the result (0 when the minutes fail, also for a text without ":").
[[nodiscard]] std::int32_t LyricsTimeFromString(std::string_view text, const LogFunction& log);

// Milliseconds as a time text: minutes without leading zeros, seconds and hundredths
// with two digits.
[[nodiscard]] std::string LyricsTimeToString(std::int32_t ms);

}  // namespace zelvaro
