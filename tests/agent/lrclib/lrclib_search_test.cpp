// The search with LRCLIB in front of the page search, on fake downloaders: which
// source is asked, what the plug-in is told, and what is saved under which extension.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/core/search/perform_download.h"
#include "agent/core/search/save_lyrics.h"
#include "shared/agentlink/agent_status.h"
#include "tests/agent/search/fake_web.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using ::testing::ElementsAre;
using testing::FakePage;
using ::testing::IsEmpty;

// Base address of the fake LRCLIB; AnswerLrclib keys its answer by this prefix.
constexpr char kLrclib[] = "http://lrclib.test";
// A search-style answer: an array holding one 200 s record with both kinds of lyrics.
constexpr char kSynced[] =
    R"([{"id":1,"duration":200,"plainLyrics":"One\nTwo","syncedLyrics":"[00:01.00]One\n[00:02.00]Two"}])";

class LrclibSearchTest : public ::testing::Test {
protected:
    LrclibSearchTest() {
        settings.SearchEngineHost = "search.test";
        settings.LrclibUrl = kLrclib;
        TFilter site;
        site.Url = "www.lyrics-a.test";
        site.RegExpr = "<div>(.*?)</div>";
        EXPECT_EQ(SaveFilterList({site}, dir / "UserFilters.ini"), "");
        pages.pagesByPrefix["http://search.test/search?"] =
            FakePage{"<a href=http://www.lyrics-a.test/song.html>"};
        pages.pages["http://www.lyrics-a.test/song.html"] =
            FakePage{"<div>page one<br>\npage two<br>\npage three</div>"};
    }
    // Built on first use, so a test may change settings before it; later calls and every Run in
    // the same test reuse the one engine.
    TPerformDownload& Engine() {
        if (!engine) {
            engine.emplace(dir.path(), settings, pages, timer, host, nullptr, &lrclib);
        }
        return *engine;
    }
    void AnswerLrclib(FakePage page) { lrclib.pagesByPrefix[kLrclib] = std::move(page); }
    // Drives the fakes until the host records an outcome: LRCLIB answers first, then due timers,
    // then page fetches. It stops when nothing is pending, or after 100 steps so that a stuck
    // search cannot hang the test.
    void Run(const std::string& name, std::optional<int> lengthSec = std::nullopt) {
        Engine().StartSearch(name, name, lengthSec);
        for (int guard = 0; guard < 100 && !host.outcome; ++guard) {
            if (lrclib.Busy()) {
                lrclib.Serve();
            } else if (timer.Pending()) {
                timer.Fire();
            } else if (pages.Busy()) {
                pages.Serve();
            } else {
                break;
            }
        }
    }

    testing::TempDir dir;
    WebSettings settings;
    testing::FakeWeb pages;
    // A second fake web serves only LRCLIB, so its requested list shows exactly what was asked of
    // LRCLIB.
    testing::FakeWeb lrclib;
    testing::ManualTimer timer;
    testing::RecordingHost host;
    std::optional<TPerformDownload> engine;
};

TEST_F(LrclibSearchTest, SyncedLyricsEndTheSearchWithoutThePageSearch) {
    AnswerLrclib(FakePage{kSynced, "application/json"});
    // A known length of 200 selects the get endpoint with duration; synced lyrics are saved with
    // .lrc, and the page search never runs.
    Run("Band - Song", 200);
    EXPECT_THAT(lrclib.requested,
                ElementsAre("http://lrclib.test/api/get?artist_name=Band&track_name=Song"
                            "&duration=200"));
    EXPECT_THAT(pages.requested, IsEmpty());
    EXPECT_THAT(host.SentWithoutProgress(),
                ElementsAre("Asking LRCLIB", "Found synced lyrics", "Done"));
    EXPECT_EQ(host.lyrics, "[00:01.00]One\n[00:02.00]Two");
    EXPECT_EQ(host.savedAs, "Band - Song");
    EXPECT_EQ(host.extension, ".lrc");
    EXPECT_EQ(host.source, LyricsOrigin::Lrclib);
    EXPECT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_EQ(host.statusLines.front(), "Asking LRCLIB");
}

TEST_F(LrclibSearchTest, PlainLyricsAreSavedAsText) {
    // With synced lyrics not preferred and no length, the search endpoint is used, the plain text
    // is chosen and it is saved with .txt.
    settings.PreferSynced = false;
    AnswerLrclib(FakePage{kSynced});
    Run("Band - Song");
    EXPECT_THAT(lrclib.requested,
                ElementsAre("http://lrclib.test/api/search?artist_name=Band&track_name=Song"));
    EXPECT_THAT(host.SentWithoutProgress(),
                ElementsAre("Asking LRCLIB", "Found plain lyrics", "Done"));
    EXPECT_EQ(host.lyrics, "One\nTwo");
    EXPECT_EQ(host.extension, ".txt");
}

