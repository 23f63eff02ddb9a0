#include "plugin/core/lyrics/text_lyrics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

#include "shared/platform/unique_fd.h"
#include "shared/text/charset.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

// A signed decimal number that fits 32 bits: an optional "+" or "-" and at least one
// digit, nothing else.
std::optional<std::int32_t> ParseInt32(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() < '0' || s.front() > '9') {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

// The first characters of a rest, by position counted from 1. Stamp fields sit at
// fixed character positions (never beyond the 11th), and a character may take several
// bytes of UTF-8; invalid bytes count as one character each.
class LeadingChars {
public:
    static constexpr std::size_t kMax = 11;

    explicit LeadingChars(std::string_view s) : s_(s) {
        std::size_t pos = 0;
        while (count_ < kMax && pos < s.size()) {
            offsets_[count_++] = pos;
            text::NextCodePoint(s, pos);
        }
    }

    // How many characters the rest has, counting no further than kMax.
    [[nodiscard]] std::size_t Count() const { return count_; }
    // The first byte of character n (ASCII characters are compared through it).
    [[nodiscard]] char At(std::size_t n) const { return n <= count_ ? s_[offsets_[n - 1]] : '\0'; }
    // Byte offset of character n, or the end of the rest when it has fewer characters.
    [[nodiscard]] std::size_t Offset(std::size_t n) const {
        return n <= count_ ? offsets_[n - 1] : s_.size();
    }
    // Characters first..last, as many of them as exist.
    [[nodiscard]] std::string_view Chars(std::size_t first, std::size_t last) const {
        const std::size_t from = Offset(first);
        return s_.substr(from, Offset(last + 1) - from);
    }

private:
    std::string_view s_;
    std::array<std::size_t, kMax> offsets_{};
    std::size_t count_ = 0;
};

// Length of the line break at byte i, 0 when there is none. CR LF is one break. File
// text also breaks at VT, FF, U+2028 and U+2029.
std::size_t BreakLength(std::string_view text, std::size_t i, bool fileBreaks) {
    switch (text[i]) {
        case '\r':
            return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        case '\n':
            return 1;
        case '\v':
        case '\f':
            return fileBreaks ? 1 : 0;
        case '\xE2':
            if (fileBreaks && text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
                (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
                return 3;
            }
            return 0;
        default:
            return 0;
    }
}

// Calls emit for every line of the text; a break at the very end starts no further
// line, so an empty text has no lines.
template <typename Emit>
void ForEachLine(std::string_view text, bool fileBreaks, Emit&& emit) {
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = BreakLength(text, i, fileBreaks);
        if (len == 0) {
            ++i;
            continue;
        }
        emit(text.substr(start, i - start));
        i += len;
        start = i;
    }
    if (start < text.size()) {
        emit(text.substr(start));
    }
}

// The index of the first element for which below() is false, in a non-decreasing
// array where below() holds for a prefix. Written without branches on the data: the
// playback position jumps on seeks, so a branchy search would pay a misprediction on
// most of its steps.
template <typename Below>
std::size_t PartitionPoint(const std::vector<std::int32_t>& values, Below below) {
    if (values.empty()) {
        return 0;
    }
    const std::int32_t* base = values.data();
    std::size_t n = values.size();
    while (n > 1) {
        const std::size_t half = n / 2;
        base = below(base[half]) ? base + half : base;
        n -= half;
    }
    return static_cast<std::size_t>(base - values.data()) + (below(*base) ? 1 : 0);
}

std::string ErrorText(std::string_view what, const std::string& path, int error) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(error);
}

