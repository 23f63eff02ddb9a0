// The search with the real downloader and timer against the tests' own web server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "agent/core/search/perform_download.h"
#include "agent/net/filters_updater.h"
#include "agent/net/page_downloader.h"
#include "agent/net/qt_charset_decoder.h"
#include "tests/agent/net/event_wait.h"
#include "tests/agent/search/fake_web.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::RunUntil;

// Runs TPerformDownload with the real QtPageDownloader and QtOneShotTimer. A fake search engine
// and one lyric site answer on the tests' server, and every other host gets a dropped connection.
class SearchOverHttp : public ::testing::Test {
protected:
    SearchOverHttp() {
        ::setenv("http_proxy", ("http://" + server.Address() + "/").c_str(), 1);
        TFilter a;
        a.Url = "www.lyrics-a.test";
        a.RegExpr = "<div class=\"lyrics\">(.*?)</div>";
        // SaveFilterList reports success with an empty string; the one filter takes the lyrics
        // from the div that the fake lyric site writes.
        EXPECT_EQ(SaveFilterList({a}, dir / "UserFilters.ini"), "");
        server.handler = [](const HttpRequest& r) {
            if (r.host == "www.search.test") {
                // The page is named after the first four letters of the query.
                std::string slug;
                // Skips "q=" and the three characters of the escaped opening quote, then keeps
                // letters until there are four: "q=%22Caf%E9%22" yields C, a, f and then the E of
                // %E9, giving "CafE".
                for (std::size_t i = r.target.find("q=") + 5; slug.size() < 4; ++i) {
                    if (std::isalpha(static_cast<unsigned char>(r.target.at(i)))) {
                        slug += r.target[i];
                    }
                }
                return testing::Page("<a href=http://www.lyrics-a.test/" + slug + ".html>");
            }
            if (r.host == "www.lyrics-a.test") {
                return testing::Page("<div class=\"lyrics\">Song " + r.target +
                                         "<br>\nline two<br>\nline three</div>",
                                     "text/html; charset=utf-8");
            }
            return testing::DroppedConnection();
        };
    }
    void Search(const std::string& name) {
        engine.StartSearch(name);
        ASSERT_TRUE(RunUntil([&] { return host.outcome.has_value(); }));
    }

    testing::TempDir dir;
    testing::HttpTestServer server;
    // Points the search at the fake search engine; every other setting keeps its default.
    WebSettings settings = [] {
        WebSettings s;
        s.SearchEngineHost = "www.search.test";
        return s;
    }();
    QtPageDownloader downloader{"TestAgent/9"};
    QtOneShotTimer timer;
    testing::RecordingHost host;
    // The engine holds references to the members declared above it, so it must stay the last
    // member to be constructed.
    TPerformDownload engine{dir.path(), settings, downloader, timer, host};
};

TEST_F(SearchOverHttp, FindsLyricsThroughTheSearchEngine) {
    Search("Caf\xC3\xA9 - Song");
    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    // The two-byte character in the name goes out as one escaped byte, and the artist and title
    // are quoted and limited to the lyric site.
    EXPECT_NE(server.requests.at(0).target.find("q=%22Caf%E9%22+%22Song%22+site%3Awww.lyrics-a"),
              std::string::npos);
    EXPECT_EQ(server.requests.at(1).target, "/CafE.html");
    // Each <br> line becomes a CRLF line, followed by a separator and the name of the site the
    // lyrics came from.
    EXPECT_EQ(host.lyrics,
              "Song /CafE.html\r\nline two\r\nline three\r\n\r\n-----------\r\n"
              "Downloaded from www.lyrics-a.test");
    EXPECT_THAT(
        host.SentWithoutProgress(),
        ::testing::ElementsAre("Searching..", "http://www.lyrics-a.test/CafE.html", "Done"));
    EXPECT_THAT(host.sent, ::testing::Contains("100%"));
}

