// Feeds arbitrary bytes to the lyric model, as a lyric text, as a lyric file and as a
// sequence of AddLine calls, and checks after every load what the rest of the plug-in
// relies on:
//   - no line but the first holds -1, and every text is trimmed and one line long;
//   - times never decrease, except that untimed last lines hold 15 minutes even
//     after a later stamp;
//   - HasTimestamps is false for no lines, false only when every line after the
//     first was untimed, and true for a single line only when it was untimed;
//   - the current line found by binary search is the one the linear walk finds, also
//     when a delay moves the position;
//   - a file [offset:] leaves no stamped line below 0;
//   - a lyric file reads whatever legacy charset is asked for.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/require.h"
#include "plugin/core/lyrics/linear_line_search.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "shared/text/text_codec.h"

namespace {

using zelvaro::fuzz::Require;

using zelvaro::LinearCurrentLineIndex;
using zelvaro::LinearInsertPosition;
using zelvaro::TLyricTextLine;
using zelvaro::TTextLyrics;

constexpr std::int32_t kLate = TTextLyrics::kUntimedLastLineMs;

void CheckCurrentLine(const TTextLyrics& lyrics) {
    const auto& lines = lyrics.Lines();
    std::vector<std::int32_t> positions = {std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max(), 0, 1};
    for (const TLyricTextLine& line : lines) {
        for (const std::int64_t p : {std::int64_t{line.TimeMs} - 1, std::int64_t{line.TimeMs},
                                     std::int64_t{line.TimeMs} + 1}) {
            if (p >= std::numeric_limits<std::int32_t>::min() &&
                p <= std::numeric_limits<std::int32_t>::max()) {
                positions.push_back(static_cast<std::int32_t>(p));
            }
        }
    }
    for (const std::int32_t p : positions) {
        Require(lyrics.CurrentLineIndex(p) == LinearCurrentLineIndex(lines, p),
                "binary search differs from the linear walk");
        for (const std::int32_t delay : {-300, 100, std::numeric_limits<std::int32_t>::min()}) {
            const std::int64_t shown = std::int64_t{p} - delay;
            const auto clamped = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(shown, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()));
            Require(lyrics.CurrentLineIndex(p, delay) == LinearCurrentLineIndex(lines, clamped),
                    "a delayed position finds another line than the walk");
        }
    }
}

void CheckLoaded(const TTextLyrics& lyrics) {
    const auto& lines = lyrics.Lines();
    const std::size_t n = lines.size();
    if (n == 0) {
        Require(!lyrics.HasTimestamps, "no lines but HasTimestamps");
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& text = lines[i].Text;
        Require(text.empty() || (static_cast<unsigned char>(text.front()) > 32 &&
                                 static_cast<unsigned char>(text.back()) > 32),
                "untrimmed text");
        Require(text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                "line break or NUL inside a line");
        if (i == 0) {
            continue;
        }
        const std::int32_t t = lines[i].TimeMs;
        const std::int32_t before = lines[i - 1].TimeMs;
        Require(t != TTextLyrics::kNoTime, "untimed line after the first");
        if (t < before) {
            Require(t == kLate && before > kLate, "time decreases");
            for (std::size_t j = i; j < n; ++j) {
                Require(lines[j].TimeMs == kLate, "time decreases before the end");
            }
        }
    }
    if (lyrics.FileOffsetMs() != 0) {
        for (std::size_t i = 0; i < n; ++i) {
            Require(lines[i].TimeMs >= 0 || (i == 0 && lines[i].TimeMs == TTextLyrics::kNoTime),
                    "a moved line below 0");
        }
    }
    if (n >= 2 && !lyrics.HasTimestamps) {
        for (std::size_t i = 1; i < n; ++i) {
            Require(lines[i].TimeMs == kLate, "no timestamps but a line was timed");
        }
    }
    if (n == 1 && lyrics.HasTimestamps) {
        Require(lines[0].TimeMs == kLate, "one timed line but HasTimestamps");
    }
    CheckCurrentLine(lyrics);
}

// The same bytes as a lyric file, through a memory file so that nothing is left on disk.
void LoadAsFile(std::string_view bytes) {
    static const int fd = memfd_create("lyrics_fuzzer", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    Require(fd >= 0 && ftruncate(fd, 0) == 0, "memory file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        Require(w > 0, "memory file write");
        done += static_cast<std::size_t>(w);
    }
    // Guessed, a multi-byte and a single-byte charset, and a name nothing knows.
    static constexpr std::array<const char*, 4> kCharsets = {"auto", "GBK", "KOI8-R", "none"};
    TTextLyrics lyrics;
    lyrics.LegacyCharset = kCharsets[bytes.size() % kCharsets.size()];
    const zelvaro::LyricFileResult result = lyrics.LoadLyricFile(path);
    Require(result.status == zelvaro::LyricFileStatus::Loaded,
            "LoadLyricFile did not load a readable file whole");
    Require(!result.charset.empty(), "no charset reported");
    for (const TLyricTextLine& line : lyrics.Lines()) {
        Require(zelvaro::text::IsValidUtf8(line.Text), "a line that is not UTF-8");
    }
    CheckLoaded(lyrics);
}

// Each 3 bytes are one AddLine call: a small time (often equal, negative or -1).
void AddLines(std::string_view bytes) {
    TTextLyrics lyrics;
    std::vector<TLyricTextLine> expected;
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        const auto t = static_cast<std::int32_t>(static_cast<std::int16_t>(
                           static_cast<unsigned char>(bytes[i]) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8))) /
                       64;
        const std::string text(1, bytes[i + 2] <= ' ' ? 'x' : bytes[i + 2]);
        lyrics.AddLine(text, t);
        expected.insert(
            expected.begin() + static_cast<std::ptrdiff_t>(LinearInsertPosition(expected, t)),
            TLyricTextLine{text, t});
        Require(lyrics.Lines() == expected, "AddLine placed a line elsewhere than the walk");
    }
    CheckCurrentLine(lyrics);
    lyrics.FillMissingTimes();
    CheckLoaded(lyrics);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TTextLyrics lyrics;
    lyrics.LoadFromText(bytes);
    CheckLoaded(lyrics);
    LoadAsFile(bytes);
    if (size < 2048) {
        AddLines(bytes);
    }
    return 0;
}
