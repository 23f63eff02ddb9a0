/*
 * Tests TPerformDownload, which runs one lyrics search. It builds a search query from the song
 * name and the site filters, picks a result link whose host is a filter's site, fetches that page
 * and extracts the lyrics with the filter's expression. The tests drive it through in-process
 * fakes: FakeWeb serves pages from tables, ManualTimer holds the pause between pages until it is
 * fired, and RecordingHost records everything shown to the display. SearchTest creates the engine
 * on first use, and Run alternates firing the timer and serving the pending download until an
 * outcome arrives or nothing is pending. The last two tests call ExtractLyrics and
 * BuildSearchAddress directly.
 */
#include "agent/core/search/perform_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/agentlink/agent_status.h"
#include "tests/agent/search/fake_web.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using ::testing::ElementsAre;
using testing::FakePage;

// The group of '<div class=lyrics>(.*?)</div>' holds three lines, each br followed by LF, and they
// come out as three CR LF lines.
constexpr char kLyricsA[] =
    "<html><div class=lyrics>First line<br>\nSecond line<br>\nThird line</div></html>";

WebSettings Hosts(std::string searchEngine, std::string fixedSite = "") {
    WebSettings settings;
    settings.SearchEngineHost = std::move(searchEngine);
    settings.LyricsSiteHost = std::move(fixedSite);
    return settings;
}

// Builds a filter: url is the site searched as site:url and matched against result links.
// expression extracts the lyrics, and secondary marks a link to follow on a page without lyrics. A
// disabled filter is left out of the query.
TFilter Site(std::string url, std::string expression = "", std::string secondary = "",
             bool enabled = true) {
    TFilter f;
    f.Url = std::move(url);
    f.RegExpr = std::move(expression);
    f.RegExprSecondary = std::move(secondary);
    f.Enabled = enabled;
    return f;
}

class SearchTest : public ::testing::Test {
protected:
    // The engine picks up these filters from UserFilters.ini in the test folder; SaveFilterList
    // returns an empty string on success.
    void UseFilters(const FilterList& list) {
        ASSERT_EQ(SaveFilterList(list, dir / "UserFilters.ini"), "");
    }
    // The engine is created on first use, so a test may change settings, such as LyricsSiteHost,
    // before calling this.
    TPerformDownload& Engine() {
        if (!engine) {
            engine.emplace(dir.path(), settings, web, timer, host);
        }
        return *engine;
    }
    // Serves pages and fires the pause until the search ends or stalls.
    void Run(const std::string& name) {
        Engine().StartSearch(name);
        // At most 1000 steps. The loop also stops early when neither a pause nor a download is
        // pending, which leaves host.outcome empty.
        for (int guard = 0; guard < 1000 && !host.outcome; ++guard) {
            if (timer.Pending()) {
                timer.Fire();
            } else if (web.Busy()) {
                web.Serve();
            } else {
                break;
            }
        }
    }
    // Every query address starts with this prefix, so one body answers all queries of a search.
    void ServeResults(std::string body) {
        web.pagesByPrefix["http://search.test/search?"] = FakePage{std::move(body)};
    }

    testing::TempDir dir;
    WebSettings settings = Hosts("search.test");
    testing::FakeWeb web;
    testing::ManualTimer timer;
    testing::RecordingHost host;
    std::optional<TPerformDownload> engine;
};

