#pragma once
// The text rules of the lyrics search: song names taken apart into artist, title and
// words, the search address made safe to send, links found on result and lyric pages,
// and the test whether an extracted text reads like lyrics. All pure functions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/regex/regex.h"

namespace zelvaro {

// The text before the first "-" of "Artist - Title", trimmed of characters 0..32;
// empty when there is no "-". The first hyphen counts even inside a word.
[[nodiscard]] std::string ArtistOf(std::string_view name);
// The text after the first "-", trimmed; the whole name, trimmed, without a "-".
[[nodiscard]] std::string TitleOf(std::string_view name);

// Words split at spaces, where a double-quoted run is one word ("" gives an empty
// word, an unmatched opening quote is dropped).
[[nodiscard]] std::vector<std::string> SplitQuotedWords(std::string_view text);

// The address as sent: each character Windows-1252 has becomes that byte, any other
// character its UTF-8 bytes, and every byte of 128 or more becomes "%XX".
[[nodiscard]] std::string EncodeHighBytes(std::string_view address);

// The fixed lyrics site's page for a song: "http://host/<first char>/<name>.html"
// from the name in ASCII lower case with " - " as "/" and without "'". Nothing for an
// empty name.
[[nodiscard]] std::optional<std::string> FixedSiteLink(std::string_view host,
                                                       std::string_view searchName);

// The first link on a results page to the site `url` names (with or without a leading
// "http://www." or "www."), as the unquoted "<a href=" links of a results page carry
// it; nothing when there is none or the url makes no usable expression.
// Matching gives up (no link) at `deadline`.
[[nodiscard]] std::optional<std::string> FindResultsLink(
    std::string_view resultsPage, std::string_view url,
    Regex::Deadline deadline = Regex::Deadline::max());

// The target of the last "href=" in `text`, made absolute against `base`, the address
// of the page the text came from ("../" climbs a folder, "/" starts at the host).
[[nodiscard]] std::optional<std::string> FindLinkBefore(std::string_view text,
                                                        std::string_view base);

// Whether a text extracted by a site's expression is lyrics: at least 5 characters,
// and after cleanup at least 3 lines, more when the 2nd, 3rd or 4th line is blank.
[[nodiscard]] bool LooksLikeLyrics(std::string_view text);

// The number of characters (UTF-8 code points) in the first `bytes` bytes.
[[nodiscard]] std::size_t CharacterCount(std::string_view utf8);
// The byte length of the first `characters` characters (all of it when shorter).
[[nodiscard]] std::size_t BytesOfCharacters(std::string_view utf8, std::size_t characters);

}  // namespace zelvaro
