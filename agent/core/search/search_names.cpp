/*
 * Pure text helpers for the lyrics search: they split "Artist - Title" names and quoted word
 * lists, and percent-encode non-ASCII address bytes after mapping them to Windows-1252. Others
 * build a fixed site's page address, pull links out of result and lyric pages by regular
 * expression or plain scanning, and judge whether extracted text looks like lyrics. Character
 * counts walk UTF-8 with text::NextCodePoint, so a multi-byte character counts once.
 */
#include "agent/core/search/search_names.h"

#include "agent/core/pagetext/page_text.h"
#include "agent/core/search/text_lines.h"
#include "shared/regex/regex.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

bool IsRegexSpace(char c) {
    // What "\s" matches outside Unicode mode.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool Contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// `s` without its last "/" and what follows; unchanged without a "/".
std::string_view CutAtLastSlash(std::string_view s) {
    const std::size_t slash = s.rfind('/');
    return slash == std::string_view::npos ? s : s.substr(0, slash);
}

}  // namespace

std::string ArtistOf(std::string_view name) {
    // Only the first "-" splits: "A-ha - Take On Me" gives artist "A" and, in TitleOf, title "ha -
    // Take On Me".
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) {
        return {};
    }
    return std::string(text::Trim(name.substr(0, dash)));
}

std::string TitleOf(std::string_view name) {
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) {
        return std::string(text::Trim(name));
    }
    return std::string(text::Trim(name.substr(dash + 1)));
}

std::vector<std::string> SplitQuotedWords(std::string_view text) {
    std::vector<std::string> words;
    std::string_view rest = text::Trim(text);
    while (!rest.empty()) {
        if (rest.front() == '"') {
            rest.remove_prefix(1);
            // Without a closing quote the opening quote is already removed, so the rest falls
            // through to a plain split at the next space.
            if (const std::size_t quote = rest.find('"'); quote != std::string_view::npos) {
                words.emplace_back(rest.substr(0, quote));
                rest = text::Trim(rest.substr(quote + 1));
                continue;
            }
        }
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos) {
            words.emplace_back(rest);
            break;
        }
        words.emplace_back(rest.substr(0, space));
        rest = text::Trim(rest.substr(space + 1));
    }
    return words;
}

std::string EncodeHighBytes(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    const auto appendByte = [&](unsigned char b) {
        if (b < 128) {
            out.push_back(static_cast<char>(b));
            return;
        }
        out.push_back('%');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    };
    std::size_t pos = 0;
    while (pos < address.size()) {
        const std::size_t start = pos;
        // NextCodePoint moves pos past the character it reads, so start..pos are that character's
        // bytes.
        const char32_t cp = text::NextCodePoint(address, pos);
        // A one-byte replacement character read from a byte of 128 or more marks a stray byte, not
        // a real U+FFFD, and such bytes are escaped as they stand. For example "é" (UTF-8 C3 A9)
        // maps to the code page byte E9 and is sent as "%E9".
        const bool valid = !(cp == 0xFFFD && pos == start + 1 &&
                             static_cast<unsigned char>(address[start]) >= 128);
        if (valid && cp >= 128) {
            if (const auto byte = text::Windows1252ByteFor(cp)) {
                appendByte(*byte);
                continue;
            }
        }
        // ASCII, a character the code page lacks, or a stray byte: its bytes as they are.
        for (std::size_t i = start; i < pos; ++i) {
            appendByte(static_cast<unsigned char>(address[i]));
        }
    }
    return out;
}

std::optional<std::string> FixedSiteLink(std::string_view host, std::string_view searchName) {
    std::string s = text::AsciiLower(searchName);
    std::string cleaned;
    cleaned.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 3, " - ") == 0) {
            cleaned.push_back('/');
            i += 2;
        } else if (s[i] != '\'') {
            cleaned.push_back(s[i]);
        }
    }
    if (cleaned.empty()) {
        return std::nullopt;
    }
    std::size_t firstEnd = 0;
    (void)text::NextCodePoint(cleaned, firstEnd);
    return "http://" + std::string(host) + "/" + cleaned.substr(0, firstEnd) + "/" + cleaned +
           ".html";
}