TEST_F(SearchTest, ResultsLinkLeadsToLyricsAndEveryStepIsReported) {
    UseFilters({Site("www.lyrics-a.test", "<div class=lyrics>(.*?)</div>"),
                Site("www.lyrics-b.test", "(x)")});
    ServeResults(
        "<p><a href=http://www.lyrics-b.test.evil/x.html>no</a>"
        "<a href=http://www.lyrics-a.test/b/band-song.html>Band - Song</a></p>");
    web.pages["http://www.lyrics-a.test/b/band-song.html"] = FakePage{kLyricsA};
    Run("Band - Song");

    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_EQ(web.requested.front(),
              "http://search.test/search?hl=en&lr=&ie=ASCII&q=%22Band%22+%22Song%22+"
              "site%3Awww.lyrics-a.test+OR+site%3Awww.lyrics-b.test&num=20&btnG=Search");
    // Each download sends '0%' and '100%' to the display, and the link is sent before its page is
    // fetched.
    EXPECT_THAT(host.sent,
                ElementsAre("Searching..", "0%", "100%",
                            "http://www.lyrics-a.test/b/band-song.html", "0%", "100%", "Done"));
    // Each progress event repeats a status line: 'Searching link..' while the search page loads,
    // and 'Searching..[address]' while the lyric page loads.
    EXPECT_THAT(host.statusLines,
                ElementsAre("Searching..", "Searching..", "Searching link..", "Searching link..",
                            "Google found", "http://www.lyrics-a.test/b/band-song.html....",
                            "Searching..[http://www.lyrics-a.test/b/band-song.html]",
                            "Searching..[http://www.lyrics-a.test/b/band-song.html]",
                            "Main lyric page done", "Lyrics Found!"));
    EXPECT_EQ(timer.lastDelayMs, 1000);
    // The lyrics get a dashed separator and 'Downloaded from' plus the url of the matching filter,
    // with no CR LF at the end.
    EXPECT_EQ(host.lyrics,
              "First line\r\nSecond line\r\nThird line\r\n\r\n-----------\r\n"
              "Downloaded from www.lyrics-a.test");
    // When the search ends, the progress bar is reset to 0 with the caption '[0%]'.
    EXPECT_EQ(host.progress.back(), "0 [0%]");
}

// With no filters there is nothing to query. The search ends NotFound without a single request and
// stops the animation once.
TEST_F(SearchTest, NoFiltersIsNotFoundAtOnce) {
    Run("Band - Song");
    EXPECT_EQ(host.outcome, SearchOutcome::NotFound);
    EXPECT_THAT(host.sent, ElementsAre("Not Found"));
    EXPECT_TRUE(web.requested.empty());
    EXPECT_EQ(host.statusLines.back(), "Not Found");
    EXPECT_EQ(host.animationStops, 1);
}

// A page whose extracted text is a single line is not accepted. The engine then takes the next
// link on the same results page instead of querying again, so three requests are made in all, and
// FilterIndex ends at the second filter.
TEST_F(SearchTest, EmptyLyricPageTriesTheNextSiteOnTheSameResultsPage) {
    UseFilters({Site("www.a.test", "<lyr>(.*?)</lyr>"), Site("www.b.test", "<l>(.*)</l>")});
    ServeResults("<a href=www.a.test/song.html> <a href=http://www.b.test/s/1.html>");
    web.pages["www.a.test/song.html"] = FakePage{"<lyr>just one line</lyr>"};
    web.pages["http://www.b.test/s/1.html"] = FakePage{"<l>one\ntwo\nthree</l>"};
    Run("Band - Song");

    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_THAT(host.SentWithoutProgress(),
                ElementsAre("Searching..", "www.a.test/song.html", "Trying next seach engine..",
                            "http://www.b.test/s/1.html", "Done"));
    EXPECT_EQ(web.requested.size(), 3u);  // one query only
    EXPECT_EQ(Engine().FilterIndex(), 1u);
    EXPECT_NE(
        std::find(host.statusLines.begin(), host.statusLines.end(), "Trying next search engine.."),
        host.statusLines.end());
    EXPECT_TRUE(host.lyrics->ends_with("Downloaded from www.b.test"));
}

TEST_F(SearchTest, LyricPageThatLinksOnIsFollowed) {
    // The secondary expression marks where the link to the real page stands.
    UseFilters({Site("www.a.test", "<pre>(.*?)</pre>", "(Full lyrics)")});
    ServeResults("<a href=http://www.a.test/a/b/c.html>");
    web.pages["http://www.a.test/a/b/c.html"] =
        FakePage{"<a href=\"/top.html\">home</a> <a href=\"../x.html\">Full lyrics</a>"};
    web.pages["http://www.a.test/a/x.html"] = FakePage{"<pre>one\r\ntwo\r\nthree</pre>"};
    Run("Band - Song");

    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_THAT(
        host.SentWithoutProgress(),
        ElementsAre("Searching..", "http://www.a.test/a/b/c.html", "Following link..", "Done"));
    EXPECT_EQ(web.requested.back(), "http://www.a.test/a/x.html");
    EXPECT_EQ(host.statusLines.back(), "Found");
}

