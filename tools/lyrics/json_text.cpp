/*
 * Builds a quoted JSON string by decoding the text one code point at a time with
 * text::NextCodePoint and encoding each again with AppendUtf8, escaping quote, backslash, LF, CR
 * and tab by name.
 */
#include "tools/lyrics/json_text.h"

#include <cstdio>

#include "shared/text/text_codec.h"

namespace zelvaro::tools {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = text::NextCodePoint(text, pos);
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (cp < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
                    out += escaped;
                } else {
                    text::AppendUtf8(out, cp);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace zelvaro::tools