// Reads up to `limit` bytes into `bytes`; true when the file holds more than that.
bool ReadAtMost(int fd, std::size_t limit, std::string& bytes, int& error) {
    std::array<char, 65536> buffer;
    error = 0;
    // One byte past the limit tells a cut file from one of exactly that size.
    while (bytes.size() <= limit) {
        const std::size_t want = std::min(buffer.size(), limit + 1 - bytes.size());
        const ssize_t got = ::read(fd, buffer.data(), want);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = errno;
            return false;
        }
        if (got == 0) {
            return false;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    bytes.resize(limit);
    return true;
}

// Cuts bytes that stop inside a line back to the end of its last whole line, so that a
// cut never splits a character or leaves half a line. UTF-16 breaks are code units.
void CutToWholeLines(std::string& bytes) {
    const bool utf16le = bytes.starts_with("\xFF\xFE");
    const bool utf16be = bytes.starts_with("\xFE\xFF");
    if (utf16le || utf16be) {
        std::size_t end = bytes.size() & ~std::size_t{1};
        for (; end >= 4; end -= 2) {
            const char low = utf16le ? bytes[end - 2] : bytes[end - 1];
            const char high = utf16le ? bytes[end - 1] : bytes[end - 2];
            if (high == '\0' && (low == '\n' || low == '\r')) {
                break;
            }
        }
        bytes.resize(end >= 4 ? end : bytes.size() & ~std::size_t{1});
        return;
    }
    // In UTF-8 and Windows-1252 alike a CR, LF, VT or FF byte is always a line break;
    // so are U+2028 and U+2029 in UTF-8.
    std::size_t end = 0;
    if (const std::size_t at = bytes.find_last_of("\r\n\v\f"); at != std::string::npos) {
        end = at + 1;
    }
    for (const std::string_view separator : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        if (const std::size_t at = bytes.rfind(separator); at != std::string::npos) {
            end = std::max(end, at + separator.size());
        }
    }
    if (end != 0) {
        bytes.resize(end);
        return;
    }
    // One endless line: at least no character is split, which would make a UTF-8 file
    // read as Windows-1252.
    bytes.resize(text::DropSplitTail(bytes, text::Charset::Utf8).size());
}

// Reads a lyric file's bytes, at most kMaxLyricFileBytes of them. Only a regular file
// is read: a link in the lyrics folder may point at a pipe or a device, which would
// block or never end.
LyricFileResult ReadLyricFileBytes(const std::string& path, std::string& bytes) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        const int error = errno;
        const bool gone = error == ENOENT || error == ENOTDIR;
        return {gone ? LyricFileStatus::NotFound : LyricFileStatus::Unreadable,
                ErrorText("Cannot open lyric file", path, error),
                {}};
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return {LyricFileStatus::Unreadable, ErrorText("Cannot read lyric file", path, errno), {}};
    }
    if (!S_ISREG(st.st_mode)) {
        return {LyricFileStatus::Unreadable,
                ErrorText("Cannot read lyric file", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL),
                {}};
    }
    int error = 0;
    if (ReadAtMost(fd.Get(), kMaxLyricFileBytes, bytes, error)) {
        CutToWholeLines(bytes);
        return {LyricFileStatus::Cut,
                "Lyric file \"" + path + "\" is larger than " +
                    std::to_string(kMaxLyricFileBytes / (1024 * 1024)) + " MiB: only its first " +
                    std::to_string(bytes.size()) + " bytes were read",
                {}};
    }
    if (error != 0) {
        return {LyricFileStatus::Unreadable, ErrorText("Cannot read lyric file", path, error), {}};
    }
    return {};
}

// Reads 1 to `most` digits at `pos` into value; the number of digits read.
std::size_t ReadDigits(std::string_view s, std::size_t pos, std::size_t most, std::int32_t& value) {
    value = 0;
    std::size_t n = 0;
    while (n < most && pos + n < s.size() && s[pos + n] >= '0' && s[pos + n] <= '9') {
        value = value * 10 + (s[pos + n] - '0');
        ++n;
    }
    return n;
}

struct Stamp {
    std::int32_t timeMs;
    std::size_t length;  // through the "]"
};