// Three sites fail or succeed in one search. The page followed from a.test has no lyrics, and
// '/next.html' resolves to the host root. The b.test link is not served, so its download fails,
// which stops the animation once without ending the search. c.test then succeeds with four lines.
TEST_F(SearchTest, FollowedPageWithoutLyricsMovesOnAndFailedPagesSkipTheirSite) {
    UseFilters({Site("www.a.test", "<pre>(.*?)</pre>", "(more)"), Site("www.b.test", "(x)"),
                Site("www.c.test", "<pre>(.*?)</pre>")});
    ServeResults(
        "<a href=http://www.a.test/1.html> <a href=http://www.b.test/2.html> "
        "<a href=http://www.c.test/3.html>");
    web.pages["http://www.a.test/1.html"] = FakePage{"<a href=/next.html>more</a>"};
    web.pages["http://www.a.test/next.html"] = FakePage{"nothing here"};
    // www.b.test/2.html is not served: the download fails.
    web.pages["http://www.c.test/3.html"] = FakePage{"<pre>a\nb\nc\nd</pre>"};
    Run("Band - Song");

    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_THAT(host.SentWithoutProgress(),
                ElementsAre("Searching..", "http://www.a.test/1.html", "Following link..",
                            "Trying next search engine..", "http://www.b.test/2.html",
                            "Trying next seach engine..", "http://www.c.test/3.html", "Done"));
    EXPECT_NE(
        std::find(host.statusLines.begin(), host.statusLines.end(), "trying next search engine.."),
        host.statusLines.end());
    EXPECT_EQ(host.animationStops, 1);  // the failed download
}

// Each query names the filters from QueryStart on. When a query finds nothing, the next one starts
// further on, by eleven less the number of words in the name. 'The Band - Long Song' has four
// words, so the step is 7: queries start at 0 and then 7, and 14 lies past the ten filters, so the
// search ends NotFound.
TEST_F(SearchTest, NextQueryStartsElevenFiltersOnLessTheWords) {
    FilterList list;
    for (int i = 0; i < 10; ++i) {
        list.push_back(Site("www.s" + std::to_string(i) + ".test", "(x)"));
    }
    UseFilters(list);
    ServeResults("<p>no links at all</p>");
    Run("The Band - Long Song");  // 2 + 2 words: the next query starts 7 on

    ASSERT_EQ(host.outcome, SearchOutcome::NotFound);
    ASSERT_EQ(web.requested.size(), 2u);
    EXPECT_NE(web.requested[0].find("q=%22The+Band%22+%22Long Song%22+site%3Awww.s0.test+OR+"),
              std::string::npos);
    EXPECT_NE(web.requested[1].find("site%3Awww.s7.test+OR+site%3Awww.s8.test+OR+site%3Awww.s9"
                                    ".test&num=20&btnG=Search"),
              std::string::npos);
    EXPECT_EQ(web.requested[1].find("s6.test"), std::string::npos);
    EXPECT_EQ(Engine().QueryStart(), 14u);
    EXPECT_THAT(host.SentWithoutProgress(), ElementsAre("Searching..", "Searching..", "Not Found"));
}

// Twelve words would make the step eleven less twelve, which is -1. The query still moves one
// filter on, so three filters give three queries.
TEST_F(SearchTest, NextQueryAlwaysMovesOnEvenWithElevenWordsOrMore) {
    UseFilters({Site("www.a.test"), Site("www.b.test"), Site("www.c.test")});
    ServeResults("nothing");
    Run("one two three four five six - seven eight nine ten eleven twelve");
    ASSERT_EQ(host.outcome, SearchOutcome::NotFound);
    // One filter further each time: queries from 0, 1 and 2, then the end.
    EXPECT_EQ(web.requested.size(), 3u);
}

