/*
 * Turns a downloaded page body into UTF-8 text, and lyric fragments into plain lines.
 * PageTextFromBody cuts the body to kPageByteLimit and picks the charset: byte order mark, then
 * the Content-Type parameter, then the first decodable meta tag, else Windows-1252. It then
 * decodes, cuts at the first NUL, makes every line end CRLF and decodes entities. Meta tags are
 * read by a small attribute scanner that skips comments. CleanLyricText decodes entities, trims
 * each line, turns br tags into CRLF and removes every other tag.
 */
#include "agent/core/pagetext/page_text.h"

#include <algorithm>

#include "agent/core/pagetext/replace_every.h"
#include "shared/regex/regex.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// Stands for a line break while the br rules run. DecodeEntities has turned every such
// reference into "€" by then, so the marker cannot be confused with page text.
constexpr std::string_view kBreakMarker = "&euro;";

bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The attributes of one tag, read from just after its name up to its ">".
class TagAttributes {
public:
    TagAttributes(std::string_view s, std::size_t pos) : s_(s), pos_(pos) {}

    // The next attribute name (lower case) and value; nothing at the tag's end.
    bool Next(std::string& name, std::string_view& value) {
        while (pos_ < s_.size() && (IsHtmlSpace(s_[pos_]) || s_[pos_] == '/')) {
            ++pos_;
        }
        if (pos_ >= s_.size() || s_[pos_] == '>') {
            return false;
        }
        const std::size_t nameStart = pos_;
        while (pos_ < s_.size() && !IsHtmlSpace(s_[pos_]) && s_[pos_] != '=' && s_[pos_] != '>' &&
               s_[pos_] != '/') {
            ++pos_;
        }
        // Names are compared in lower case; values keep their case.
        name = text::AsciiLower(s_.substr(nameStart, pos_ - nameStart));
        SkipSpace();
        value = {};
        if (pos_ >= s_.size() || s_[pos_] != '=') {
            return true;
        }
        ++pos_;
        SkipSpace();
        if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\'')) {
            const char quote = s_[pos_++];
            // An unclosed quote runs the value to the end of the text and leaves pos_ one past the
            // end, which the callers' bounds checks treat as the tag's end.
            const std::size_t end = std::min(s_.find(quote, pos_), s_.size());
            value = s_.substr(pos_, end - pos_);
            pos_ = end + 1;
            return true;
        }
        const std::size_t start = pos_;
        while (pos_ < s_.size() && !IsHtmlSpace(s_[pos_]) && s_[pos_] != '>') {
            ++pos_;
        }
        value = s_.substr(start, pos_ - start);
        return true;
    }

    [[nodiscard]] std::size_t position() const { return pos_; }

private:
    void SkipSpace() {
        while (pos_ < s_.size() && IsHtmlSpace(s_[pos_])) {
            ++pos_;
        }
    }

    std::string_view s_;
    std::size_t pos_;
};

// The label after "charset=" in a meta tag's content attribute.
std::string_view CharsetInContent(std::string_view content) {
    // Matching uses a lower-case copy but reads from `content`, so offsets agree. For example,
    // "text/html; charset=UTF-8" gives "UTF-8".
    const std::string lower = text::AsciiLower(content);
    std::size_t at = lower.find("charset");
    while (at != std::string::npos) {
        std::size_t i = at + 7;
        while (i < content.size() && IsHtmlSpace(content[i])) {
            ++i;
        }
        if (i < content.size() && content[i] == '=') {
            ++i;
            while (i < content.size() && IsHtmlSpace(content[i])) {
                ++i;
            }
            if (i < content.size() && (content[i] == '"' || content[i] == '\'')) {
                const std::size_t end = content.find(content[i], i + 1);
                // An unclosed quote gives no label at all.
                if (end == std::string_view::npos) {
                    return {};
                }
                return content.substr(i + 1, end - i - 1);
            }
            std::size_t end = i;
            while (end < content.size() && !IsHtmlSpace(content[end]) && content[end] != ';') {
                ++end;
            }
            return content.substr(i, end - i);
        }
        // A "charset" not followed by "=" is skipped and the search goes on after it.
        at = lower.find("charset", at + 7);
    }
    return {};
}

