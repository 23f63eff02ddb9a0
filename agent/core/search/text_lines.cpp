/*
 * Splits text into lines at CR LF, LF or a lone CR, and rebuilds it either with CR LF after every
 * line or with trailing blanks and tabs cut and lines joined by CR LF. Both rebuilders go through
 * SplitTextLines.
 */
#include "agent/core/search/text_lines.h"

#include <utility>

namespace zelvaro {

std::vector<std::string_view> SplitTextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one line end, so "a\r\nb" gives two lines while "a\n\nb" gives three,
        // the middle one empty.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return lines;
}

std::string LinesWithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (const std::string_view line : SplitTextLines(text)) {
        out.append(line);
        out += "\r\n";
    }
    return out;
}

std::string LinesWithoutTrailingBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for (std::string_view line : SplitTextLines(text)) {
        if (!std::exchange(first, false)) {
            out += "\r\n";
        }
        const std::size_t end = line.find_last_not_of(" \t");
        out.append(line.substr(0, end == std::string_view::npos ? 0 : end + 1));
    }
    return out;
}

}  // namespace zelvaro