TEST_F(SearchTest, FixedSiteLinkIsBuiltFromTheName) {
    settings.LyricsSiteHost = "fixed.test";
    UseFilters({Site("www.fixed.test", "<p>(.*?)</p>"), Site("fixed.test", "(x)"),
                Site("www.other.test", "(x)")});
    ServeResults("no links");
    web.pages["http://fixed.test/t/the band/dont stop.html"] =
        FakePage{"<p>one<br>two<br>three</p>"};
    Run("The Band - Don't Stop");

    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    // "www." + the fixed host stays out of the query; without "www." it is named.
    EXPECT_NE(web.requested[0].find("site%3Afixed.test+OR+site%3Awww.other.test&num"),
              std::string::npos);
    EXPECT_EQ(web.requested[0].find("www.fixed.test"), std::string::npos);
    EXPECT_EQ(web.requested[1], "http://fixed.test/t/the band/dont stop.html");
}

// In the fixed-site link, characters outside ASCII are sent as percent-encoded Windows-1252 bytes
// and keep their case, while ASCII letters are lowered. The display gets the same link in readable
// UTF-8.
TEST_F(SearchTest, FixedSiteLinkGoesOutInTheSearchCodePage) {
    settings.LyricsSiteHost = "fixed.test";
    UseFilters({Site("fixed.test", "<p>(.*?)</p>")});
    ServeResults("no links");
    web.pages["http://fixed.test/%C9/%C9t%E9/x.html"] = FakePage{"<p>one<br>two<br>three</p>"};
    Run("\u00C9t\u00E9 - X");

    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_EQ(web.requested[1], "http://fixed.test/%C9/%C9t%E9/x.html");
    // The plug-in is shown the link as it reads.
    EXPECT_THAT(host.sent, ::testing::Contains("http://fixed.test/\u00C9/\u00C9t\u00E9/x.html"));
}

// A request that is waiting when the pause ends stops the old search silently: nothing more is
// sent, no outcome is reported, the animation is not stopped and no download starts, whether or
// not the results page had a link. host is reassigned each round, while the engine stays the same
// one.
TEST_F(SearchTest, ARequestWaitingWhenThePauseEndsStopsTheOldSearch) {
    UseFilters({Site("www.a.test", "(x)")});
    for (const char* results : {"no link here", "<a href=http://www.a.test/1.html>x</a>"}) {
        SCOPED_TRACE(results);
        host = testing::RecordingHost();
        ServeResults(results);
        Engine().StartSearch("Band - Song");
        web.Serve();  // the results page: the pause starts
        ASSERT_TRUE(timer.Pending());
        const auto sent = host.sent;
        host.requestWaiting = true;  // the display's next song, during the pause
        timer.Fire();
        EXPECT_EQ(host.sent, sent);  // no "Not Found", no link of the old song
        EXPECT_FALSE(host.outcome);
        EXPECT_EQ(host.animationStops, 0);
        EXPECT_FALSE(web.Busy());
    }
}

// A search page that cannot be fetched ends the search as ErrorConnecting, with no pause left
// pending.
TEST_F(SearchTest, UnreachableSearchEngineEndsWithErrorConnecting) {
    UseFilters({Site("www.a.test")});
    Run("Band - Song");  // the results page is not served
    ASSERT_EQ(host.outcome, SearchOutcome::ErrorConnecting);
    EXPECT_THAT(host.sent, ElementsAre("Searching..", "Error Connecting"));
    EXPECT_EQ(host.statusLines.back(), "Error Connecting");
    EXPECT_FALSE(timer.Pending());
}

// FakeWeb reports an empty body as a failed download, and the engine treats it like an unreachable
// search page.
TEST_F(SearchTest, EmptyResultsBodyCountsAsAFailedDownload) {
    UseFilters({Site("www.a.test")});
    ServeResults("");
    Run("Band - Song");
    EXPECT_EQ(host.outcome, SearchOutcome::ErrorConnecting);
}

