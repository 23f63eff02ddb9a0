#pragma once
// HTML character references (and a few mis-decoded UTF-8 sequences) turned into single
// characters of the Windows-1252 code page, exactly as a fixed list of 270 literal
// replace-all passes does it. Text is UTF-8 here, so "a Windows-1252 byte" means the
// character that byte stands for: "&eacute;" becomes "é", "&euro;" becomes "€", and the
// repair rows match the Windows-1252 reading of UTF-8 bytes ("Ã¼" becomes "ü").

#include <string>
#include <string_view>
#include <vector>

namespace zelvaro {

struct EntityReplacement {
    std::string pattern;      // UTF-8, matched case-sensitively
    std::string replacement;  // UTF-8
};

// The 270 replacements in the order they are applied.
[[nodiscard]] const std::vector<EntityReplacement>& EntityReplacements();

// The result of applying every replacement in order, each to the whole text and for
// every occurrence, later ones seeing what earlier ones produced ("&amp;" followed by
// "lt;" ends as "<"). One pass over the text.
[[nodiscard]] std::string DecodeEntities(std::string_view text);

// The same by the literal 270 passes: slow, obviously right; the yardstick for
// DecodeEntities in tests, fuzzing and benchmarks.
[[nodiscard]] std::string DecodeEntitiesSequential(std::string_view text);

}  // namespace zelvaro
