/*
 * Turns a song name into an address on a lyrics web API, reads the JSON answer and picks the
 * lyrics to save. LrclibQueryOf splits "artist - title", and LrclibAddress chooses between the
 * exact get endpoint and search. ReadLrclibAnswer checks status and size, parses the body into
 * records with ParseLrclibRecords, and hands them to ChooseLrclibResult. That function ranks
 * records by the wanted kind of lyrics, then by how close their duration is to the song's length.
 */
#include "agent/core/lrclib/lrclib_client.h"

#include <cmath>
#include <limits>

#include "agent/core/lrclib/json_reader.h"

namespace zelvaro {
namespace {

std::string_view Trimmed(std::string_view s) {
    // Blanks and control characters, as song names from players carry them.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) {
        // Bytes of 0x80 and above count as text, so UTF-8 characters at either end are kept.
        s.remove_prefix(1);
    }
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) {
        s.remove_suffix(1);
    }
    return s;
}

// A lyrics field of only blanks counts as none, so such a record offers nothing when choosing.
bool HasWords(const std::optional<std::string>& lyrics) {
    return lyrics && !Trimmed(*lyrics).empty();
}

// Reads one known field: absent or null leaves `out` empty; false for a wrong type.
template <typename T, typename Get>
bool ReadField(const json::Value& record, std::string_view name, std::optional<T>& out, Get get) {
    const json::Value* v = record.Find(name);
    if (v == nullptr || v->IsNull()) {
        return true;
    }
    // get is a member pointer such as &json::Value::AsNumber; a null result means the field holds
    // another type, which fails the whole record.
    const auto* typed = (v->*get)();
    if (typed == nullptr) {
        return false;
    }
    out = *typed;
    return true;
}

// Refuses non-objects and any known field of the wrong type; other fields are ignored. Absent or
// null fields stay empty, and a missing instrumental reads as false.
std::optional<LrclibRecord> RecordOf(const json::Value& value) {
    if (value.AsObject() == nullptr) {
        return std::nullopt;
    }
    LrclibRecord record;
    std::optional<bool> instrumental;
    std::optional<double> number;
    std::optional<std::string> text;
    const bool ok = ReadField(value, "duration", record.duration, &json::Value::AsNumber) &&
                    ReadField(value, "instrumental", instrumental, &json::Value::AsBool) &&
                    ReadField(value, "plainLyrics", record.plainLyrics, &json::Value::AsString) &&
                    ReadField(value, "syncedLyrics", record.syncedLyrics, &json::Value::AsString) &&
                    // Not used, but a record whose names are of the wrong type is no record.
                    ReadField(value, "id", number, &json::Value::AsNumber) &&
                    ReadField(value, "trackName", text, &json::Value::AsString) &&
                    ReadField(value, "artistName", text, &json::Value::AsString) &&
                    ReadField(value, "albumName", text, &json::Value::AsString);
    if (!ok) {
        return std::nullopt;
    }
    record.instrumental = instrumental.value_or(false);
    return record;
}

LrclibResult Nothing(std::string why) {
    return {.kind = LrclibResultKind::Nothing, .lyrics = {}, .why = std::move(why)};
}

}  // namespace

std::string LrclibUserAgent() {
    return std::string("Zelvaro/" ZELVARO_VERSION " (") + kProjectAddress + ")";
}

// Splits at the first " - ": "Artist - Song - Live" gives artist "Artist" and title "Song - Live".
// Without the separator the whole trimmed name is the title and the artist stays empty.
LrclibQuery LrclibQueryOf(std::string_view songName, std::optional<int> lengthSec) {
    LrclibQuery query;
    query.lengthSec = lengthSec;
    if (const std::size_t dash = songName.find(" - "); dash != std::string_view::npos) {
        query.artist = Trimmed(songName.substr(0, dash));
        query.title = Trimmed(songName.substr(dash + 3));
    } else {
        query.title = Trimmed(songName);
    }
    return query;
}

// Keeps the RFC 3986 unreserved characters and writes each other byte as %XX in upper-case hex, so
// "AC/DC é" becomes "AC%2FDC%20%C3%A9".
std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                                b == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0x0F]);
        }
    }
    return out;
}

// Trailing slashes are dropped so the path joins with a single slash. Without an artist it
// searches with q=title. With an artist and a positive length it asks /api/get with the duration;
// otherwise it calls /api/search with both names. Example: base "x/", artist "A", title "B",
// length 200 gives "x/api/get?artist_name=A&track_name=B&duration=200".
std::string LrclibAddress(std::string_view base, const LrclibQuery& query) {
    while (base.ends_with('/')) {
        base.remove_suffix(1);
    }
    std::string address(base);
    if (query.artist.empty()) {
        return address + "/api/search?q=" + PercentEncode(query.title);
    }
    const std::string names =
        "artist_name=" + PercentEncode(query.artist) + "&track_name=" + PercentEncode(query.title);
    if (query.lengthSec && *query.lengthSec > 0) {
        return address + "/api/get?" + names + "&duration=" + std::to_string(*query.lengthSec);
    }
    return address + "/api/search?" + names;
}

