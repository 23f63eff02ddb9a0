// Decodes arbitrary bytes as a text file: the text must always be valid UTF-8, and
// whatever valid UTF-8 we write must read back unchanged.

#include "shared/text/text_codec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include "fuzz/support/require.h"

namespace {

using zelvaro::fuzz::Require;

namespace text = zelvaro::text;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const text::DecodedText decoded = text::DecodeFileBytes(bytes);
    Require(text::IsValidUtf8(decoded.text));
    Require(text::DecodeFileBytes(text::EncodeForFile(decoded.text)).text == decoded.text);

    if (text::IsValidUtf8(bytes)) {
        Require(text::DecodeFileBytes(text::EncodeForFile(bytes)).text == bytes);
    }

    // Every byte has its character in Windows-1252 and comes back from it.
    const std::string wide = text::Windows1252ToUtf8(bytes);
    Require(text::IsValidUtf8(wide));
    const auto narrow = text::Utf8ToWindows1252(wide);
    Require(narrow.has_value() && *narrow == bytes);

    const std::string_view trimmed = text::Trim(bytes);
    Require(trimmed.empty() ||
            (!text::IsBlankOrControl(trimmed.front()) && !text::IsBlankOrControl(trimmed.back())));
    return 0;
}
