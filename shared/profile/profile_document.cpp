/*
 * Holds INI text as a vector of Line records, each keeping its exact text and line end, classified
 * once as section header, key or other. Lookups scan the lines in order: each header switches the
 * current section on or off, and the first matching key line answers. Writes edit, insert or erase
 * Line records, and Text joins them back, so untouched lines are saved byte for byte.
 */
#include "shared/profile/profile_document.h"

#include "shared/platform/file_io.h"
#include "shared/text/text_codec.h"

#include <cstdint>
#include <unordered_set>

namespace zelvaro::profile {
namespace {

using text::EqualsIgnoreAsciiCase;
using text::IsBlankOrControl;
using text::Trim;

// A named string rather than a literal, so NewLineEnd can return a reference that outlives the
// call.
const std::string kCrLf = "\r\n";

bool HasLineBreakOrNul(std::string_view s) {
    // The explicit length 3 keeps the NUL in the set; a view built from the literal alone would
    // stop at it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool IsEnclosedInQuotes(std::string_view v) {
    return v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front();
}

// At most `count` characters of valid UTF-8 (continuation bytes are not counted).
std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Only lead bytes are counted, and the cut falls before the lead byte of character
        // count+1: for "héllo" with count 2, h and é make seen 2, so the cut at l gives "hé".
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == count) {
            return utf8.substr(0, i);
        }
    }
    return utf8;
}

std::string ValueOf(std::string_view raw) {
    // Trimming comes before unquoting, so blanks inside the quotes are kept: raw  ' 50 '  reads as
    // space, 50, space.
    std::string_view v = Trim(raw);
    if (IsEnclosedInQuotes(v)) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(FirstCharacters(v, kMaxValueLength));
}

// The value as it goes into the file so that a read gives it back.
std::string EncodeValue(std::string_view value) {
    // Mirrors ValueOf: a blank at either end would be trimmed and a value like 'a' would lose its
    // own quotes, so both are wrapped in double quotes that ValueOf strips again. An empty value
    // stays bare and reads back as "".
    const bool quote =
        !value.empty() && (IsBlankOrControl(value.front()) || IsBlankOrControl(value.back()) ||
                           IsEnclosedInQuotes(value));
    return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

// Keeps each name once (the first spelling), compared without regard to case.
class NameSet {
public:
    // The lowered copy is the key, and Insert is true only the first time, so callers keep the
    // first spelling: Main then MAIN lists Main once.
    bool Insert(std::string_view name) { return seen_.insert(text::AsciiLower(name)).second; }

private:
    std::unordered_set<std::string> seen_;
};

// Text that is not UTF-8 cannot be saved as itself: the file would no longer read as
// UTF-8, and every other value in it would come back as Windows-1252.
ProfileStatus CheckNames(std::string_view section, std::string_view key) {
    if (section.empty() || HasLineBreakOrNul(section) || !text::IsValidUtf8(section)) {
        return {ProfileError::InvalidName, "invalid section name \"" + std::string(section) + "\""};
    }
    // A key with "=" would split differently, one starting with "[" or ";" would read
    // as a section or a comment.
    if (key.empty() || HasLineBreakOrNul(key) || !text::IsValidUtf8(key) ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') {
        return {ProfileError::InvalidName, "invalid key name \"" + std::string(key) + "\""};
    }
    return {};
}

}  // namespace

// The sign is taken once before the digits, so "+-1" fails; "0x" with nothing after it goes to the
// decimal path, where the x fails.
std::optional<int> ParseProfileInt(std::string_view value) {
    std::string_view s = Trim(value);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        for (char c : s) {
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return std::nullopt;
            }
            magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
            // Checked after every digit, so the uint64 never overflows however long the text;
            // leading zeros cost nothing.
            if (magnitude > 0xFFFFFFFFu) {
                return std::nullopt;
            }
        }
        // Hexadecimal is a 32-bit pattern, as colours and flags are written.
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        if (negative) {
            // Negation works on the unsigned pattern: "-0x1" gives 0xFFFFFFFF, which converts to
            // -1, as "0xFFFFFFFF" does.
            bits = 0u - bits;
        }
        return static_cast<int>(bits);
    }
    if (s.empty()) {
        return std::nullopt;
    }
    // The negative limit is one larger so "-2147483648" parses while "2147483648" does not; that
    // magnitude is negated as 64 bits because it does not fit an int.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<int>(magnitude);
}

ProfileDocument::Line ProfileDocument::MakeLine(std::string text, std::string end) {
    Line line;
    line.text = std::move(text);
    line.end = std::move(end);
    Classify(line);
    return line;
}

