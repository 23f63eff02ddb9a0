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

// The lines as the agent's editor saves them: blanks and tabs at their ends cut, joined
// by CR LF.
[[nodiscard]] std::string LinesWithoutTrailingBlanks(std::string_view text);

}  // namespace zelvaro
