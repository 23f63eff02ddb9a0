// A playlist file's bytes as the player reads them: decoded as text, split into
// entries, each entry resolved to a local path.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/core/playlist/playlist.h"
#include "shared/text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto text = zelvaro::text::DecodeFileBytes(bytes).text;
    for (const auto& entry : zelvaro::host::ParseM3uEntries(text)) {
        const auto path = zelvaro::host::ResolveEntry(entry, "/music/lists");
        if (!path.empty() && path.front() != '/') {
            __builtin_trap();  // a resolved entry is always absolute
        }
    }
    return 0;
}