// The charset label one meta tag declares (empty when none). `pos` moves past the
// tag's attributes, so a page of unclosed tags is still read in one pass.
std::string_view MetaTagCharsetLabel(std::string_view s, std::size_t& pos) {
    TagAttributes attributes(s, pos);
    std::string name;
    std::string_view value;
    std::string_view charset;
    std::string_view content;
    bool contentType = false;
    while (attributes.Next(name, value)) {
        // The first charset and the first content attribute win, while the last http-equiv decides
        // contentType.
        if (name == "charset" && charset.empty()) {
            charset = value;
        } else if (name == "content" && content.empty()) {
            content = value;
        } else if (name == "http-equiv") {
            contentType = text::EqualsIgnoreAsciiCase(value, "content-type");
        }
    }
    pos = attributes.position();
    // A charset attribute wins over a content-type declaration; content is read only when
    // http-equiv names content-type.
    if (charset.empty() && contentType) {
        charset = CharsetInContent(content);
    }
    return charset;
}

// Labels of charsets with units wider than a byte. A meta tag we could read as ASCII
// cannot be in one of them: browsers take UTF-8 then.
bool IsWideCharsetLabel(std::string_view label) {
    const std::string name = text::AsciiLower(text::Trim(label));
    for (const std::string_view wide : {"utf-16", "utf16", "utf-32", "utf32", "ucs-2", "ucs2",
                                        "ucs-4", "ucs4", "unicode", "csunicode"}) {
        // Prefix match, so "utf-16le" and "UTF-32BE" count as wide too.
        if (name.starts_with(wide)) {
            return true;
        }
    }
    return false;
}

// The charset a label names, for the built-in decoders or else for `extra`.
std::optional<PageCharset> CharsetOfLabel(std::string_view label,
                                          const text::CharsetDecoder* extra) {
    if (const auto builtIn = text::CharsetFromLabel(label)) {
        return PageCharset{*builtIn, {}};
    }
    if (extra != nullptr && !label.empty() && extra->Knows(label)) {
        return PageCharset{std::nullopt, std::string(text::Trim(label))};
    }
    return std::nullopt;
}

// The first charset a meta tag declares that can be decoded.
std::optional<PageCharset> MetaTagsCharset(std::string_view s, const text::CharsetDecoder* extra) {
    std::size_t pos = s.find('<');
    while (pos != std::string_view::npos) {
        // Comments are skipped whole; an unclosed comment ends the search with nothing.
        if (s.substr(pos, 4) == "<!--") {
            const std::size_t end = s.find("-->", pos + 4);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            pos = s.find('<', end + 3);
            continue;
        }
        // "<meta" must be followed by a space or "/", so "<metadata" is not read. The pos + 5 <
        // size test keeps s[pos + 5] in range.
        if (pos + 5 < s.size() && text::EqualsIgnoreAsciiCase(s.substr(pos, 5), "<meta") &&
            (IsHtmlSpace(s[pos + 5]) || s[pos + 5] == '/')) {
            std::size_t after = pos + 5;
            const std::string_view label = MetaTagCharsetLabel(s, after);
            if (auto charset = CharsetOfLabel(label, extra)) {
                if (IsWideCharsetLabel(label)) {
                    charset = PageCharset{text::Charset::Utf8, {}};
                }
                return charset;
            }
            // A meta tag without a usable charset: the search resumes after its attributes. min
            // guards the one-past-the-end position left by an unclosed quote.
            pos = s.find('<', std::min(after, s.size()));
            continue;
        }
        pos = s.find('<', pos + 1);
    }
    return std::nullopt;
}

void AppendTrimmedLines(std::string& out, std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Every piece gets CRLF, including the last, and an ending break adds no empty line:
        // "a\nb" and "a\nb\n" both give "a\r\nb\r\n". Empty input gives empty output.
        const std::size_t end = std::min(s.find_first_of("\r\n", pos), s.size());
        out.append(text::Trim(s.substr(pos, end - pos)));
        out.append(kCrLf);
        if (end == s.size()) {
            break;
        }
        // CRLF counts as one break; a lone CR or LF is one break, and LF followed by CR is two.
        pos = end + ((s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1);
    }
}

