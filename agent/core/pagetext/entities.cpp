#include "agent/core/pagetext/entities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "agent/core/pagetext/replace_every.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

// Why one walk gives what the 270 passes give (the table test checks every premise):
//
// Reference rows. Every row before the repair rows has the pattern "&" body ";" with a
// body of [#A-Za-z0-9]. A body holds neither "&" nor ";", so an occurrence is fixed by
// its "&" and ends at the first ";" after it: occurrences never overlap, a pass replaces
// all of its own, and an occurrence in the input stays untouched until its row runs.
// Every replacement is either "&" or free of [&;#A-Za-z0-9], so it cannot be part of a
// later pattern except as the "&" that starts one. Such a new occurrence is that "&"
// plus the untouched input up to the next ";"; it is replaced only if its row comes
// after the row that wrote the "&" (a pass never rescans its own output), and as its
// body holds no "&" it swallows no occurrence of the input. So: at each "&" of the
// input, follow rows while each comes later than the one before.
//
// Repair rows. The first of them are "Ã" plus one character without a C3 byte, so
// their occurrences cannot overlap (a C3 byte starts each and appears nowhere else in
// them). Their replacements are one character whose C3 lead is not followed by 83, or
// nothing for the last of them; neither makes a new occurrence for a later one of these
// rows. So one walk handles them all; the rows after them run as ordinary passes, on
// the result, and see what the removal joined.

struct NamedReference {
    const char* name;
    char32_t codePoint;
    const char* special;  // the replacement when it is not the code page's byte
};

// The named references in their order, each followed by its decimal reference.
constexpr std::array<NamedReference, 125> kNamed = {{
    {"nbsp", 160, " "},        {"iexcl", 161, nullptr},   {"curren", 164, nullptr},
    {"cent", 162, nullptr},    {"pound", 163, nullptr},   {"yen", 165, nullptr},
    {"brvbar", 166, nullptr},  {"sect", 167, nullptr},    {"uml", 168, nullptr},
    {"copy", 169, nullptr},    {"ordf", 170, nullptr},    {"laquo", 171, nullptr},
    {"not", 172, nullptr},     {"shy", 173, nullptr},     {"reg", 174, nullptr},
    {"macr", 175, nullptr},    {"deg", 176, nullptr},     {"plusmn", 177, nullptr},
    {"sup2", 178, nullptr},    {"sup3", 179, nullptr},    {"acute", 180, nullptr},
    {"micro", 181, nullptr},   {"para", 182, nullptr},    {"middot", 183, nullptr},
    {"cedil", 184, nullptr},   {"sup1", 185, nullptr},    {"ordm", 186, nullptr},
    {"raquo", 187, nullptr},   {"frac14", 188, nullptr},  {"frac12", 189, nullptr},
    {"frac34", 190, nullptr},  {"iquest", 191, nullptr},  {"times", 215, nullptr},
    {"divide", 247, nullptr},  {"Agrave", 192, nullptr},  {"Aacute", 193, nullptr},
    {"Acirc", 194, nullptr},   {"Atilde", 195, nullptr},  {"Auml", 196, nullptr},
    {"Aring", 197, nullptr},   {"AElig", 198, nullptr},   {"Ccedil", 199, nullptr},
    {"Egrave", 200, nullptr},  {"Eacute", 201, nullptr},  {"Ecirc", 202, nullptr},
    {"Euml", 203, nullptr},    {"Igrave", 204, nullptr},  {"Iacute", 205, nullptr},
    {"Icirc", 206, nullptr},   {"Iuml", 207, nullptr},    {"ETH", 208, nullptr},
    {"Ntilde", 209, nullptr},  {"Ograve", 210, nullptr},  {"Oacute", 211, nullptr},
    {"Ocirc", 212, nullptr},   {"Otilde", 213, nullptr},  {"Ouml", 214, nullptr},
    {"Oslash", 216, nullptr},  {"Ugrave", 217, nullptr},  {"Uacute", 218, nullptr},
    {"Ucirc", 219, nullptr},   {"Uuml", 220, nullptr},    {"Yacute", 221, nullptr},
    {"THORN", 222, nullptr},   {"szlig", 223, nullptr},   {"agrave", 224, nullptr},
    {"aacute", 225, nullptr},  {"acirc", 226, nullptr},   {"atilde", 227, nullptr},
    {"auml", 228, nullptr},    {"aring", 229, nullptr},   {"aelig", 230, nullptr},
    {"ccedil", 231, nullptr},  {"egrave", 232, nullptr},  {"eacute", 233, nullptr},
    {"ecirc", 234, nullptr},   {"euml", 235, nullptr},    {"igrave", 236, nullptr},
    {"iacute", 237, nullptr},  {"icirc", 238, nullptr},   {"iuml", 239, nullptr},
    {"eth", 240, nullptr},     {"ntilde", 241, nullptr},  {"ograve", 242, nullptr},
    {"oacute", 243, nullptr},  {"ocirc", 244, nullptr},   {"otilde", 245, nullptr},
    {"ouml", 246, nullptr},    {"oslash", 248, nullptr},  {"ugrave", 249, nullptr},
    {"uacute", 250, nullptr},  {"ucirc", 251, nullptr},   {"uuml", 252, nullptr},
    {"yacute", 253, nullptr},  {"thorn", 254, nullptr},   {"yuml", 255, nullptr},
    {"OElig", 338, nullptr},   {"oelig", 339, nullptr},   {"Scaron", 352, nullptr},
    {"scaron", 353, nullptr},  {"Yuml", 376, nullptr},    {"circ", 710, nullptr},
    {"tilde", 732, nullptr},   {"ensp", 8194, " "},       {"emsp", 8195, " "},
    {"thinsp", 8201, "?"},     {"zwnj", 8204, "?"},       {"zwj", 8205, "?"},
    {"lrm", 8206, "?"},        {"rlm", 8207, "?"},        {"ndash", 8211, nullptr},
    {"mdash", 8212, nullptr},  {"lsquo", 8216, nullptr},  {"rsquo", 8217, nullptr},
    {"sbquo", 8218, nullptr},  {"ldquo", 8220, nullptr},  {"rdquo", 8221, nullptr},
    {"bdquo", 8222, nullptr},  {"dagger", 8224, nullptr}, {"Dagger", 8225, nullptr},
    {"hellip", 8230, nullptr}, {"permil", 8240, nullptr}, {"lsaquo", 8249, nullptr},
    {"rsaquo", 8250, nullptr}, {"euro", 8364, nullptr},
}};