// Progress goes out as a whole percent, with halves rounded to even: 1 of 8 is 12.5 and gives 12,
// 3 of 8 is 37.5 and gives 38, and 2 of 3 gives 67. Without a total the text is the byte count
// followed by '/?', and the bar is set to 0.
TEST_F(SearchTest, ProgressTextsWithAndWithoutLength) {
    UseFilters({Site("www.a.test")});
    Engine().StartSearch("Band - Song");
    host.sent.clear();
    host.statusLines.clear();
    EXPECT_TRUE(Engine().OnDownloadProgress("http://search.test/x", 8, 1));  // 12.5: even
    EXPECT_TRUE(Engine().OnDownloadProgress("http://search.test/x", 8, 3));  // 37.5: even
    EXPECT_TRUE(Engine().OnDownloadProgress("http://www.a.test/p", 3, 2));
    EXPECT_TRUE(Engine().OnDownloadProgress("http://www.a.test/p", std::nullopt, 1234));
    EXPECT_THAT(host.sent, ElementsAre("12%", "38%", "67%", "1234/?"));
    EXPECT_THAT(host.progress, ::testing::IsSupersetOf({"12 [12%]", "0 1234/?"}));
    EXPECT_THAT(host.statusLines, ElementsAre("Searching link..", "Searching link..",
                                              "Searching..[http://www.a.test/p]",
                                              "Searching..[http://www.a.test/p]"));
}

// A progress event while a new request is waiting returns false, and FakeWeb then cancels the
// download. Nothing is sent or shown and no outcome is reported, so the following StartSearch
// begins afresh.
TEST_F(SearchTest, ProgressWhileANewRequestWaitsStopsTheDownloadSilently) {
    UseFilters({Site("www.a.test")});
    ServeResults("whatever");
    Engine().StartSearch("Band - Song");
    const auto sent = host.sent;
    const auto status = host.statusLines;
    host.requestWaiting = true;
    web.Serve();
    EXPECT_TRUE(web.cancelledByProgress);
    EXPECT_FALSE(web.Busy());
    EXPECT_EQ(host.sent, sent);
    EXPECT_EQ(host.statusLines, status);
    EXPECT_FALSE(host.outcome);
    // The waiting request then starts afresh.
    host.requestWaiting = false;
    Engine().StartSearch("Other - Song");
    EXPECT_EQ(Engine().SearchName(), "Other - Song");
    EXPECT_TRUE(web.Busy());
}

// A new request raised while a status is being delivered (the display answers "100%"
// with its next song at once), or between a page's last data and its completion: the
// page must not be read or saved as the answer to the new request, and nothing more of
// the old search may reach the display.
TEST_F(SearchTest, RequestArrivingDuringTheLastStatusOrBeforeCompletionDropsThePage) {
    struct Case {
        const char* what;
        const char* raiseOnStatus;  // null: the request is already waiting when served
        bool progressEvents;
        bool fail;
    };
    // The new request can appear inside a sent status, after a page's data when no progress events
    // come, or before a failure.
    const Case cases[] = {
        {"inside the 100% status", "100%", true, false},
        {"after the last data, before completion", nullptr, false, false},
        {"before a failure", nullptr, true, true},
        {"inside the link status", "http://www.a.test/1.html", true, false},
    };
    UseFilters({Site("www.a.test", "<div class=lyrics>(.*?)</div>")});
    ServeResults("<a href=http://www.a.test/1.html>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host = testing::RecordingHost();
        web.pages["http://www.a.test/1.html"] =
            FakePage{kLyricsA, "text/html", true, c.fail, c.progressEvents};
        Engine().StartSearch("Band - Song");
        web.Serve();
        if (c.raiseOnStatus != nullptr) {
            // Raises the request from inside SendToPlugin as the named string is delivered, before
            // the engine's send call has returned.
            host.onSend = [&](const std::string& s) {
                host.requestWaiting = host.requestWaiting || s == c.raiseOnStatus;
            };
        }
        timer.Fire();  // the results page is read and its link sent
        // In the cases without a trigger string, the request is raised after the link was
        // requested and before the lyric page is served.
        host.requestWaiting = host.requestWaiting || c.raiseOnStatus == nullptr;
        // In the link-status case the engine may already have dropped the download, so the page is
        // served only if one is running.
        if (web.Busy()) {
            web.Serve();
        }
        EXPECT_TRUE(host.requestWaiting);
        EXPECT_FALSE(host.lyrics);
        EXPECT_FALSE(host.outcome);
        EXPECT_FALSE(web.Busy());
        // None of these end messages of the old search may reach the display.
        for (const char* late : {"Done", "Error Connecting", "Trying next seach engine.."}) {
            EXPECT_THAT(host.sent, ::testing::Not(::testing::Contains(late)));
        }
        EXPECT_EQ(host.animationStops, 0);
    }
    // The waiting request's search then saves under its own name.
    host = testing::RecordingHost();
    // The page is served normally again. Run starts a fresh search on the same engine, and its
    // lyrics are saved under the new name.
    web.pages["http://www.a.test/1.html"] = FakePage{kLyricsA};
    Run("Next - Song");
    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_EQ(host.savedAs, "Next - Song");
}