// A step whose expression fails hands the text on unchanged, as ReplaceAll does.
void ReplaceMatches(std::string& s, const Regex& re, std::string_view replacement) {
    s = re.ReplaceAll(s, replacement);
}

}  // namespace

std::string NormalizeLineEnds(std::string_view text) {
    std::string s(text);
    // Pairs go first so each becomes one break before single CR and LF are handled. Any "@"
    // already in the text also becomes CRLF: "a\n\rb@c" gives "a\r\nb\r\nc".
    ReplaceEvery(s, "\r\n", "@");
    ReplaceEvery(s, "\n\r", "@");
    ReplaceEvery(s, "\r", "@");
    ReplaceEvery(s, "\n", "@");
    ReplaceEvery(s, "@", kCrLf);
    return s;
}

std::string CleanLyricText(std::string_view fragment) {
    // Matches only all-lower or all-upper br with up to three characters before ">", as in "<br
    // />".
    static const Regex brBeforeBreak("(<br.?.?.?>&euro;)|(<BR.?.?.?>&euro;)");
    static const Regex br("(<br.?.?.?>)|(<BR.?.?.?>)");
    static const Regex tag("<.*?>");

    const std::string decoded = DecodeEntities(fragment);
    std::string s;
    s.reserve(decoded.size() + decoded.size() / 8);
    // Each line now ends in CRLF, which is turned into the marker next.
    AppendTrimmedLines(s, decoded);
    ReplaceEvery(s, "\r\n", kBreakMarker);
    ReplaceEvery(s, "\n\r", kBreakMarker);
    ReplaceEvery(s, "\r", kBreakMarker);
    ReplaceEvery(s, "\n", kBreakMarker);
    // A br right at a line's end merges with that line's break into one CRLF. For example,
    // "a<br>\nb" becomes "a<br>&euro;b&euro;" and then "a\r\nb&euro;", not an empty line.
    ReplaceMatches(s, brBeforeBreak, kCrLf);
    ReplaceEvery(s, kBreakMarker, kCrLf);
    ReplaceMatches(s, br, kCrLf);
    ReplaceMatches(s, tag, "");
    return s;
}

// Without an extra decoder every result has a built-in charset.
std::optional<text::Charset> CharsetFromMetaTags(std::string_view bytes) {
    if (const auto charset = MetaTagsCharset(bytes, nullptr)) {
        return charset->builtIn;
    }
    return std::nullopt;
}

PageCharset DeclaredPageCharset(std::string_view bytes, std::string_view contentType,
                                const text::CharsetDecoder* extra) {
    // Precedence is byte order mark, then the Content-Type header, then meta tags, then
    // Windows-1252.
    if (const auto mark = text::SniffByteOrderMark(bytes)) {
        return PageCharset{mark->charset, {}};
    }
    if (auto declared = CharsetOfLabel(text::CharsetParameter(contentType), extra)) {
        return *declared;
    }
    if (auto meta = MetaTagsCharset(bytes, extra)) {
        return *meta;
    }
    return PageCharset{text::Charset::Windows1252, {}};
}

std::string PageTextFromBody(std::string_view body, std::string_view contentType,
                             const text::CharsetDecoder* extra) {
    std::string_view bytes = body.substr(0, kPageByteLimit);
    const PageCharset charset = DeclaredPageCharset(bytes, contentType, extra);
    std::string page;
    if (charset.builtIn) {
        // The mark is removed only for built-in charsets; a mark always gives a built-in charset,
        // so the else branch never sees one.
        if (const auto mark = text::SniffByteOrderMark(bytes)) {
            bytes.remove_prefix(mark->length);
        }
        // Only a body cut at the limit has its tail passed through DropSplitTail for the chosen
        // charset.
        if (body.size() > kPageByteLimit) {
            bytes = text::DropSplitTail(bytes, *charset.builtIn);
        }
        page = text::DecodeCharset(bytes, *charset.builtIn);
    } else {
        // A label without a built-in charset comes only from a non-null `extra` (CharsetOfLabel),
        // so this call has a decoder.
        page = extra->Decode(charset.label, bytes);
    }
    // Everything from the first NUL on is dropped.
    if (const std::size_t nul = page.find('\0'); nul != std::string::npos) {
        page.resize(nul);
    }
    return DecodeEntities(NormalizeLineEnds(page));
}

}  // namespace zelvaro