// The character a Windows-1252 byte stands for, as UTF-8.
std::string CodePageCharacter(unsigned char byte) {
    std::string out;
    text::AppendUtf8(out, text::Windows1252CodePoint(byte));
    return out;
}

std::vector<EntityReplacement> BuildReplacements() {
    std::vector<EntityReplacement> rows;
    rows.reserve(270);
    const auto add = [&](std::string pattern, std::string replacement) {
        rows.push_back({std::move(pattern), std::move(replacement)});
    };
    add("&quot;", "\"");
    add("&#45;", "-");
    add("&#33;", "!");
    add("&#40;", "(");
    add("&#41;", ")");
    add("&#34;", "\"");
    add("&#39;", "'");
    add("&amp;", "&");
    add("&#38;", "&");
    add("&lt;", "<");
    add("&#60;", "<");
    add("&gt;", ">");
    add("&#62;", ">");
    for (const NamedReference& n : kNamed) {
        std::string replacement;
        if (n.special != nullptr) {
            replacement = n.special;
        } else {
            // Every name without an exception has a byte in the code page.
            replacement = CodePageCharacter(text::Windows1252ByteFor(n.codePoint).value_or('?'));
        }
        add(std::string("&") + n.name + ";", replacement);
        add("&#" + std::to_string(static_cast<std::uint32_t>(n.codePoint)) + ";", replacement);
    }
    // UTF-8 bytes that were read as Windows-1252: the rows name the bytes, we match the
    // characters those bytes stand for.
    const auto repair = [&](std::string_view bytes, std::string_view to) {
        add(text::Windows1252ToUtf8(bytes), text::Windows1252ToUtf8(to));
    };
    repair("\xC3\xBC", "\xFC");
    repair("\xC3\x9F", "\xDF");
    repair("\xC3\x96", "\xD6");
    repair("\xC3\xB6", "\xF6");
    repair("\xC3\xA4", "\xE4");
    repair("\xC3\x80", "");
    repair("\xE2\x80\x99", "'");
    return rows;
}

