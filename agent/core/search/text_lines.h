#pragma once
// Text taken as a list of lines the way the agent's editor and its file writer take
// it: lines end at CR LF, LF or CR, and a line end at the very end starts no further
// line.

#include <string>
#include <string_view>
#include <vector>

namespace zelvaro {

[[nodiscard]] std::vector<std::string_view> SplitTextLines(std::string_view text);

// Every line followed by CR LF.
[[nodiscard]] std::string LinesWithCrLf(std::string_view text);

}  // namespace zelvaro
