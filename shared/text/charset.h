#pragma once
// Charset names as web servers and pages declare them, and decoding bytes from the
// few charsets lyric pages come in. Labels follow what browsers accept: ISO-8859-1,
// Latin-1 and US-ASCII are read as Windows-1252, "utf-16" without a byte-order mark
// as little-endian.

#include <optional>
#include <string>
#include <string_view>

namespace zelvaro::text {

enum class Charset { Utf8, Windows1252, Utf16LE, Utf16BE };

// The charset a label names (blanks around it and letter case ignored); nothing for a
// label we cannot decode.
[[nodiscard]] std::optional<Charset> CharsetFromLabel(std::string_view label);

// The charset parameter of a Content-Type value ("text/html; charset=UTF-8" gives
// "UTF-8"), quotes removed; empty when there is none.
[[nodiscard]] std::string_view CharsetParameter(std::string_view contentType);

// The charset a byte-order mark at the start of `bytes` declares, and the mark's length.
struct ByteOrderMark {
    Charset charset;
    std::size_t length;
};
[[nodiscard]] std::optional<ByteOrderMark> SniffByteOrderMark(std::string_view bytes);

// `bytes` without an incomplete character at their end: for text cut off at a byte
// limit, so the cut costs the split character and not a run of replacement marks.
[[nodiscard]] std::string_view DropSplitTail(std::string_view bytes, Charset charset);

// Bytes (without a byte-order mark) to UTF-8. Invalid sequences become U+FFFD.
[[nodiscard]] std::string DecodeCharset(std::string_view bytes, Charset charset);

// Decoders for the charsets beyond the built-in ones (Shift_JIS, GBK, KOI8-R...), from
// a layer that has converters: the agent plugs in Qt's. Where none is plugged in,
// text in such a charset is read as Windows-1252.
class CharsetDecoder {
public:
    virtual ~CharsetDecoder() = default;
    // Whether the charset `label` names (as a page or server declares it) is one this
    // decoder reads.
    [[nodiscard]] virtual bool Knows(std::string_view label) const = 0;
    // `bytes` in the charset `label` names, to UTF-8, with invalid sequences replaced.
    // An incomplete character at the end is dropped: text cut off at a byte limit loses
    // the split character and gains no mark.
    [[nodiscard]] virtual std::string Decode(std::string_view label,
                                             std::string_view bytes) const = 0;
};

}  // namespace zelvaro::text