// What the single walk needs, derived once from the rows.
struct Walker {
    std::unordered_map<std::string_view, std::uint16_t> referenceRow;  // body -> row
    std::size_t maxBody = 0;
    std::size_t repairBegin = 0;  // first row that is not a reference
    std::size_t groupEnd = 0;     // end of the "Ã" + one character rows
    std::string groupLead;        // "Ã"

    explicit Walker(const std::vector<EntityReplacement>& rows) {
        while (repairBegin < rows.size() && rows[repairBegin].pattern.front() == '&') {
            const std::string& p = rows[repairBegin].pattern;
            const std::string_view body(p.data() + 1, p.size() - 2);
            referenceRow.emplace(body, static_cast<std::uint16_t>(repairBegin));
            maxBody = std::max(maxBody, body.size());
            ++repairBegin;
        }
        groupLead = rows[repairBegin].pattern.substr(0, 2);
        groupEnd = repairBegin;
        while (groupEnd < rows.size() && rows[groupEnd].pattern.starts_with(groupLead)) {
            ++groupEnd;
        }
    }

    // The row whose body starts at `bodyStart` and the offset after its ";".
    [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> RowAt(
        std::string_view s, std::size_t bodyStart) const {
        const std::size_t limit = std::min(s.size(), bodyStart + maxBody + 1);
        for (std::size_t i = bodyStart; i < limit; ++i) {
            if (s[i] == ';') {
                const auto it = referenceRow.find(s.substr(bodyStart, i - bodyStart));
                if (it == referenceRow.end()) {
                    return std::nullopt;
                }
                return std::pair<std::size_t, std::size_t>{it->second, i + 1};
            }
            if (s[i] == '&') {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
};

const Walker& TheWalker() {
    static const Walker walker(EntityReplacements());
    return walker;
}

std::string DecodeReferences(std::string_view s, const std::vector<EntityReplacement>& rows,
                             const Walker& w) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t amp = s.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(s, pos);
            break;
        }
        out.append(s, pos, amp - pos);
        std::size_t bodyStart = amp + 1;
        std::optional<std::size_t> previousRow;  // the row that wrote this "&", if any
        for (;;) {
            const auto hit = w.RowAt(s, bodyStart);
            if (!hit || (previousRow && hit->first <= *previousRow)) {
                out.push_back('&');
                pos = bodyStart;
                break;
            }
            const std::string& replacement = rows[hit->first].replacement;
            if (replacement == "&") {
                previousRow = hit->first;
                bodyStart = hit->second;
                continue;
            }
            out.append(replacement);
            pos = hit->second;
            break;
        }
    }
    return out;
}

std::string RepairGroup(std::string s, const std::vector<EntityReplacement>& rows,
                        const Walker& w) {
    std::size_t at = s.find(w.groupLead);
    if (at == std::string::npos) {
        return s;
    }
    std::string out;
    out.reserve(s.size());
    std::size_t copied = 0;
    while (at != std::string::npos) {
        std::size_t next = at + w.groupLead.size();
        for (std::size_t r = w.repairBegin; r < w.groupEnd; ++r) {
            const std::string& p = rows[r].pattern;
            if (s.compare(at, p.size(), p) == 0) {
                out.append(s, copied, at - copied);
                out.append(rows[r].replacement);
                copied = at + p.size();
                next = copied;
                break;
            }
        }
        at = s.find(w.groupLead, next);
    }
    out.append(s, copied);
    return out;
}

}  // namespace

const std::vector<EntityReplacement>& EntityReplacements() {
    static const std::vector<EntityReplacement> rows = BuildReplacements();
    return rows;
}

std::string DecodeEntities(std::string_view text) {
    const std::vector<EntityReplacement>& rows = EntityReplacements();
    const Walker& w = TheWalker();
    std::string out = RepairGroup(DecodeReferences(text, rows, w), rows, w);
    for (std::size_t r = w.groupEnd; r < rows.size(); ++r) {
        ReplaceEvery(out, rows[r].pattern, rows[r].replacement);
    }
    return out;
}

std::string DecodeEntitiesSequential(std::string_view text) {
    std::string out(text);
    for (const EntityReplacement& row : EntityReplacements()) {
        ReplaceEvery(out, row.pattern, row.replacement);
    }
    return out;
}

}  // namespace zelvaro
