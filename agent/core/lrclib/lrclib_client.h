#pragma once
// The LRCLIB client core: an open, keyless database of synced and plain lyrics with an
// HTTP JSON API. This part builds the request for a song, reads the answer and chooses
// the lyrics to keep; the transfer itself is the agent's (lrclib_lookup.h). Qt-free.
//
// Choice of a result, from the records of an answer:
//   1. records with lyrics of the preferred kind (synced, unless plain is preferred),
//      then those with lyrics of the other kind;
//   2. among those, when the song's length is known: records whose duration is within
//      2 s of it first, and the nearest of them;
//   3. then the first in the answer's order.
// Only when no record has lyrics does an instrumental record count: it means the song
// has no words, so nothing is saved and no other source is asked.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvaro {

// The project's address, for the User-Agent that LRCLIB asks its clients to send and
// for the about box.
inline constexpr const char* kProjectAddress = "https://zelvaro.example/";
// "Zelvaro/<version> (<project address>)".
[[nodiscard]] std::string LrclibUserAgent();

// A larger answer is not read: no lyrics take that much.
inline constexpr std::size_t kLrclibBodyLimit = 2 * 1024 * 1024;
// A duration this close to the song's length counts as the same recording.
inline constexpr double kLrclibDurationTolerance = 2.0;

struct LrclibQuery {
    std::string artist;  // empty when the name has no " - "
    std::string title;
    std::optional<int> lengthSec;  // the song's length, when known
};

// The name split at its first " - " into artist and title (both trimmed); without the
// separator the whole name, trimmed, is the title.
[[nodiscard]] LrclibQuery LrclibQueryOf(std::string_view songName,
                                        std::optional<int> lengthSec = std::nullopt);

// Every byte but the unreserved characters (letters, digits, "-", ".", "_", "~") as
// %XX with upper-case digits: the UTF-8 bytes of a name go out as they are.
[[nodiscard]] std::string PercentEncode(std::string_view text);

// The request for a song: /api/get with artist, title and duration when all three are
// known, else /api/search by artist and title, or with q= and the whole title when
// there is no artist. `base` is the service's address ("https://lrclib.net"); a
// trailing "/" is dropped.
[[nodiscard]] std::string LrclibAddress(std::string_view base, const LrclibQuery& query);

// One record of an answer; fields the answer lacks or gives as null are empty.
struct LrclibRecord {
    std::optional<double> duration;  // seconds
    bool instrumental = false;
    std::optional<std::string> plainLyrics;
    std::optional<std::string> syncedLyrics;
};

// The records of an answer: one object (/api/get) or an array of objects
// (/api/search). Nothing, with the reason, for a body that is no JSON or not of that
// shape (a known field of the wrong type included).
struct LrclibRecords {
    std::optional<std::vector<LrclibRecord>> records;
    std::string error;
};
[[nodiscard]] LrclibRecords ParseLrclibRecords(std::string_view body);

enum class LrclibResultKind {
    Nothing,       // no usable answer: another source may have the song
    Synced,        // time-stamped lyrics: saved as .lrc
    Plain,         // lyrics without time stamps: saved as .txt
    Instrumental,  // the song has no words: nothing saved, nothing else asked
};

struct LrclibResult {
    LrclibResultKind kind = LrclibResultKind::Nothing;
    std::string lyrics;
    std::string why;  // for Nothing: what the answer was
};

[[nodiscard]] LrclibResult ChooseLrclibResult(const std::vector<LrclibRecord>& records,
                                              std::optional<int> lengthSec, bool preferSynced);

// A whole answer: the HTTP status (when the transfer knew it) and the body. A status
// other than 2xx, a body over kLrclibBodyLimit, or a body of the wrong shape is
// Nothing.
[[nodiscard]] LrclibResult ReadLrclibAnswer(std::optional<int> httpStatus, std::string_view body,
                                            std::optional<int> lengthSec, bool preferSynced);

// The file extension that a result is saved under: ".lrc" or ".txt".
[[nodiscard]] std::string_view LrclibFileExtension(LrclibResultKind kind);

}  // namespace zelvaro
