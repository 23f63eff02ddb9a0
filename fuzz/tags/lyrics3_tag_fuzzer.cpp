// The Lyrics3 reader on arbitrary file contents: it must end, stay inside the file and
// give either lyrics or an error, never both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugin/core/tags/lyrics3_tag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const zelvaro::MemoryByteSource source(bytes);
    const zelvaro::Lyrics3Result result = zelvaro::ReadLyrics3Tag(source);
    if (!result.error.empty() && !result.lyrics.empty()) {
        std::abort();
    }
    if (result.lyrics.find('\0') != std::string::npos || result.lyrics.size() > size) {
        std::abort();
    }
    return 0;
}
