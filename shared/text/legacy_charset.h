#pragma once
// Text files in the legacy code pages of non-Latin scripts (GBK, Shift-JIS,
// Windows-1251...): lyric files made on systems whose ANSI code page was not
// Windows-1252. They are neither UTF-16 with a mark nor valid UTF-8, so the charset is
// guessed from the bytes, or named by the user.

#include <optional>
#include <string>
#include <string_view>

namespace zelvaro::text {

// The legacy charset setting that guesses; any other value names a charset.
inline constexpr std::string_view kAutoLegacyCharset = "auto";

// True for "auto" (any letter case) and for an empty setting.
[[nodiscard]] bool IsAutoLegacyCharset(std::string_view legacyCharset);

// The charset of bytes that are not UTF-8, when they are confidently text of a
// non-Latin script: the detector names a charset of such a script, the bytes convert
// from it without error, and the text holds enough of that script's characters in
// words of their own. Nothing otherwise: Latin text (and anything too short to tell)
// stays with the caller's fallback. The name returned is one iconv converts from.
[[nodiscard]] std::optional<std::string> DetectLegacyCharset(std::string_view bytes);

// Bytes in `charset` (a name iconv knows) to UTF-8. Nothing when iconv does not know
// the charset, or, with `strict`, when some byte sequence is not valid in it;
// otherwise each invalid or cut-off sequence becomes one U+FFFD per byte.
[[nodiscard]] std::optional<std::string> ConvertToUtf8(std::string_view bytes,
                                                       std::string_view charset, bool strict);

}  // namespace zelvaro::text
