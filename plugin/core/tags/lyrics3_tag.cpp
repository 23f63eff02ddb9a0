#include "plugin/core/tags/lyrics3_tag.h"

#include <cstdio>

namespace zelvaro {
namespace {

constexpr std::uint64_t kEndMarkerFromEnd = 137;  // 128 (ID3v1) + 9
constexpr std::uint64_t kSizeFieldFromEnd = 143;  // + 6
constexpr std::uint64_t kVersion1Window = 5100;
constexpr std::string_view kBegin = "LYRICSBEGIN";

// Shows a field's bytes in a log message: printable ASCII as is, others as \xNN.
std::string Printable(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

// A read position over the source that, like a file stream, may be moved beyond the
// end; reads there return fewer bytes. Errors are kept in `error`.
class TagStream {
public:
    explicit TagStream(const ByteSource& source) : source_(source), size_(source.Size()) {}

    [[nodiscard]] std::uint64_t Position() const { return pos_; }
    [[nodiscard]] bool AtOrPastEnd() const { return pos_ >= size_; }
    void Seek(std::uint64_t pos) { pos_ = pos; }
    void Skip(std::uint64_t count) { pos_ += count; }  // count <= 99,999: cannot overflow

    // Up to `count` bytes; fewer at the end of the file. nullopt on an I/O error.
    std::optional<std::string> ReadUpTo(std::uint64_t count) {
        std::string bytes;
        if (pos_ < size_) {
            const std::uint64_t n = std::min(count, size_ - pos_);
            if (!source_.ReadAt(pos_, static_cast<std::size_t>(n), bytes, error)) {
                return std::nullopt;
            }
            pos_ += n;
        }
        return bytes;
    }

    // Exactly `count` bytes, else an error naming `what`.
    std::optional<std::string> ReadExactly(std::uint64_t count, std::string_view what) {
        auto bytes = ReadUpTo(count);
        if (bytes && bytes->size() != count) {
            error = std::string(what) + " runs past the end of the file";
            return std::nullopt;
        }
        return bytes;
    }

    // A size field: `digits` ASCII decimal digits and nothing else (no sign, no blank).
    std::optional<std::uint64_t> ReadNumber(std::size_t digits) {
        const auto bytes = ReadExactly(digits, "Lyrics3 size field");
        if (!bytes) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (const char c : *bytes) {
            if (c < '0' || c > '9') {
                error = "'" + Printable(*bytes) + "' is not a valid Lyrics3 size";
                return std::nullopt;
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return value;
    }

    std::string error;

private:
    const ByteSource& source_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
};

void CutAtNul(std::string& bytes) {
    const auto nul = bytes.find('\0');
    if (nul != std::string::npos) {
        bytes.resize(nul);
    }
}

Lyrics3Result Failed(TagStream& stream) {
    return {{}, std::move(stream.error)};
}

Lyrics3Result ReadVersion2(TagStream& stream, std::uint64_t size) {
    if (size < kSizeFieldFromEnd) {
        return {};
    }
    stream.Seek(size - kSizeFieldFromEnd);
    const auto tagSize = stream.ReadNumber(6);
    if (!tagSize) {
        return Failed(stream);
    }
    if (*tagSize > size - kSizeFieldFromEnd) {
        return {};  // "LYRICSBEGIN" would lie before the start of the file
    }
    stream.Seek(size - kSizeFieldFromEnd - *tagSize);
    const auto begin = stream.ReadUpTo(kBegin.size());
    if (!begin) {
        return Failed(stream);
    }
    if (*begin != kBegin) {
        return {};
    }
    const auto firstId = stream.ReadUpTo(3);
    if (!firstId) {
        return Failed(stream);
    }
    if (*firstId != "IND") {
        return {};
    }
    const auto indSize = stream.ReadNumber(5);
    if (!indSize) {
        return Failed(stream);
    }
    const auto ind = stream.ReadExactly(*indSize, "Lyrics3 field IND");
    if (!ind) {
        return Failed(stream);
    }
    if (ind->empty() || ind->front() != '1') {
        return {};  // the tag says it holds no lyrics
    }
    // Walk the fields by their sizes up to "LYR". Every step moves at least eight bytes
    // forward and the walk stops at the end of the file, so it always ends.
    auto id = stream.ReadUpTo(3);
    while (id && *id != "LYR" && !stream.AtOrPastEnd()) {
        const auto fieldSize = stream.ReadNumber(5);
        if (!fieldSize) {
            return Failed(stream);
        }
        stream.Skip(*fieldSize);
        id = stream.ReadUpTo(3);
    }
    if (!id) {
        return Failed(stream);
    }
    if (*id != "LYR") {
        return {};
    }
    const auto lyricsSize = stream.ReadNumber(5);
    if (!lyricsSize) {
        return Failed(stream);
    }
    auto lyrics = stream.ReadExactly(*lyricsSize, "Lyrics3 field LYR");
    if (!lyrics) {
        return Failed(stream);
    }
    *lyrics += '\n';
    CutAtNul(*lyrics);
    return {std::move(*lyrics), {}};
}

Lyrics3Result ReadVersion1(TagStream& stream, std::uint64_t size) {
    const std::uint64_t end = size - kEndMarkerFromEnd;
    const std::uint64_t start = end > kVersion1Window ? end - kVersion1Window : 0;
    stream.Seek(start);
    const auto window = stream.ReadUpTo(end - start);
    if (!window) {
        return Failed(stream);
    }
    const auto at = window->find(kBegin);
    if (at == std::string::npos) {
        return {};
    }
    std::string lyrics = window->substr(at + kBegin.size());
    CutAtNul(lyrics);
    return {std::move(lyrics), {}};
}

}  // namespace

bool MemoryByteSource::ReadAt(std::uint64_t offset, std::size_t length, std::string& out,
                              std::string& /*error*/) const {
    out.assign(bytes_.substr(static_cast<std::size_t>(offset), length));
    return true;
}

Lyrics3Result ReadLyrics3Tag(const ByteSource& source) {
    const std::uint64_t size = source.Size();
    if (size < kEndMarkerFromEnd) {
        return {};  // no room for an end marker before an ID3v1 tag
    }
    TagStream stream(source);
    stream.Seek(size - kEndMarkerFromEnd);
    const auto marker = stream.ReadUpTo(9);
    if (!marker) {
        return Failed(stream);
    }
    if (*marker == "LYRICS200") {
        return ReadVersion2(stream, size);
    }
    if (*marker == "LYRICSEND") {
        return ReadVersion1(stream, size);
    }
    return {};
}

}  // namespace zelvaro