TEST_F(SearchTest, LyricsAreSavedUnderTheNameTheSearchStartedWith) {
    UseFilters({Site("www.a.test", "<div class=lyrics>(.*?)</div>")});
    ServeResults("<a href=http://www.a.test/1.html>");
    web.pages["http://www.a.test/1.html"] = FakePage{kLyricsA};
    // The first argument is the text that is queried, and the second is the name the lyrics are
    // saved under.
    Engine().StartSearch("typed text", "Band - Song");
    for (int guard = 0; guard < 10 && !host.outcome; ++guard) {
        timer.Pending() ? timer.Fire() : web.Serve();
    }
    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_EQ(host.savedAs, "Band - Song");
    EXPECT_NE(web.requested.front().find("typed"), std::string::npos);
}

// Starting a search during the pause stops the pending timer and sends the new query at once.
TEST_F(SearchTest, NewSearchDuringThePauseDropsTheOldOne) {
    UseFilters({Site("www.a.test", "(x)")});
    ServeResults("<a href=www.a.test/old.html>");
    Engine().StartSearch("Old - Song");
    web.Serve();
    ASSERT_TRUE(timer.Pending());
    Engine().StartSearch("New - Song");
    EXPECT_FALSE(timer.Pending());
    EXPECT_NE(web.requested.back().find("New%22+%22Song"), std::string::npos);
}

// The page repeats a line of references and of both br spellings 300 times. Every reference in the
// extracted text must be decoded and no '<' may remain.
TEST_F(SearchTest, EntityAndBreakHeavyLyricPages) {
    UseFilters({Site("www.a.test", "<div id=\"l\">(.*?)</div>")});
    ServeResults("<a href=www.a.test/1.html>");
    std::string page = "<div id=\"l\">";
    for (int i = 0; i < 300; ++i) {
        page += "Caf&eacute; &amp; cr&egrave;me &#8217;&quot;<br />\n<BR>";
    }
    page += "</div>";
    web.pages["www.a.test/1.html"] = FakePage{page, "text/html; charset=utf-8"};
    Run("Band - Song");
    ASSERT_EQ(host.outcome, SearchOutcome::Done);
    EXPECT_TRUE(host.lyrics->starts_with("Caf\xC3\xA9 & cr\xC3\xA8me"));
    EXPECT_EQ(host.lyrics->find("<"), std::string::npos);
    EXPECT_EQ(host.lyrics->find("&amp;"), std::string::npos);
}