// The stamps editors and lyric sites write: "[" minutes (1-3 digits) ":" seconds (1-2
// digits), optionally ".", "," or ":" and a fraction of 1-3 digits (tenths, hundredths
// or milliseconds), "]". Read by their own length rather than at fixed positions.
std::optional<Stamp> ReadStamp(std::string_view rest) {
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t fraction = 0;
    if (rest.empty() || rest[0] != '[') {
        return std::nullopt;
    }
    std::size_t pos = 1;
    const std::size_t minuteDigits = ReadDigits(rest, pos, 3, minutes);
    pos += minuteDigits;
    if (minuteDigits == 0 || pos >= rest.size() || rest[pos] != ':') {
        return std::nullopt;
    }
    ++pos;
    const std::size_t secondDigits = ReadDigits(rest, pos, 2, seconds);
    pos += secondDigits;
    if (secondDigits == 0 || pos >= rest.size()) {
        return std::nullopt;
    }
    std::int32_t ms = minutes * 60'000 + seconds * 1'000;
    if (rest[pos] == '.' || rest[pos] == ',' || rest[pos] == ':') {
        ++pos;
        const std::size_t fractionDigits = ReadDigits(rest, pos, 3, fraction);
        if (fractionDigits == 0) {
            return std::nullopt;
        }
        pos += fractionDigits;
        constexpr std::array<std::int32_t, 4> kScale = {0, 100, 10, 1};
        ms += fraction * kScale[fractionDigits];
    }
    if (pos >= rest.size() || rest[pos] != ']') {
        return std::nullopt;
    }
    return Stamp{ms, pos + 1};
}

// Header tags: they describe the file and hold no lyric line.
constexpr std::array<std::string_view, 12> kHeaderTags = {
    "ar", "ti", "al", "au", "by", "re", "ve", "length", "lang", "tool", "#", "offset",
};

struct HeaderTag {
    std::string_view name;
    std::string_view value;
    std::size_t length;  // through the "]"
};

