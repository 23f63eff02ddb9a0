/*
 * Tests the LRCLIB client's pure functions. LrclibQueryOf splits a track name at " - " into artist
 * and title and pairs it with the length. LrclibAddress turns a base address and that query into a
 * get URL when a length is known, and a search URL otherwise. ReadLrclibAnswer reads an HTTP
 * status and body into a result kind, lyrics and a reason. The answer tests cover how one record
 * is picked from several, and every shape that must yield Nothing.
 */
#include "agent/core/lrclib/lrclib_client.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelvaro {
namespace {

// A single record object, not an array, carrying both synced and plain lyrics.
constexpr char kSyncedAndPlain[] =
    R"({"id":3396226,"trackName":"Song","artistName":"Band","albumName":"Album",)"
    R"("duration":233.0,"instrumental":false,"plainLyrics":"One\nTwo",)"
    R"("syncedLyrics":"[00:01.00] One\n[00:02.50] Two"})";
// The body sent for a missing track; the cases below expect Nothing for it under status 404 and
// under 200 alike.
constexpr char kNotFoundBody[] =
    R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})";

// Builds one record from raw JSON fragments pasted in unquoted, so callers pass text such as null,
// 233 or an already quoted string; albumName is always null.
std::string Record(std::string_view duration, std::string_view synced, std::string_view plain,
                   bool instrumental = false) {
    return std::string(R"({"id":1,"trackName":"Song","artistName":"Band","albumName":null,)") +
           R"("duration":)" + std::string(duration) + R"(,"instrumental":)" +
           (instrumental ? "true" : "false") + R"(,"plainLyrics":)" + std::string(plain) +
           R"(,"syncedLyrics":)" + std::string(synced) + "}";
}

TEST(LrclibRequest, NameSplitDurationAndPercentEncoding) {
    const struct {
        std::string name;
        std::optional<int> length;
        std::string address;
    } cases[] = {
        {"Band - Song", 233,
         "https://lrclib.test/api/get?artist_name=Band&track_name=Song&duration=233"},
        {"Band - Song", std::nullopt,
         "https://lrclib.test/api/search?artist_name=Band&track_name=Song"},
        // A length the player does not know is no length.
        {"Band - Song", 0, "https://lrclib.test/api/search?artist_name=Band&track_name=Song"},
        // Only " - " separates; blanks around the parts go.
        {"  Ex-Band  -  Song - Live ", std::nullopt,
         "https://lrclib.test/api/search?artist_name=Ex-Band&track_name=Song%20-%20Live"},
        // No artist: the whole name as q=, with or without a length.
        {"Just-A Title", 180, "https://lrclib.test/api/search?q=Just-A%20Title"},
        // Every byte outside the unreserved set, UTF-8 included, is escaped.
        {"Caf\xC3\xA9 & Co - \xE2\x99\xAA 100%/x?=+#_~.", std::nullopt,
         "https://lrclib.test/api/search?artist_name=Caf%C3%A9%20%26%20Co"
         "&track_name=%E2%99%AA%20100%25%2Fx%3F%3D%2B%23_~."},
    };
    // In the fourth case the first " - " follows Ex-Band, because the hyphen inside it has no
    // blanks, so the title keeps "Song - Live". A trailing slash on the base adds no second slash,
    // and a name without " - " becomes q= even with a length of 180.
    for (const auto& c : cases) {
        EXPECT_EQ(LrclibAddress("https://lrclib.test/", LrclibQueryOf(c.name, c.length)), c.address)
            << c.name;
    }
    // A base without a trailing slash, given as host and port, gets the same path.
    EXPECT_EQ(LrclibAddress("http://127.0.0.1:8080", LrclibQueryOf("A - B")),
              "http://127.0.0.1:8080/api/search?artist_name=A&track_name=B");
    // The user agent joins fixed text around the build's version macro.
    EXPECT_EQ(LrclibUserAgent(), "Zelvaro/" ZELVARO_VERSION " (https://zelvaro.example/)");
}

// status and length may be absent; preferSynced defaults to true.
struct AnswerCase {
    const char* name;
    std::optional<int> status;
    std::string body;
    std::optional<int> length;
    LrclibResultKind kind;
    std::string lyrics;
    bool preferSynced = true;
};