std::optional<std::string> FindResultsLink(std::string_view resultsPage, std::string_view url,
                                           Regex::Deadline deadline) {
    std::string site(url);
    // Dots match any character here, as they always have in filter urls.
    const Regex prefix("(http://www.|www.)(.*)");
    if (const MatchResult m = prefix.Match(site); m.matched()) {
        site = std::string(m.match.Text(site, 2));
    }
    // The lazy ".*?" ends the link at the first ".html", whitespace, ">" or "<", and that ending
    // is captured in group 1 too.
    const Regex link("<a href=((http://www|www)." + site + "/.*?(.html|\\s|>|<))");
    const MatchResult m = link.Match(resultsPage, 0, deadline);
    if (!m.matched() || !m.match.GroupMatched(1)) {
        return std::nullopt;
    }
    std::string found(m.match.Text(resultsPage, 1));
    if (!found.empty()) {
        const char last = found.back();
        // The character that ended the link is not part of it. "\s" also ends a link
        // at a tab or a line break, which is dropped just like a space.
        if (last == '<' || last == '>' || IsRegexSpace(last)) {
            found.pop_back();
        }
    }
    return found;
}

std::optional<std::string> FindLinkBefore(std::string_view text, std::string_view base) {
    const std::string lower = text::AsciiLower(text);
    // Searching a lower-cased copy finds "HREF=" as well; ASCII lowering keeps byte offsets, so
    // the position is used on the original text.
    const std::size_t href = lower.rfind("href=");
    if (href == std::string::npos) {
        return std::nullopt;
    }
    std::string_view link = text.substr(href + 5);
    if (CharacterCount(link) < 2) {
        return std::nullopt;
    }
    if (link.front() == '"') {
        link.remove_prefix(1);
    }
    for (std::size_t i = 0; i < link.size(); ++i) {
        const char c = link[i];
        // The link ends at a quote, angle bracket or whitespace, so an unquoted href=page.html>
        // yields "page.html".
        if (c == '"' || c == '>' || c == '<' || IsRegexSpace(c)) {
            link = link.substr(0, i);
            break;
        }
    }
    if (Contains(link, "www.") || Contains(link, "http://")) {
        return std::string(link);
    }
    if (CharacterCount(link) < 2) {
        return std::nullopt;
    }
    std::string_view dir = CutAtLastSlash(base);
    if (link.front() == '/') {
        const Regex hostPart("((http://|www).*?)(/|\\Z)");
        std::string result;
        if (const MatchResult m = hostPart.Match(dir); m.matched()) {
            result = std::string(m.match.Text(dir, 1));
        } else {
            result = std::string(dir);
        }
        return result + std::string(link);
    }
    std::string rest(link);
    while (Contains(rest, "../")) {
        rest.erase(0, 3);
        dir = CutAtLastSlash(dir);
    }
    if (rest.empty() || rest.front() != '/') {
        rest.insert(rest.begin(), '/');
    }
    return std::string(dir) + rest;
}

bool LooksLikeLyrics(std::string_view extracted) {
    if (CharacterCount(extracted) < 5) {
        return false;
    }
    const std::string cleaned = CleanLyricText(extracted);
    const std::vector<std::string_view> lines = SplitTextLines(cleaned);
    const std::size_t count = lines.size();
    if (count < 3) {
        return false;
    }
    // A blank 2nd, 3rd or 4th line asks for one more line each: 4, 5 and 6 at least.
    for (std::size_t i = 1; i <= 3 && i < count; ++i) {
        if (text::Trim(lines[i]).empty() && count < i + 3) {
            return false;
        }
    }
    return true;
}

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        (void)text::NextCodePoint(utf8, pos);
        ++count;
    }
    return count;
}

std::size_t BytesOfCharacters(std::string_view utf8, std::size_t characters) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < characters && pos < utf8.size(); ++i) {
        (void)text::NextCodePoint(utf8, pos);
    }
    return pos;
}

}  // namespace zelvaro
