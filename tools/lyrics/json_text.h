#pragma once
// JSON string literals for the tools' --json output.

#include <string>
#include <string_view>

namespace zelvaro::tools {

// `text` (UTF-8) as a quoted JSON string; invalid bytes become U+FFFD.
[[nodiscard]] std::string JsonString(std::string_view text);

}  // namespace zelvaro::tools
