// What zelvaro-lyrics prints: whatever the text, the escaped form holds no control
// character but line feeds, tabs and CR LF pairs, is valid UTF-8, and does not depend
// on how the text was split into pieces.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/require.h"
#include "shared/text/text_codec.h"
#include "tools/lyrics/terminal_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvaro;
    using fuzz::Require;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string whole = tools::EscapeForTerminal(in);

    Require(text::IsValidUtf8(whole), "escaped text is not valid UTF-8");
    std::size_t pos = 0;
    while (pos < whole.size()) {
        const char32_t cp = text::NextCodePoint(whole, pos);
        const bool crLf = cp == '\r' && pos < whole.size() && whole[pos] == '\n';
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        Require(!control || cp == '\n' || cp == '\t' || crLf, "a control character got through");
    }

    // The same text in two pieces, split where the first byte says.
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    tools::TerminalEscaper escaper;
    std::string pieces = escaper.Feed(in.substr(0, cut));
    pieces += escaper.Feed(in.substr(cut));
    pieces += escaper.Finish();
    Require(pieces == whole, "splitting the text changed its escaped form");
    return 0;
}