// Traced with length 200: records at 180, 203.5 and 199 differ by 20, 3.5 and 1, so "near" wins. A
// synced record one second off beats a plain one at zero. 202.5 is 2.5 off, outside the 2 s
// window, so it loses to 198.5 at 1.5 even when listed first, and the record with a null duration
// is passed over. A lone record 40 s off is still taken.
TEST(LrclibAnswer, RecordedShapesGiveTheRightLyricsOrNothing) {
    // Used for a synced line of 300,000 characters that must come back whole.
    const std::string longLine(300'000, 'w');
    // A preference falls back to the other kind when only that kind exists. An instrumental flag
    // yields Instrumental with no lyrics only when no record beside it has lyrics. Blank lyrics,
    // whitespace or an empty string, count as none, so the plain record 100 s away is taken.
    const AnswerCase cases[] = {
        {"synced and plain: synced", 200, kSyncedAndPlain, 233, LrclibResultKind::Synced,
         "[00:01.00] One\n[00:02.50] Two"},
        {"synced and plain, plain preferred", 200, kSyncedAndPlain, 233, LrclibResultKind::Plain,
         "One\nTwo", false},
        {"plain only", 200, "[" + Record("233", "null", R"("Just words")") + "]", std::nullopt,
         LrclibResultKind::Plain, "Just words"},
        {"synced only, plain preferred", 200,
         "[" + Record("233", R"("[00:01.00] S")", "null") + "]", std::nullopt,
         LrclibResultKind::Synced, "[00:01.00] S", false},
        {"nearest duration wins", 200,
         "[" + Record("180", R"("far")", "null") + "," + Record("203.5", R"("off")", "null") + "," +
             Record("199", R"("near")", "null") + "]",
         200, LrclibResultKind::Synced, "near"},
        {"a synced record beats a nearer plain one", 200,
         "[" + Record("200", "null", R"("plain")") + "," + Record("201", R"("synced")", "null") +
             "]",
         200, LrclibResultKind::Synced, "synced"},
        {"outside 2 s loses to a closer one, even listed first", 200,
         "[" + Record("202.5", R"("outside")", "null") + "," +
             Record("null", R"("unknown")", "null") + "," + Record("198.5", R"("inside")", "null") +
             "]",
         200, LrclibResultKind::Synced, "inside"},
        {"outside 2 s is taken when nothing is closer", 200,
         "[" + Record("240", R"("only")", "null") + "]", 200, LrclibResultKind::Synced, "only"},
        {"length unknown: the first", 200,
         "[" + Record("180", R"("first")", "null") + "," + Record("200", R"("second")", "null") +
             "]",
         std::nullopt, LrclibResultKind::Synced, "first"},
        {"blank lyrics count as none", 200,
         "[" + Record("200", R"("  \n ")", R"("")") + "," + Record("300", "null", R"("words")") +
             "]",
         200, LrclibResultKind::Plain, "words"},
        {"instrumental", 200, Record("200", "null", "null", true), 200,
         LrclibResultKind::Instrumental, ""},
        {"instrumental beside lyrics: the lyrics", 200,
         "[" + Record("200", "null", "null", true) + "," + Record("200", R"("la")", "null") + "]",
         200, LrclibResultKind::Synced, "la"},
        {"empty array", 200, "[]", 200, LrclibResultKind::Nothing, ""},
        {"404 with its body", 404, kNotFoundBody, 200, LrclibResultKind::Nothing, ""},
        {"404 body with status 200", 200, kNotFoundBody, 200, LrclibResultKind::Nothing, ""},
        {"server error with a record", 500, kSyncedAndPlain, 233, LrclibResultKind::Nothing, ""},
        {"malformed JSON", 200, R"([{"syncedLyrics":"x",}])", 200, LrclibResultKind::Nothing, ""},
        {"HTML", 200, "<html><body>Bad gateway</body></html>", 200, LrclibResultKind::Nothing, ""},
        {"lyrics of the wrong type", 200, R"([{"syncedLyrics":5}])", 200, LrclibResultKind::Nothing,
         ""},
        {"duration as text", 200, R"([{"duration":"200","plainLyrics":"x"}])", 200,
         LrclibResultKind::Nothing, ""},
        {"instrumental as text", 200, R"({"instrumental":"yes","plainLyrics":"x"})", 200,
         LrclibResultKind::Nothing, ""},
        {"name of the wrong type", 200, R"({"trackName":["x"],"plainLyrics":"x"})", 200,
         LrclibResultKind::Nothing, ""},
        {"array of strings", 200, R"(["x"])", 200, LrclibResultKind::Nothing, ""},
        {"a bare string", 200, R"("[00:01.00] x")", 200, LrclibResultKind::Nothing, ""},
        {"very long line", 200,
         "[" + Record("200", "\"[00:01.00] " + longLine + "\"", "null") + "]", 200,
         LrclibResultKind::Synced, "[00:01.00] " + longLine},
        {"unusual characters", 200,
         R"({"plainLyrics":"Caf\u00e9 \ud83c\udfb5 \"q\"\r\n)"
         "\xE2\x99\xAA\\t\xF0\x9F\x8E\xB8\"}",
         std::nullopt, LrclibResultKind::Plain,
         "Caf\xC3\xA9 \xF0\x9F\x8E\xB5 \"q\"\r\n\xE2\x99\xAA\t\xF0\x9F\x8E\xB8"},
    };
    // A type error in any field, even one not otherwise read such as trackName, spoils the whole
    // answer, and status 404 or 500 discards even a valid record; every Nothing must carry a
    // reason in why.
    for (const AnswerCase& c : cases) {
        const LrclibResult r = ReadLrclibAnswer(c.status, c.body, c.length, c.preferSynced);
        EXPECT_EQ(r.kind, c.kind) << c.name << ": " << r.why;
        EXPECT_EQ(r.lyrics, c.lyrics) << c.name;
        if (r.kind == LrclibResultKind::Nothing) {
            EXPECT_FALSE(r.why.empty()) << c.name;
        }
    }
}

TEST(LrclibAnswer, BodyOverTheLimitIsNotReadEvenWhenValid) {
    std::string lyrics(kLrclibBodyLimit, 'a');
    const std::string body = R"({"plainLyrics":")" + lyrics + "\"}";
    // The wrapper {"plainLyrics":" and the closing quote and brace add 18 characters, so lyrics of
    // exactly kLrclibBodyLimit push the body past the limit and the valid body is refused.
    EXPECT_EQ(ReadLrclibAnswer(200, body, std::nullopt, true).kind, LrclibResultKind::Nothing);
    lyrics.resize(kLrclibBodyLimit - 20);
    // Twenty fewer characters give a body 2 under the limit, which is read even though no status
    // is given.
    const LrclibResult fits =
        ReadLrclibAnswer(std::nullopt, R"({"plainLyrics":")" + lyrics + "\"}", std::nullopt, true);
    EXPECT_EQ(fits.kind, LrclibResultKind::Plain);
    EXPECT_EQ(fits.lyrics.size(), lyrics.size());
}

}  // namespace
}  // namespace zelvaro
