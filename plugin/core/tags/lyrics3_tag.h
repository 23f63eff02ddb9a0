#pragma once
// The Lyrics3 tag (versions 1.00 and 2.00) that some taggers put between the audio and
// the ID3v1 tag at the end of an MP3 file. Read straight from the file's bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvaro {

// Random access to a file's bytes; the reader never asks for bytes beyond Size().
class ByteSource {
public:
    virtual ~ByteSource() = default;
    [[nodiscard]] virtual std::uint64_t Size() const = 0;
    // Reads `length` bytes at `offset` (offset + length <= Size()) into `out`; on an
    // I/O error returns false with a message in `error`.
    [[nodiscard]] virtual bool ReadAt(std::uint64_t offset, std::size_t length, std::string& out,
                                      std::string& error) const = 0;
};

// Bytes held in memory (tests, fuzzing).
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
    [[nodiscard]] std::uint64_t Size() const override { return bytes_.size(); }
    [[nodiscard]] bool ReadAt(std::uint64_t offset, std::size_t length, std::string& out,
                              std::string& error) const override;

private:
    std::string_view bytes_;
};

struct Lyrics3Result {
    // The lyrics bytes as the tag holds them (8-bit text), cut at the first NUL; for a
    // version 2.00 tag followed by one line feed. Empty when there are none.
    std::string lyrics;
    // Set when the tag could not be read (a size field that is not a decimal number,
    // a field running past the end of the file, a failed read). A tag that simply does
    // not match the layout is no error.
    std::string error;
};

// The tag's layout, counted from the end of the file (S = size):
//   S-128  ID3v1 tag (assumed, not examined)
//   S-137  "LYRICS200" (2.00) or "LYRICSEND" (1.00)
//   S-143  2.00: six digits n, the size of the tag from "LYRICSBEGIN" up to this field
//   2.00 at S-143-n: "LYRICSBEGIN", then fields: 3-letter id, 5 digits k, k bytes; the
//        first field is "IND" and its first byte "1" when the tag holds lyrics ("LYR").
//   1.00: "LYRICSBEGIN" lyrics "LYRICSEND", found within the 5,100 bytes before the end
//        marker.
[[nodiscard]] Lyrics3Result ReadLyrics3Tag(const ByteSource& source);

}  // namespace zelvaro