// Every way of having nothing moves on to the page search, whose result is saved as
// before.
TEST_F(LrclibSearchTest, NothingOnLrclibRunsThePageSearch) {
    FakePage failed;
    failed.fail = true;
    FakePage notFound{R"({"code":404,"name":"TrackNotFound","message":"Failed"})"};
    notFound.status = 404;
    // The too-large case is valid JSON placed after more spaces than kLrclibBodyLimit allows, so
    // only its size sends it to the page search.
    const struct {
        const char* name;
        FakePage answer;
    } cases[] = {
        {"no answer", failed},
        {"404", notFound},
        {"empty array", FakePage{"[]"}},
        {"malformed", FakePage{"[{"}},
        {"wrong types", FakePage{R"([{"syncedLyrics":true}])"}},
        {"too large", FakePage{std::string(kLrclibBodyLimit + 1, ' ') + "[]"}},
    };
    // Each case resets the host and the page log but keeps the engine built by the first Run.
    for (const auto& c : cases) {
        host = {};
        pages.requested.clear();
        AnswerLrclib(c.answer);
        Run("Band - Song");
        EXPECT_THAT(host.SentWithoutProgress(),
                    ElementsAre("Asking LRCLIB", "Not on LRCLIB", "Searching..",
                                "http://www.lyrics-a.test/song.html", "Done"))
            << c.name;
        // Two page requests: the search page, then the song page.
        EXPECT_EQ(pages.requested.size(), 2u) << c.name;
        // The <br> line breaks become CRLF and a footer naming the source site follows;
        // page-search results keep the .lrc extension.
        EXPECT_EQ(host.lyrics,
                  "page one\r\npage two\r\npage three\r\n\r\n-----------\r\n"
                  "Downloaded from www.lyrics-a.test")
            << c.name;
        EXPECT_EQ(host.extension, ".lrc") << c.name;
        EXPECT_EQ(host.source, LyricsOrigin::PageSearch) << c.name;
    }
}

// An instrumental answer is final: the search ends NotFound with one animation stop, no lyrics and
// no page request.
TEST_F(LrclibSearchTest, InstrumentalEndsAsNotFoundWithoutThePageSearch) {
    AnswerLrclib(FakePage{R"({"id":7,"duration":200,"instrumental":true,)"
                          R"("plainLyrics":null,"syncedLyrics":null})"});
    Run("Band - Song", 200);
    EXPECT_THAT(host.SentWithoutProgress(),
                ElementsAre("Asking LRCLIB", "Instrumental", "Not Found"));
    EXPECT_THAT(pages.requested, IsEmpty());
    EXPECT_FALSE(host.lyrics);
    EXPECT_EQ(host.outcome, SearchOutcome::NotFound);
    EXPECT_EQ(host.animationStops, 1);
}

TEST_F(LrclibSearchTest, SwitchedOffNoQuestionGoesToLrclib) {
    // Switched off, LRCLIB is never asked although an answer waits, and the statuses begin at the
    // page search.
    settings.UseLrclib = false;
    AnswerLrclib(FakePage{kSynced});
    Run("Band - Song", 200);
    EXPECT_THAT(lrclib.requested, IsEmpty());
    EXPECT_THAT(host.SentWithoutProgress(),
                ElementsAre("Searching..", "http://www.lyrics-a.test/song.html", "Done"));
}

// A newer request waits while the answer arrives: neither the answer nor the page
// search of the old name may reach the display.
TEST_F(LrclibSearchTest, AnswerForASupersededRequestIsDropped) {
    // For both progress modes, requestWaiting is set after the question is sent but before Serve
    // answers it, so afterwards only the first status has reached the display and nothing is saved
    // or started.
    for (const bool duringProgress : {true, false}) {
        host = {};
        FakePage answer{kSynced};
        answer.progressEvents = duringProgress;
        AnswerLrclib(answer);
        Engine().StartSearch("Band - Song", "Band - Song");
        host.requestWaiting = true;
        lrclib.Serve();
        EXPECT_THAT(host.SentWithoutProgress(), ElementsAre("Asking LRCLIB")) << duringProgress;
        EXPECT_FALSE(host.lyrics);
        EXPECT_FALSE(host.outcome);
        EXPECT_THAT(pages.requested, IsEmpty());
    }
}

TEST_F(LrclibSearchTest, NewSearchDropsTheQuestionStillOpen) {
    AnswerLrclib(FakePage{kSynced});
    // The first question is left unanswered. Run then starts the second, and both requests are
    // recorded, but host.sent, progress lines included, holds a single Done, and the save is under
    // the second name.
    Engine().StartSearch("First - Song", "First - Song");
    ASSERT_TRUE(lrclib.Busy());
    Run("Second - Song");
    EXPECT_THAT(lrclib.requested,
                ElementsAre("http://lrclib.test/api/search?artist_name=First&track_name=Song",
                            "http://lrclib.test/api/search?artist_name=Second&track_name=Song"));
    EXPECT_EQ(std::count(host.sent.begin(), host.sent.end(), "Done"), 1);
    EXPECT_EQ(host.savedAs, "Second - Song");
}

TEST_F(LrclibSearchTest, UnusualNameRoundTripsIntoTheRequestAndTheSavedFile) {
    const std::string name = "Bj\xC3\xB6rk & \xE6\x9D\xB1\xE4\xBA\xAC - 100% \xF0\x9F\x8E\xB5?";
    AnswerLrclib(FakePage{R"([{"plainLyrics":"Gr\u00fc\u00dfe \u2014 \u6771\u4eac"}])"});
    Run(name);
    EXPECT_THAT(lrclib.requested,
                ElementsAre("http://lrclib.test/api/search?artist_name=Bj%C3%B6rk%20%26%20"
                            "%E6%9D%B1%E4%BA%AC&track_name=100%25%20%F0%9F%8E%B5%3F"));
    ASSERT_TRUE(host.lyrics);
    // The lyrics directory is made first; SaveLyricsFile writes into dir/lyrics.
    std::filesystem::create_directories(dir / "lyrics");
    const SavedLyrics saved =
        SaveLyricsFile(dir.path(), *host.savedAs, *host.lyrics, *host.extension);
    ASSERT_TRUE(saved.Saved) << saved.Error;
    EXPECT_EQ(testing::ReadBytes(dir / "lyrics" / (name + ".txt")),
              "Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC\r\n");
}

}  // namespace
}  // namespace zelvaro
