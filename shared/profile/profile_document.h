#pragma once
// An INI ("profile") file held in memory: load once, read and write many keys, save
// once. It reads files the way the Windows profile functions do and, when saving,
// keeps every line it was not asked to change exactly as it was.
//
// Reading rules:
// - "[name]" starts a section (the name runs to the last "]" on the line); a line
//   "key=value" is a key of the section above it; lines before the first section,
//   lines starting with ";" and lines without "=" are kept but never read.
// - Section and key names are compared without regard to (ASCII) case; blanks and
//   control characters (codes 0..32) around names and values are ignored.
// - One pair of enclosing quotes, '...' or "...", is removed from a value, and at most
//   2047 characters of a value are read.
// - A name given twice (two sections, or a key twice in a section) reads as its first
//   occurrence; keys of a repeated section add to those of the first one.
// - Line ends may be CR LF, LF or CR; the last line needs none.
//
// Writing a key changes its line in place (the text before the value stays), or adds
// the key after the last key of its section, or adds the section at the end of the
// file. New lines take the file's first line end, CR LF in a new file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvaro::profile {

// Longest value a read gives, in characters.
inline constexpr std::size_t kMaxValueLength = 2047;

enum class ProfileError {
    None,
    InvalidName,   // empty, not UTF-8, or a character that would break the file's layout
    InvalidValue,  // a line break or NUL in a value, or a value that is not UTF-8
    ReadFailed,    // the file exists but cannot be read
    WriteFailed,   // the file cannot be written (folder missing, no permission, ...)
};

struct ProfileStatus {
    ProfileError error = ProfileError::None;
    std::string message;  // what failed and why, for the user or the log

    [[nodiscard]] bool ok() const { return error == ProfileError::None; }
};

// The integer a value stands for: optional sign, then decimal digits, or hexadecimal
// digits after "0x"/"0X". The whole value must be the number ("12abc" is none) and it
// must fit 32 bits (hexadecimal up to 0xFFFFFFFF, taken as the bit pattern).
[[nodiscard]] std::optional<int> ParseProfileInt(std::string_view value);

class ProfileDocument {
public:
    // An empty document (a new file).
    ProfileDocument() = default;

    // Parses text that is already UTF-8.
    [[nodiscard]] static ProfileDocument FromText(std::string_view utf8);
    // Parses a file's bytes in any encoding the text layer reads.
    [[nodiscard]] static ProfileDocument FromBytes(std::string_view bytes);

    // Replaces the contents with the file's. A missing file is an empty document and
    // not an error; a file that exists but cannot be read leaves the document empty
    // and says why.
    [[nodiscard]] ProfileStatus Load(const std::filesystem::path& file);

    // Section names in file order, each once, as the file spells them.
    [[nodiscard]] std::vector<std::string> SectionNames() const;
    // Key names of a section in file order, each once; empty for a missing section.
    [[nodiscard]] std::vector<std::string> KeyNames(std::string_view section) const;
    [[nodiscard]] bool HasSection(std::string_view section) const;

    // The value of a key, trimmed, unquoted and cut to kMaxValueLength characters;
    // nothing when the key is missing. A key with an empty value reads as "".
    [[nodiscard]] std::optional<std::string> Find(std::string_view section,
                                                  std::string_view key) const;
    [[nodiscard]] std::string ReadString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const;
    // The value as ParseProfileInt reads it; the default when missing or no integer.
    [[nodiscard]] int ReadInt(std::string_view section, std::string_view key,
                              int defaultValue) const;

    // Sets a key. A value that would not read back as itself (blanks at either end,
    // or enclosing quotes of its own) is written inside double quotes.
    [[nodiscard]] ProfileStatus WriteString(std::string_view section, std::string_view key,
                                            std::string_view value);
    [[nodiscard]] ProfileStatus WriteInt(std::string_view section, std::string_view key, int value);
    // Removes every line of the key in the section; false when there was none.
    bool DeleteKey(std::string_view section, std::string_view key);
    // Removes the section's header and lines (every occurrence); false when missing.
    bool DeleteSection(std::string_view section);

    // The document as UTF-8 text, line ends included.
    [[nodiscard]] std::string Text() const;
    // Writes the document to `file` atomically, encoded by the text layer.
    [[nodiscard]] ProfileStatus Save(const std::filesystem::path& file) const;

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n", "\r", or "" for a last line without one
        LineKind kind = LineKind::Other;
        std::string name;            // section or key name, trimmed
        std::size_t valueStart = 0;  // key lines: where the value's text begins
    };

    static Line MakeLine(std::string text, std::string end);
    static void Classify(Line& line);
    void AddLine(std::string text, std::string end);
    [[nodiscard]] const std::string& NewLineEnd() const;
    // Index of the first key line of `key` in `section`, if any.
    [[nodiscard]] std::optional<std::size_t> FindKeyLine(std::string_view section,
                                                         std::string_view key) const;
    void InsertLine(std::size_t at, std::string text);

    std::vector<Line> lines_;
    std::string lineEnd_;  // first line end of the loaded file; empty means CR LF
};

}  // namespace zelvaro::profile