TEST_F(SearchTest, CatastrophicExpressionEndsAsNoLyrics) {
    struct Case {
        const char* expression;
        std::string page;
    };
    // The first gives up at its first start position; the second costs up to the step
    // limit at every one of 90,000 positions (minutes of work) and ends with the page's
    // time budget.
    const Case cases[] = {
        {"((a|a)+)+[^a]", std::string(30'000, 'a')},
        {"a{0,1500}a{0,1500}!x", std::string(89'990, 'a') + "!y x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        host = testing::RecordingHost();
        // The same expression is also the secondary one, so the search for a link to follow meets
        // the same cost.
        UseFilters({Site("www.a.test", c.expression, c.expression)});
        ServeResults("<a href=www.a.test/1.html>");
        web.pages["www.a.test/1.html"] = FakePage{c.page};
        Run("Band - Song");
        // Giving up counts as finding no lyrics: the engine moves to the next result and, with
        // none left, ends NotFound.
        EXPECT_EQ(host.outcome, SearchOutcome::NotFound);
        EXPECT_THAT(host.SentWithoutProgress(), ::testing::Contains("Trying next seach engine.."));
    }
}

struct ExtractCase {
    const char* expression;
    const char* page;
    const char* lyrics;
    // The 1-based character position where the returned text starts, or 0 when nothing matched.
    std::size_t position;
};

// ExtractLyrics returns group 2 if it is nonempty, else group 1 if nonempty, else the whole match.
// An invalid or unmatched expression gives empty text and position 0. Positions count characters:
// in the third case the two-byte character before '<b>' is one position, so 'one' starts at 5, not
// 6. %Artist%, %Title% and %Song% stand for parts of the search name.
TEST(ExtractLyrics, GroupTwoThenGroupOneThenWholeMatch) {
    const ExtractCase cases[] = {
        {"(<b>)(.*?)(</b>)", "x<b>two</b>", "two", 5},
        {"(<b>)()</b>", "x<b></b>", "<b>", 2},  // empty group 2: group 1
        {"<b>(.*?)</b>", "\xC3\xA9<b>one</b>", "one", 5},
        {"<b>()</b>", "xx<b></b>", "<b></b>", 3},  // both empty: the whole match
        {"<b>.*</b>", "<b>a</b>", "<b>a</b>", 1},
        {"%Artist%: (%Title%)", "Band: Song", "Song", 7},
        {"(%Song%)", "Band - Song", "Band - Song", 1},
        {"(unclosed", "unclosed", "", 0},
        {"nothing", "here", "", 0},
        {"", "abc", "", 1},  // an empty expression matches nothing at the start
    };
    testing::TempDir dir;
    testing::FakeWeb web;
    testing::ManualTimer timer;
    testing::RecordingHost host;
    // This engine never searches; the test setters supply the name for the placeholders, the
    // expression and the page text.
    TPerformDownload engine(dir.path(), WebSettings{}, web, timer, host);
    engine.SetSearchNameForTest("Band - Song");
    for (const ExtractCase& c : cases) {
        engine.SetCurrentExpressionForTest(c.expression);
        engine.SetPageTextForTest(c.page);
        EXPECT_EQ(engine.ExtractLyrics(), c.lyrics) << c.expression;
        EXPECT_EQ(engine.LyricsMatchPos(), c.position) << c.expression;
    }
}

TEST(SearchAddress, SiteTermsNameAndHighBytes) {
    const WebSettings settings = Hosts("www.google.com", "fix.test");
    const FilterList list = {Site("A"), Site("www.fix.test"), Site("B"), Site("C", "", "", false)};
    EXPECT_EQ(BuildSearchAddress(list, 0, "Some Band - Long Song Name", settings),
              "http://www.google.com/search?hl=en&lr=&ie=ASCII&q=%22Some+Band%22+%22Long Song "
              "Name%22+site%3AA+OR+site%3AB&num=20&btnG=Search");
    EXPECT_EQ(BuildSearchAddress(list, 3, "Solo", settings),
              "http://www.google.com/search?hl=en&lr=&ie=ASCII&q=%22Solo%22+site%3A&num=20&btnG="
              "Search");
    // Characters that Windows-1252 has are sent as their single byte, percent-encoded.
    EXPECT_EQ(BuildSearchAddress({Site("A")}, 0, "Caf\xC3\xA9 \xD0\xB6 - \xE2\x82\xAC'&", settings),
              "http://www.google.com/search?hl=en&lr=&ie=ASCII&q=%22Caf%E9+%D0%B6%22+%22%80'&%22+"
              "site%3AA&num=20&btnG=Search");
}

}  // namespace
}  // namespace zelvaro