// "[name:value]" for a header tag name (any letter case); the value runs to the
// first "]", which is at `close` (npos: none).
std::optional<HeaderTag> ReadHeaderTag(std::string_view rest, std::size_t close) {
    if (rest.empty() || rest[0] != '[' || close == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t colon = rest.substr(0, close).find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = rest.substr(1, colon - 1);
    for (const std::string_view tag : kHeaderTags) {
        if (text::EqualsIgnoreAsciiCase(name, tag)) {
            return HeaderTag{tag, rest.substr(colon + 1, close - colon - 1), close + 1};
        }
    }
    return std::nullopt;
}

// Reads the stamps and header tags at the start of a raw line: the times in the order
// found, and the text after them. A line that holds only a header tag, or an
// unreadable [xx:...] stamp, leaves times empty: it adds no line. An [offset:N] tag
// sets fileOffsetMs.
std::string_view ParseRawLine(std::string_view raw, std::vector<std::int32_t>& times,
                              std::optional<std::int32_t>& fileOffsetMs) {
    constexpr std::int32_t kNoTime = TTextLyrics::kNoTime;
    times.clear();
    std::int32_t running = kNoTime;
    std::string_view rest = raw;
    bool headerTagRead = false;
    // Where the next "]" is, found again only once the rest has moved past it: a line
    // of many short brackets is read in one pass, not one search to its end per bracket.
    std::optional<std::size_t> closeAt;
    const auto nextClose = [&]() -> std::size_t {
        const std::size_t consumed = raw.size() - rest.size();
        if (!closeAt || (*closeAt != std::string_view::npos && *closeAt < consumed)) {
            closeAt = raw.find(']', consumed);
        }
        return *closeAt == std::string_view::npos ? std::string_view::npos : *closeAt - consumed;
    };
    // The first look at the rest always happens; later ones only while it can still
    // hold a stamp.
    for (bool first = true; first || (rest.size() > 1 && rest.front() == '['); first = false) {
        if (const auto stamp = ReadStamp(rest)) {
            running = stamp->timeMs;
            times.push_back(running);
            rest.remove_prefix(stamp->length);
            continue;
        }
        if (const auto tag = ReadHeaderTag(rest, nextClose())) {
            if (tag->name == "offset" && !fileOffsetMs) {
                fileOffsetMs = ParseInt32(text::Trim(tag->value));
            }
            rest.remove_prefix(tag->length);
            headerTagRead = true;
            continue;
        }
        // Anything else is read at fixed positions, as it always was.
        const LeadingChars chars(rest);
        if (chars.Count() >= 4 && chars.At(1) == '[' && chars.At(4) == ':') {
            // [mm:ss], [mm:ss.hh], [mm:ss,hh] or [mm:ss:hh]: fields at fixed places.
            const auto minutes = ParseInt32(chars.Chars(2, 3));
            const auto seconds = ParseInt32(chars.Chars(5, 6));
            std::size_t textStart = 8;
            if (minutes && seconds) {
                running = *minutes * 60'000 + *seconds * 1'000;
                const char sep = chars.At(7);
                if (chars.Count() >= 10 && (sep == ',' || sep == '.' || sep == ':')) {
                    if (const auto hundredths = ParseInt32(chars.Chars(8, 9))) {
                        running += *hundredths * 10;
                    }
                    textStart = 11;
                }
                times.push_back(running);
            }
            rest.remove_prefix(chars.Offset(textStart));
        } else if (const std::size_t close = nextClose();
                   !rest.empty() && rest.front() == '[' && close != std::string_view::npos) {
            // [n]: milliseconds. A field that is no number repeats the running time.
            if (const auto ms = ParseInt32(rest.substr(1, close - 1))) {
                running = *ms;
            }
            times.push_back(running);
            rest.remove_prefix(close + 1);
        } else {
            if (times.empty() && !headerTagRead) {
                times.push_back(kNoTime);
            }
            break;
        }
    }
    return rest;
}

// A stamped time moved by a file's offset (positive: the lyrics come earlier), kept
// within 0 and the largest time.
std::int32_t ShiftedTime(std::int32_t timeMs, std::int32_t offsetMs) {
    const std::int64_t shifted = std::int64_t{timeMs} - offsetMs;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(shifted, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void TTextLyrics::ClearLines() {
    lines_.clear();
    runningMax_.clear();
    fileOffsetMs_ = 0;
}

bool TTextLyrics::LoadFromText(std::string_view text) {
    ClearLines();
    text = text.substr(0, text.find('\0'));

    // Adding the lines one by one with AddLine costs a shift of the list per line,
    // quadratic for a long file whose stamps run backwards. The order it produces is
    // that of a stable sort on one key: a timed line's time; for an untimed line, the
    // greatest time added before it but at least 0 (timed lines below that, or
    // negative, are placed before it; later ones at or above it go after it).
    struct Pending {
        std::string_view text;
        std::int32_t timeMs;
        std::int32_t key;
    };
    std::vector<Pending> pending;
    std::vector<std::int32_t> times;
    std::int32_t untimedKey = 0;
    std::optional<std::int32_t> fileOffset;
    ForEachLine(text, false, [&](std::string_view raw) {
        const std::string_view lineText = ParseRawLine(raw, times, fileOffset);
        for (const std::int32_t t : times) {
            if (t == kNoTime) {
                pending.push_back({lineText, t, untimedKey});
            } else {
                pending.push_back({lineText, t, t});
                untimedKey = std::max(untimedKey, t);
            }
        }
    });
    const auto byKey = [](const Pending& a, const Pending& b) { return a.key < b.key; };
    if (!std::is_sorted(pending.begin(), pending.end(), byKey)) {
        std::stable_sort(pending.begin(), pending.end(), byKey);
    }
    // The offset moves every stamped line after the order is settled: lines that it
    // pushes against 0 keep the order of their stamps.
    fileOffsetMs_ = fileOffset.value_or(0);
    lines_.reserve(pending.size());
    std::size_t textBytes = 0;
    bool whole = true;
    for (const Pending& p : pending) {
        const std::string_view lineText = text::Trim(p.text);
        textBytes += lineText.size();
        if (textBytes > kMaxLyricTextBytes) {
            whole = false;  // the latest lines go
            break;
        }
        const bool shift = fileOffsetMs_ != 0 && p.timeMs != kNoTime;
        lines_.push_back(
            {std::string(lineText), shift ? ShiftedTime(p.timeMs, fileOffsetMs_) : p.timeMs});
    }
    FillMissingTimes();
    return whole;
}

void TTextLyrics::AddLine(std::string_view text, std::int32_t timeMs) {
    std::size_t at = lines_.size();
    if (timeMs != kNoTime) {
        // The first line later than timeMs is the first where the running maximum
        // passes timeMs.
        at = PartitionPoint(runningMax_, [timeMs](std::int32_t max) { return max <= timeMs; });
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  TLyricTextLine{std::string(text::Trim(text)), timeMs});
    // Every maximum after the insertion place already exceeds timeMs (or there is
    // none), so only the new entry needs computing.
    const std::int32_t before =
        at == 0 ? std::numeric_limits<std::int32_t>::min() : runningMax_[at - 1];
    runningMax_.insert(runningMax_.begin() + static_cast<std::ptrdiff_t>(at),
                       std::max(before, timeMs));
}

void TTextLyrics::FillMissingTimes() {
    if (lines_.empty()) {
        // Nothing to show, and no last line to give a time.
        HasTimestamps = false;
        return;
    }
    std::size_t filled = 0;
    if (lines_.back().TimeMs == kNoTime) {
        lines_.back().TimeMs = kUntimedLastLineMs;
        ++filled;
    }
    // The first line is never given a time.
    for (std::size_t i = lines_.size() - 1; i-- > 1;) {
        if (lines_[i].TimeMs == kNoTime) {
            lines_[i].TimeMs = lines_[i + 1].TimeMs;
            ++filled;
        }
    }
    HasTimestamps = filled != lines_.size() - 1;
    RebuildRunningMax();
}

void TTextLyrics::RebuildRunningMax() {
    runningMax_.resize(lines_.size());
    std::int32_t max = std::numeric_limits<std::int32_t>::min();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        max = std::max(max, lines_[i].TimeMs);
        runningMax_[i] = max;
    }
}

LyricFileResult TTextLyrics::LoadLyricFile(const std::string& path) {
    ClearLines();
    std::string bytes;
    LyricFileResult result = ReadLyricFileBytes(path, bytes);
    if (!result.loaded()) {
        return result;
    }
    text::DecodedText decoded = text::DecodeFileBytes(bytes, LegacyCharset);
    result.charset = std::move(decoded.charset);
    std::string joined;
    joined.reserve(decoded.text.size() + decoded.text.size() / 16);
    bool firstLine = true;
    ForEachLine(decoded.text, true, [&](std::string_view line) {
        if (!firstLine) {
            joined += "\r\n";
        }
        joined += line;
        firstLine = false;
    });
    if (!LoadFromText(joined)) {
        result.status = LyricFileStatus::Cut;
        if (!result.message.empty()) {
            result.message += "; ";
        }
        result.message +=
            "the lines of lyric file \"" + path + "\", repeated for their time " +
            "stamps, hold more than " + std::to_string(kMaxLyricTextBytes / (1024 * 1024)) +
            " MiB of text: only the first " + std::to_string(lines_.size()) + " lines were kept";
    }
    return result;
}

int TTextLyrics::CurrentLineIndex(std::int32_t positionMs, std::int32_t delayMs) const {
    const std::int64_t shown = std::int64_t{positionMs} - delayMs;
    return CurrentLineIndex(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(shown, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max())));
}

int TTextLyrics::CurrentLineIndex(std::int32_t positionMs) const {
    // The first line due at or after the position is the first where the running
    // maximum reaches it; none found gives the end, whose predecessor is the last line.
    const std::size_t first =
        PartitionPoint(runningMax_, [positionMs](std::int32_t max) { return max < positionMs; });
    return static_cast<int>(first) - 1;
}

}  // namespace zelvaro