TEST_F(SearchOverHttp, RequestArrivingMidDownloadStopsItAndTheNewSearchRuns) {
    const auto normal = server.handler;
    // Wraps the normal handler so that only the first lyric page is slow: 1000 bytes every 400 ms
    // out of 5000.
    server.handler = [normal](const HttpRequest& r) {
        if (r.host == "www.lyrics-a.test" && r.target == "/Firs.html") {
            return testing::SlowPage(std::string(5000, 'z'), 1000, 400);
        }
        return normal(r);
    };
    std::string link;
    host.onLyrics = nullptr;
    engine.StartSearch("First - Song");
    // The new request comes once the first lyric page has begun to arrive.
    ASSERT_TRUE(RunUntil([&] { return !host.sent.empty() && host.sent.back() == "20%"; }));
    // Flags a waiting request to the engine, which must stop the running download without
    // reporting any outcome.
    host.requestWaiting = true;
    ASSERT_TRUE(RunUntil([&] { return !downloader.Busy(); }));
    EXPECT_FALSE(host.outcome);
    host.requestWaiting = false;
    Search("Second - Song");
    EXPECT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_TRUE(host.lyrics->starts_with("Song /Seco.html"));
    // The stopped search never reports Done, so the single Done comes from the second search.
    EXPECT_EQ(std::count(host.sent.begin(), host.sent.end(), "Done"), 1);
}

// The display answers the lyric page's "100%" with its next song while that status is
// being delivered; the server has sent every byte but closes the connection late, so
// the page's completion comes after its last progress event. The page is not read.
TEST_F(SearchOverHttp, RequestInsideTheLastProgressStatusDropsThatPage) {
    const auto normal = server.handler;
    server.handler = [normal](const HttpRequest& r) {
        HttpResponse response = normal(r);
        // Only lyric pages close late, so the page's last progress status comes 500 ms before its
        // completion.
        response.closeDelayMs = r.host == "www.lyrics-a.test" ? 500 : 0;
        return response;
    };
    bool onLyricPage = false;
    // The request is raised from inside the delivery of the lyric page's "100%" status, which
    // comes only after that page's address has been sent.
    host.onSend = [&](const std::string& s) {
        onLyricPage = onLyricPage || s.starts_with("http://www.lyrics-a.test/");
        host.requestWaiting = host.requestWaiting || (onLyricPage && s == "100%");
    };
    engine.StartSearch("First - Song");
    ASSERT_TRUE(RunUntil([&] { return host.requestWaiting && !downloader.Busy(); }));
    testing::RunFor(800);  // past the late close
    EXPECT_FALSE(host.lyrics);
    EXPECT_FALSE(host.outcome);
    // Nothing was sent after that status: neither lyrics nor an outcome.
    EXPECT_EQ(host.sent.back(), "100%");
}

// A search engine that trickles one byte at a time ends the search as unreachable once
// the page's time limit has passed, however far below the stall limit each pause is.
TEST_F(SearchOverHttp, TricklingSearchEngineEndsWithErrorConnecting) {
    server.handler = [](const HttpRequest&) {
        return testing::TricklePage(std::string(1000, 't'), 50);
    };
    // The 500 ms page limit passes long before the 1000-byte trickle ends, while each 50 ms pause
    // stays far below the 2000 ms stall limit.
    QtPageDownloader limited("TestAgent/9", {.stallTimeoutMs = 2000, .pageTimeLimitMs = 500});
    TPerformDownload search(dir.path(), settings, limited, timer, host);
    search.StartSearch("Band - Song");
    ASSERT_TRUE(RunUntil([&] { return host.outcome.has_value(); }, 5000));
    EXPECT_EQ(host.outcome, SearchOutcome::ErrorConnecting);
    EXPECT_EQ(host.SentWithoutProgress().back(), "Error Connecting");
}

