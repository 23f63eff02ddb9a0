// LRCLIB answers and the choice among their records: no crash; chosen lyrics are
// UTF-8 and come from a record of the answer; the whole answer reads as its parts do;
// and a request built from the same bytes as a song name holds only plain ASCII.
//
// Input: one byte of switches (bit 0: plain preferred; bit 1: the song's length is
// known), one byte of length in seconds (+ 150), then the body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agent/core/lrclib/json_reader.h"
#include "agent/core/lrclib/lrclib_client.h"
#include "fuzz/support/require.h"
#include "shared/text/text_codec.h"

namespace {

using zelvaro::fuzz::Require;

bool FromSomeRecord(const std::vector<zelvaro::LrclibRecord>& records, const std::string& lyrics,
                    bool synced) {
    for (const auto& r : records) {
        const auto& field = synced ? r.syncedLyrics : r.plainLyrics;
        if (field && *field == lyrics) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvaro;
    if (size < 2) {
        return 0;
    }
    const bool preferSynced = (data[0] & 1) == 0;
    const std::optional<int> length =
        (data[0] & 2) != 0 ? std::optional<int>(150 + data[1]) : std::nullopt;
    const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);

    const LrclibResult result = ReadLrclibAnswer(200, body, length, preferSynced);
    const LrclibRecords parsed = ParseLrclibRecords(body);
    Require(parsed.records.has_value() != !parsed.error.empty(), "records and an error");
    switch (result.kind) {
        case LrclibResultKind::Synced:
        case LrclibResultKind::Plain: {
            Require(parsed.records.has_value(), "lyrics from a rejected answer");
            Require(!result.lyrics.empty(), "empty lyrics chosen");
            Require(text::IsValidUtf8(result.lyrics), "chosen lyrics are not UTF-8");
            Require(FromSomeRecord(*parsed.records, result.lyrics,
                                   result.kind == LrclibResultKind::Synced),
                    "chosen lyrics belong to no record");
            break;
        }
        case LrclibResultKind::Instrumental:
            Require(parsed.records.has_value(), "instrumental from a rejected answer");
            break;
        case LrclibResultKind::Nothing:
            Require(!result.why.empty(), "nothing without a reason");
            break;
    }
    if (parsed.records) {
        const LrclibResult chosen = ChooseLrclibResult(*parsed.records, length, preferSynced);
        Require(chosen.kind == result.kind && chosen.lyrics == result.lyrics,
                "the answer reads differently from its records");
    }
    // A 404 is never lyrics, whatever its body.
    Require(ReadLrclibAnswer(404, body, length, preferSynced).kind == LrclibResultKind::Nothing,
            "lyrics from an error status");

    const std::string address = LrclibAddress("https://lrclib.test", LrclibQueryOf(body, length));
    for (const char c : address) {
        const auto b = static_cast<unsigned char>(c);
        Require(b > 0x20 && b < 0x7F && c != ' ' && c != '#', "a raw byte in the request");
    }
    return 0;
}