void ProfileDocument::Classify(Line& line) {
    const std::string_view t = text::TrimLeft(line.text);
    // The test uses the left-trimmed text, so indented headers count, and text after the last ] is
    // dropped: "[ Main ] ; c" names Main. A lone "[" makes an empty-named section that no lookup
    // matches but that still ends the section above it.
    if (!t.empty() && t.front() == '[') {
        // The name runs to the last "]", or to the end of a line that has none.
        std::size_t close = t.rfind(']');
        if (close == std::string_view::npos || close == 0) {
            close = t.size();
        }
        line.kind = LineKind::Section;
        line.name = Trim(t.substr(1, close - 1));
        return;
    }
    if (t.empty() || t.front() == ';') {
        return;
    }
    // The = is found in the untrimmed text so valueStart indexes line.text directly. Key lines
    // before the first section are classified but never read, as no section is current there.
    const std::size_t eq = line.text.find('=');
    if (eq == std::string::npos) {
        return;
    }
    const std::string_view name = Trim(std::string_view(line.text).substr(0, eq));
    if (name.empty()) {
        return;
    }
    line.kind = LineKind::Key;
    line.name = name;
    line.valueStart = eq + 1;
}

void ProfileDocument::AddLine(std::string text, std::string end) {
    // Only the first break is remembered, so in a file mixing LF and CR LF new lines take the
    // first line's ending.
    if (lineEnd_.empty() && !end.empty()) {
        lineEnd_ = end;
    }
    lines_.push_back(MakeLine(std::move(text), std::move(end)));
}

ProfileDocument ProfileDocument::FromText(std::string_view utf8) {
    ProfileDocument doc;
    std::size_t start = 0;
    while (start < utf8.size()) {
        // A CR followed by LF is one break, any other CR or LF its own: "a\r\n\nb" gives a with CR
        // LF, an empty line with LF, and b with none. A final break adds no empty line, and empty
        // text gives no lines.
        const std::size_t brk = utf8.find_first_of("\r\n", start);
        if (brk == std::string_view::npos) {
            doc.AddLine(std::string(utf8.substr(start)), "");
            break;
        }
        const std::size_t endLen =
            (utf8[brk] == '\r' && brk + 1 < utf8.size() && utf8[brk + 1] == '\n') ? 2 : 1;
        doc.AddLine(std::string(utf8.substr(start, brk - start)),
                    std::string(utf8.substr(brk, endLen)));
        start = brk + endLen;
    }
    return doc;
}

ProfileDocument ProfileDocument::FromBytes(std::string_view bytes) {
    return FromText(text::DecodeFileBytes(bytes).text);
}

ProfileStatus ProfileDocument::Load(const std::filesystem::path& file) {
    *this = ProfileDocument();
    FileReadResult read = ReadFileBytes(file);
    switch (read.status) {
        case FileReadStatus::Ok:
            *this = FromBytes(read.bytes);
            return {};
        case FileReadStatus::Missing:
            return {};
        case FileReadStatus::Failed:
            break;
    }
    return {ProfileError::ReadFailed, std::move(read.error)};
}

std::vector<std::string> ProfileDocument::SectionNames() const {
    std::vector<std::string> names;
    NameSet seen;
    for (const Line& line : lines_) {
        if (line.kind == LineKind::Section && !line.name.empty() && seen.Insert(line.name)) {
            names.push_back(line.name);
        }
    }
    return names;
}

std::vector<std::string> ProfileDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    section = Trim(section);
    if (section.empty()) {
        return names;
    }
    NameSet seen;
    bool inSection = false;
    for (const Line& line : lines_) {
        if (line.kind == LineKind::Section) {
            // Each matching header switches the section back on, so keys of a repeated section are
            // listed too, minus names NameSet has already seen.
            inSection = EqualsIgnoreAsciiCase(line.name, section);
        } else if (inSection && line.kind == LineKind::Key && seen.Insert(line.name)) {
            names.push_back(line.name);
        }
    }
    return names;
}

bool ProfileDocument::HasSection(std::string_view section) const {
    section = Trim(section);
    if (section.empty()) {
        return false;
    }
    for (const Line& line : lines_) {
        if (line.kind == LineKind::Section && EqualsIgnoreAsciiCase(line.name, section)) {
            return true;
        }
    }
    return false;
}