// Without a charset decoder passed to the engine, the page's declared charset could not be
// decoded.
TEST_F(SearchOverHttp, LyricPageInKoi8rIsDecodedThroughQtsConverters) {
    const auto normal = server.handler;
    server.handler = [normal](const HttpRequest& r) {
        if (r.host == "www.lyrics-a.test") {
            return testing::Page(
                "<div class=\"lyrics\">\xF0\xD2\xC9\xD7\xC5\xD4<br>\n\xCD\xC9\xD2<br>\n"
                "\xF0\xD2\xC9\xD7\xC5\xD4</div>",
                "text/html; charset=KOI8-R");
        }
        return normal(r);
    };
    const QtCharsetDecoder charsets;
    TPerformDownload search(dir.path(), settings, downloader, timer, host, &charsets);
    search.StartSearch("Band - Song");
    ASSERT_TRUE(RunUntil([&] { return host.outcome.has_value(); }));
    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    // The <br> lines come back as CRLF lines in the expected text.
    EXPECT_TRUE(host.lyrics->starts_with("Привет\r\nмир\r\nПривет\r\n")) << *host.lyrics;
}

TEST_F(SearchOverHttp, UnreachableSearchEngine) {
    ::setenv("http_proxy", "http://127.0.0.1:1/", 1);  // nothing listens there
    Search("Band - Song");
    EXPECT_EQ(host.outcome, SearchOutcome::ErrorConnecting);
    EXPECT_THAT(host.sent, ::testing::ElementsAre("Searching..", "Error Connecting"));
}

// A 500 response and a cut-short 200 both leave Filters.ini absent; only a complete 200 body
// replaces it. A later Start with fresh files, or with no update URL, returns false.
TEST(FiltersUpdaterOverHttp, ReplacesFiltersOnlyWithAGoodFile) {
    testing::TempDir dir;
    testing::HttpTestServer server;
    ::setenv("http_proxy", ("http://" + server.Address() + "/").c_str(), 1);
    WebSettings settings;
    settings.FiltersUpdateUrl = "http://www.maker.test/Downloads/Filters.ini";
    std::string good = "[Filter0]\nUrl=www.fresh.test\nDescription=" + std::string(600, 'd') + "\n";
    int status = 500;
    bool cutShort = false;
    server.handler = [&](const HttpRequest&) {
        if (cutShort) {  // a good start, then the connection closes
            return testing::CutShortPage(good, good.size() + 2000);
        }
        return status == 200 ? testing::Page(good)
                             : testing::StatusPage(500, "Oops", std::string(800, 'e'));
    };
    // Each run uses a new updater; if no result ever arrives, EmptyBody is returned so that the
    // run's comparison fails.
    const auto runOnce = [&] {
        FiltersUpdater updater(dir.path(), settings);
        std::optional<FiltersUpdateResult> result;
        updater.onFinished = [&](FiltersUpdateResult r) { result = r; };
        EXPECT_TRUE(updater.Start());
        EXPECT_TRUE(RunUntil([&] { return result.has_value(); }));
        return result.value_or(FiltersUpdateResult::EmptyBody);
    };
    EXPECT_EQ(runOnce(), FiltersUpdateResult::NotSuccessful);
    EXPECT_FALSE(std::filesystem::exists(dir / "Filters.ini"));
    cutShort = true;
    EXPECT_NE(runOnce(), FiltersUpdateResult::Replaced);
    EXPECT_FALSE(std::filesystem::exists(dir / "Filters.ini"));
    // The temporary file still holds the 800-byte body of the first run's error page, so the
    // cut-short download did not write over it.
    EXPECT_EQ(std::filesystem::file_size(dir / "FiltersTemp.ini"), 800u);  // the error page's
    cutShort = false;
    status = 200;
    EXPECT_EQ(runOnce(), FiltersUpdateResult::Replaced);
    EXPECT_EQ(LoadFilters(dir.path()).at(0).Url, "www.fresh.test");
    EXPECT_EQ(server.requests.back().target, "/Downloads/Filters.ini");
    // Fresh files: no second download today.
    FiltersUpdater again(dir.path(), settings);
    // Start returns false when the filter files are fresh, so no request goes out.
    EXPECT_FALSE(again.Start());
    settings.FiltersUpdateUrl.clear();
    std::filesystem::remove(dir / "Filters.ini");
    FiltersUpdater unset(dir.path(), settings);
    // An empty update URL also makes Start refuse.
    EXPECT_FALSE(unset.Start());
}

}  // namespace
}  // namespace zelvaro
