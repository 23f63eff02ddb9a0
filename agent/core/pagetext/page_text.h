#pragma once
// From a downloaded page to plain lyric text: the page as the search sees it (decoded,
// CR LF line ends, references decoded), and the cleanup of the fragment a site's
// expression cut out of it (trimmed lines, line breaks from the page and from br tags,
// no other tags).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "agent/core/pagetext/entities.h"
#include "shared/text/charset.h"

namespace zelvaro {

// How much of a page body the search looks at.
inline constexpr std::size_t kPageByteLimit = 89'999;

// Every line end of any kind (CR LF, LF CR, CR, LF) and every "@" becomes CR LF.
[[nodiscard]] std::string NormalizeLineEnds(std::string_view text);

// The final text of an extracted fragment: references decoded, each line trimmed and
// ended by CR LF, a br tag at the end of a line giving one break and not two, every
// other br tag a break, every other tag removed.
[[nodiscard]] std::string CleanLyricText(std::string_view fragment);

// The charset a <meta charset> or <meta http-equiv="Content-Type"> tag in the page's
// bytes declares (the first one the built-in decoders read; comments are skipped).
[[nodiscard]] std::optional<text::Charset> CharsetFromMetaTags(std::string_view bytes);

// The charset a page is read in: a built-in one, or else one `extra` reads, by label.
struct PageCharset {
    std::optional<text::Charset> builtIn;
    std::string label;  // when not built in
};

// What the byte-order mark, else the Content-Type header, else the first usable meta
// tag declares; Windows-1252 when none declares a charset that can be decoded.
[[nodiscard]] PageCharset DeclaredPageCharset(std::string_view bytes, std::string_view contentType,
                                              const text::CharsetDecoder* extra);

// The text a page offers the search: at most the first kPageByteLimit bytes of the
// body, decoded from its declared charset (built in, or through `extra` when given),
// up to the first NUL character, with line ends normalized and references decoded.
[[nodiscard]] std::string PageTextFromBody(std::string_view body, std::string_view contentType,
                                           const text::CharsetDecoder* extra = nullptr);

}  // namespace zelvaro
