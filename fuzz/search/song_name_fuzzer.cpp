// Song names taken apart: no crash, and the parts and words are pieces of the name;
// the search address that carries a name holds only ASCII.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "agent/core/search/search_names.h"
#include "fuzz/support/require.h"

namespace {

using zelvaro::fuzz::Require;

}  // namespace

// The name is taken as raw bytes, so each part and word must be a plain substring even when the
// input is not valid text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvaro;
    const std::string_view name(reinterpret_cast<const char*>(data), size);

    const std::string artist = ArtistOf(name);
    const std::string title = TitleOf(name);
    // An empty part is found at position 0, so a name with no artist or title still passes these
    // checks.
    Require(name.find(artist) != std::string_view::npos, "artist not part of the name");
    Require(name.find(title) != std::string_view::npos, "title not part of the name");
    // With a 10-byte name, a 6-byte artist leaves room for a title of at most 4 bytes.
    Require(artist.size() + title.size() <= name.size(), "parts longer than the name");

    std::size_t total = 0;
    for (const std::string& word : SplitQuotedWords(name)) {
        Require(name.find(word) != std::string_view::npos, "word not part of the text");
        // A word may hold a space only when the name contains a double quote somewhere.
        Require(word.find(' ') == std::string::npos || name.find('"') != std::string_view::npos,
                "unquoted word with a space");
        total += word.size();
    }
    Require(total <= name.size(), "words longer than the text");

    // Every byte of the encoded name must be below 128.
    for (const char c : EncodeHighBytes(name)) {
        Require(static_cast<unsigned char>(c) < 128, "a high byte left in the address");
    }
    (void)LooksLikeLyrics(name);
    return 0;
}