std::optional<std::size_t> ProfileDocument::FindKeyLine(std::string_view section,
                                                        std::string_view key) const {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty()) {
        return std::nullopt;
    }
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == LineKind::Section) {
            // The first match over all occurrences of the section wins, so a later duplicate key
            // is never read.
            inSection = EqualsIgnoreAsciiCase(line.name, section);
        } else if (inSection && line.kind == LineKind::Key &&
                   EqualsIgnoreAsciiCase(line.name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProfileDocument::Find(std::string_view section,
                                                 std::string_view key) const {
    const auto at = FindKeyLine(section, key);
    if (!at) {
        return std::nullopt;
    }
    const Line& line = lines_[*at];
    return ValueOf(std::string_view(line.text).substr(line.valueStart));
}

std::string ProfileDocument::ReadString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const {
    auto value = Find(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

int ProfileDocument::ReadInt(std::string_view section, std::string_view key,
                             int defaultValue) const {
    const auto value = Find(section, key);
    if (!value) {
        return defaultValue;
    }
    return ParseProfileInt(*value).value_or(defaultValue);
}

const std::string& ProfileDocument::NewLineEnd() const {
    return lineEnd_.empty() ? kCrLf : lineEnd_;
}

void ProfileDocument::InsertLine(std::size_t at, std::string text) {
    // A last line without a line end gets one first, or the new line would join it: inserting
    // after an unterminated k=1 in an LF file ends it with LF.
    if (at > 0 && lines_[at - 1].end.empty()) {
        lines_[at - 1].end = NewLineEnd();
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  MakeLine(std::move(text), NewLineEnd()));
}

ProfileStatus ProfileDocument::WriteString(std::string_view section, std::string_view key,
                                           std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (ProfileStatus names = CheckNames(section, key); !names.ok()) {
        return names;
    }
    if (HasLineBreakOrNul(value)) {
        return {ProfileError::InvalidValue,
                "the value of " + std::string(key) + " holds a line break or NUL"};
    }
    if (!text::IsValidUtf8(value)) {
        return {ProfileError::InvalidValue,
                "the value of " + std::string(key) + " is not UTF-8 text"};
    }
    const std::string encoded = EncodeValue(value);

    if (const auto at = FindKeyLine(section, key)) {
        // Keep the key as spelt and the spacing around "=", replace only the value.
        Line& line = lines_[*at];
        const std::string_view rest = std::string_view(line.text).substr(line.valueStart);
        // Blanks right after = are kept and everything after them is replaced, including a
        // trailing remark, which reads as part of the value: "Volume = 10 ; x" set to 20 becomes
        // "Volume = 20". Later duplicate lines of the key stay untouched.
        const std::size_t blanks = rest.size() - text::TrimLeft(rest).size();
        line.text.resize(line.valueStart + blanks);
        line.text += encoded;
        return {};
    }

    const std::string keyLine = std::string(key) + "=" + encoded;
    // Only the first occurrence of the section gets the key; a section without key lines gets it
    // directly after its header.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != LineKind::Section ||
            !EqualsIgnoreAsciiCase(lines_[i].name, section)) {
            continue;
        }
        // After the section's last key, so that blank lines and comments leading into
        // the next section stay with it.
        std::size_t insertAt = i + 1;
        for (std::size_t j = i + 1; j < lines_.size() && lines_[j].kind != LineKind::Section; ++j) {
            if (lines_[j].kind == LineKind::Key) {
                insertAt = j + 1;
            }
        }
        InsertLine(insertAt, keyLine);
        return {};
    }

    // A blank separator goes before the new section unless the document is empty or already ends
    // in a blank or whitespace-only line.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) {
        InsertLine(lines_.size(), "");
    }
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), keyLine);
    return {};
}

ProfileStatus ProfileDocument::WriteInt(std::string_view section, std::string_view key, int value) {
    // to_string writes plain decimal such as -5, which ParseProfileInt reads back unchanged.
    return WriteString(section, key, std::to_string(value));
}

bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
    bool removed = false;
    // Each pass erases the first match and searches again from the start, so copies in every
    // occurrence of the section go; an empty name matches nothing and gives false.
    while (const auto at = FindKeyLine(section, key)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
        removed = true;
    }
    return removed;
}

bool ProfileDocument::DeleteSection(std::string_view section) {
    section = Trim(section);
    if (section.empty()) {
        return false;
    }
    const std::size_t before = lines_.size();
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    bool inSection = false;
    for (Line& line : lines_) {
        if (line.kind == LineKind::Section) {
            // Each matching header is dropped with every line up to the next header, including
            // blanks and comments leading into it; lines before the first section are always kept.
            inSection = EqualsIgnoreAsciiCase(line.name, section);
        }
        if (!inSection) {
            kept.push_back(std::move(line));
        }
    }
    lines_ = std::move(kept);
    return lines_.size() != before;
}

std::string ProfileDocument::Text() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

ProfileStatus ProfileDocument::Save(const std::filesystem::path& file) const {
    // Text gives the UTF-8 lines with their original ends; EncodeForFile turns them into the
    // file's bytes before the atomic write.
    FileWriteResult written = WriteFileAtomically(file, text::EncodeForFile(Text()));
    if (!written.ok()) {
        return {ProfileError::WriteFailed, std::move(written.error)};
    }
    return {};
}

}  // namespace zelvaro::profile
