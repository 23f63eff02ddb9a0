/*
 * Builds the result in a new string from the stretches between matches, resuming each search just
 * past the last match, so "aaa" with pattern "aa" changes once and leaves the final "a".
 */
#pragma once
// Literal replace-all, left to right, never rescanning what it wrote.

#include <string>
#include <string_view>

namespace zelvaro {

inline void ReplaceEvery(std::string& text, std::string_view pattern,
                         std::string_view replacement) {
    std::size_t at = text.find(pattern);
    // An empty pattern leaves the text untouched.
    if (pattern.empty() || at == std::string::npos) {
        return;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    while (at != std::string::npos) {
        out.append(text, copied, at - copied);
        out.append(replacement);
        copied = at + pattern.size();
        at = text.find(pattern, copied);
    }
    out.append(text, copied);
    text = std::move(out);
}

}  // namespace zelvaro
