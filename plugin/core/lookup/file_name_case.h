#pragma once
// File names compared without regard to letter case, as the lyrics lookup compares
// them: simple case folding of the scripts that song names commonly use (Latin with
// its Windows-1252 and Latin Extended-A letters, Greek, Cyrillic). Bytes that are not
// valid UTF-8 stay as they are, so different names never fold to the same key by
// accident of decoding.

#include <string>
#include <string_view>

namespace zelvaro {

[[nodiscard]] std::string FoldFileNameCase(std::string_view name);

// Hash and equality of the folded forms, without building them: Hash(a) == Hash(b)
// whenever FoldedEqual(a, b), which holds exactly when the folded forms are equal.
[[nodiscard]] std::size_t FoldedNameHash(std::string_view name);
[[nodiscard]] bool FoldedNamesEqual(std::string_view a, std::string_view b);

}  // namespace zelvaro
