// A page as it arrives (with a Content-Type taken from the input's first line) and the
// cleanup of its text: no crash, and valid UTF-8 in gives valid UTF-8 out.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "agent/core/pagetext/page_text.h"
#include "fuzz/support/require.h"
#include "shared/text/text_codec.h"

namespace {

using zelvaro::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvaro;
    const std::string_view in(reinterpret_cast<const char*>(data), size);

    const std::string cleaned = CleanLyricText(in);
    if (text::IsValidUtf8(in)) {
        Require(text::IsValidUtf8(cleaned), "CleanLyricText broke valid UTF-8");
    }

    const std::size_t eol = in.find('\n');
    const std::string_view contentType = eol == std::string_view::npos ? "" : in.substr(0, eol);
    const std::string_view body = eol == std::string_view::npos ? in : in.substr(eol + 1);
    const std::string page = PageTextFromBody(body, contentType);
    Require(text::IsValidUtf8(page), "page text is not valid UTF-8");
    Require(page.find('\0') == std::string::npos, "page text holds a NUL");
    Require(text::IsValidUtf8(CleanLyricText(page)), "cleaned page text is not valid UTF-8");
    return 0;
}