// The body may be an array of records or a single record object. One item of the wrong shape
// refuses the whole answer, and an empty array gives an empty list of records.
LrclibRecords ParseLrclibRecords(std::string_view body) {
    LrclibRecords out;
    json::ParseResult parsed = json::Parse(body);
    if (!parsed.value) {
        out.error = "not JSON: " + parsed.error + " at byte " + std::to_string(parsed.errorOffset);
        return out;
    }
    std::vector<LrclibRecord> records;
    if (const json::Array* array = parsed.value->AsArray(); array != nullptr) {
        for (const json::Value& item : *array) {
            std::optional<LrclibRecord> record = RecordOf(item);
            if (!record) {
                out.error = "an answer record of the wrong shape";
                return out;
            }
            records.push_back(std::move(*record));
        }
    } else if (std::optional<LrclibRecord> record = RecordOf(*parsed.value)) {
        records.push_back(std::move(*record));
    } else {
        out.error = "an answer of the wrong shape";
        return out;
    }
    out.records = std::move(records);
    return out;
}

// Each usable record gets a Rank that is compared field by field. kind is 0 when the record offers
// the preferred kind. outside is 1 when the length is known and the duration is off by more than
// kLrclibDurationTolerance. The distance comes last. With preferSynced, a synced record ranks
// above a plain one whatever their durations, because kind is compared first.
LrclibResult ChooseLrclibResult(const std::vector<LrclibRecord>& records,
                                std::optional<int> lengthSec, bool preferSynced) {
    const bool knownLength = lengthSec && *lengthSec > 0;
    const auto distance = [&](const LrclibRecord& r) {
        // Under a known length, a record without a duration gets infinite distance, so it ranks
        // behind every record of its kind that has one; under an unknown length, the rank uses 0
        // for every record.
        if (!knownLength || !r.duration) {
            return std::numeric_limits<double>::infinity();
        }
        return std::fabs(*r.duration - static_cast<double>(*lengthSec));
    };
    // Lower is better, in the order of the rules above; ties keep the first.
    struct Rank {
        int kind = 0;
        int outside = 0;
        double distance = 0;
        auto operator<=>(const Rank&) const = default;
    };
    const LrclibRecord* best = nullptr;
    Rank bestRank;
    bool bestSynced = false;
    for (const LrclibRecord& r : records) {
        const bool synced = HasWords(r.syncedLyrics);
        const bool plain = HasWords(r.plainLyrics);
        if (!synced && !plain) {
            continue;
        }
        // The kind this record offers: the preferred one when it has it.
        const bool useSynced = preferSynced ? synced : !plain;
        const bool preferredKind = useSynced == preferSynced;
        const double d = distance(r);
        const Rank rank{.kind = preferredKind ? 0 : 1,
                        .outside = knownLength && d > kLrclibDurationTolerance ? 1 : 0,
                        .distance = knownLength ? d : 0};
        // Strict less-than keeps the earliest record among equal ranks.
        if (best == nullptr || rank < bestRank) {
            best = &r;
            bestRank = rank;
            bestSynced = useSynced;
        }
    }
    if (best != nullptr) {
        return {.kind = bestSynced ? LrclibResultKind::Synced : LrclibResultKind::Plain,
                .lyrics = bestSynced ? *best->syncedLyrics : *best->plainLyrics,
                .why = {}};
    }
    // Instrumental is reported only when no record has any words, so a record with lyrics wins
    // over an instrumental flag.
    for (const LrclibRecord& r : records) {
        if (r.instrumental) {
            return {.kind = LrclibResultKind::Instrumental, .lyrics = {}, .why = "instrumental"};
        }
    }
    return Nothing(records.empty() ? "no records" : "no record has lyrics");
}

// A missing status skips the status check; a status outside 200 to 299 gives Nothing before the
// body is looked at. The size is checked before parsing, so an oversized body is never parsed.
LrclibResult ReadLrclibAnswer(std::optional<int> httpStatus, std::string_view body,
                              std::optional<int> lengthSec, bool preferSynced) {
    if (httpStatus && (*httpStatus < 200 || *httpStatus > 299)) {
        return Nothing("HTTP status " + std::to_string(*httpStatus));
    }
    if (body.size() > kLrclibBodyLimit) {
        return Nothing("the answer is larger than " + std::to_string(kLrclibBodyLimit) + " bytes");
    }
    const LrclibRecords parsed = ParseLrclibRecords(body);
    if (!parsed.records) {
        return Nothing(parsed.error);
    }
    return ChooseLrclibResult(*parsed.records, lengthSec, preferSynced);
}

// Synced lyrics go to ".lrc"; every other kind, Nothing included, goes to ".txt".
std::string_view LrclibFileExtension(LrclibResultKind kind) {
    return kind == LrclibResultKind::Synced ? ".lrc" : ".txt";
}

}  // namespace zelvaro
