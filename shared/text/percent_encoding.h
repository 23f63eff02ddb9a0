#pragma once
// "%" and two hex digits for a byte, as URLs and some file keys write it.

#include <string>
#include <string_view>

namespace zelvaro::text {

// The value of a hex digit (either case), -1 for any other character.
[[nodiscard]] int HexDigitValue(char c);

// Appends "%XY" for a byte, with upper-case hex digits.
void AppendPercentEscape(std::string& out, unsigned char byte);

// Replaces every "%" followed by two hex digits with the byte they name; a "%" that is
// not leaves as it is.
[[nodiscard]] std::string PercentDecode(std::string_view text);

}  // namespace zelvaro::text
