/*
 * Exercises QtPageDownloader against the tests' own HTTP server, with http_proxy pointing at that
 * server so requests for the made-up host names reach it. Each test sets the server's handler,
 * starts a download and runs the Qt event loop until the recording listener sees an ending. The
 * listener counts page arrivals and failures together, so a test can check that a download ends
 * exactly once or not at all. The cases cover the request as sent, redirects, error statuses, cut
 * and undecodable bodies, the size and time limits, and stopping a download by Cancel, by a false
 * answer to progress, or from inside a progress event.
 */
#include "agent/net/page_downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/agent/net/event_wait.h"
#include "tests/support/http_test_server.h"

namespace zelvaro {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::RunUntil;

// Records every callback the downloader makes; ends counts both arrivals and failures, so any
// second ending or any ending after a stop shows up as a count above the expected one.
class RecordingListener final : public PageDownloadListener {
public:
    // The return value is handed back to the downloader, and false stops the download, which the
    // test answering false relies on.
    bool OnDownloadProgress(std::string_view address, std::optional<std::uint64_t> total,
                            std::uint64_t received) override {
        addresses.emplace_back(address);
        // Each event becomes "received/total", or "received/?" when no total is known; an 11-byte
        // page with a declared length logs "0/11" at the headers and "11/11" at the end.
        progress.push_back(total ? std::to_string(received) + "/" + std::to_string(*total)
                                 : std::to_string(received) + "/?");
        if (onProgress) {
            onProgress(received);
        }
        return continueDownload;
    }
    void OnPageArrived(std::string_view b, std::string_view type) override {
        ++ends;
        body = std::string(b);
        contentType = std::string(type);
    }
    void OnDownloadFailed(std::string_view reason) override {
        ++ends;
        failure = std::string(reason);
    }

    std::vector<std::string> addresses;
    std::vector<std::string> progress;
    // Tests set this to false to make the very first progress event stop the transfer.
    bool continueDownload = true;
    // Runs inside the progress event, as the agent's handling of a command does when
    // the command arrives while a progress status is being delivered.
    std::function<void(std::uint64_t received)> onProgress;
    int ends = 0;
    std::optional<std::string> body;
    std::string contentType;
    std::optional<std::string> failure;
};

class DownloaderTest : public ::testing::Test {
protected:
    // The proxy must be set before any download starts, and the listener must be attached before
    // Start so that the header event is not missed.
    DownloaderTest() {
        ::setenv("http_proxy", ("http://" + server.Address() + "/").c_str(), 1);
        downloader.SetListener(&listener);
    }
    // Waits for any ending at all, then checks that the downloader has already gone idle by the
    // time the listener hears of it.
    void Fetch(const std::string& address) {
        downloader.Start(address);
        ASSERT_TRUE(RunUntil([&] { return listener.ends > 0; }));
        EXPECT_FALSE(downloader.Busy());
    }

    testing::HttpTestServer server;
    RecordingListener listener;
    // The user agent given here is the one the first test expects to find in the request headers.
    QtPageDownloader downloader{"TestAgent/9"};
};

TEST_F(DownloaderTest, GetWithUserAgentNoCacheNoReferrerAndEncodedSpaces) {
    server.handler = [](const HttpRequest&) {
        return testing::Page("<p>page</p>", "text/html; charset=utf-8");
    };
    // The spaces are raw but the quotes are already escaped, so only the spaces may be escaped on
    // the way out; the listener still gets the address exactly as it was passed to Start.
    Fetch("http://www.site.test/a b/c.html?q=%22x y%22");
    ASSERT_EQ(listener.body, "<p>page</p>");
    EXPECT_EQ(listener.contentType, "text/html; charset=utf-8");
    ASSERT_EQ(server.requests.size(), 1u);
    const HttpRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.host, "www.site.test");
    EXPECT_EQ(r.target, "/a%20b/c.html?q=%22x%20y%22");
    EXPECT_EQ(r.headers.at("user-agent"), "TestAgent/9");
    EXPECT_FALSE(r.headers.contains("referer"));
    EXPECT_EQ(r.headers.at("cache-control"), "no-cache");
    // The body is 11 bytes, hence the final "11/11".
    EXPECT_THAT(listener.progress, ::testing::Contains("11/11"));
    EXPECT_EQ(listener.progress.front(), "0/11");  // the headers
    EXPECT_EQ(listener.addresses.front(), "http://www.site.test/a b/c.html?q=%22x y%22");
}

// An address without a scheme is still fetched over HTTP, and a body with no Content-Length
// reports an unknown total, so the last event reads "3000/?".
TEST_F(DownloaderTest, AddressWithoutSchemeAndBodyWithoutLength) {
    server.handler = [](const HttpRequest&) {
        return testing::UnsizedPage(std::string(3000, 'b'));
    };
    Fetch("www.site.test/x.html");
    EXPECT_EQ(server.requests.at(0).target, "/x.html");
    EXPECT_EQ(listener.body->size(), 3000u);
    EXPECT_EQ(listener.progress.back(), "3000/?");
}

TEST_F(DownloaderTest, RedirectsAreFollowed) {
    server.handler = [](const HttpRequest& r) {
        if (r.host == "www.old.test") {
            return testing::Redirect("http://www.new.test/moved.html");
        }
        return testing::Page("moved here " + r.host + r.target);
    };
    Fetch("http://www.old.test/page.html");
    EXPECT_EQ(listener.body, "moved here www.new.test/moved.html");
}

// An error status that comes with a body is still delivered as a page, while an empty body on a
// 200 response counts as a failure.
TEST_F(DownloaderTest, ErrorStatusWithBodyIsAPageEmptyBodyIsAFailure) {
    server.handler = [](const HttpRequest&) {
        return testing::StatusPage(404, "Not Found", "gone");
    };
    Fetch("http://www.site.test/x");
    EXPECT_EQ(listener.body, "gone");

    // Resets the listener between the two downloads so the second one's results stand alone.
    listener = {};
    server.handler = [](const HttpRequest&) { return testing::Page(""); };
    Fetch("http://www.site.test/empty");
    EXPECT_TRUE(listener.failure);
    EXPECT_FALSE(listener.body);
}

TEST_F(DownloaderTest, ABodyCutShortAfterTheHeadersIsAFailure) {
    // The body stops at 1000 of the 4000 bytes it announced; the status does not matter, and
    // neither status yields a partial page.
    for (const int status : {200, 404}) {
        listener = {};
        server.handler = [status](const HttpRequest&) {
            testing::HttpResponse r = testing::CutShortPage(std::string(1000, 'x'), 4000);
            r.status = status;
            return r;
        };
        Fetch("http://www.site.test/cut");
        EXPECT_TRUE(listener.failure) << status;
        EXPECT_FALSE(listener.body) << status;
        EXPECT_EQ(listener.ends, 1) << status;
    }
}

TEST_F(DownloaderTest, ACompressedBodyThatCannotBeDecompressedIsAFailure) {
    std::string page;
    for (int i = 0; i < 3000; ++i) {
        // Varied lines give the deflate stream enough length to be sent in two halves.
        page += "line " + std::to_string(i * 7919 % 10007) + " of the lyric page\n";
    }
    // A deflate stream (qCompress less its length prefix) with bytes after its end.
    const QByteArray packed = qCompress(QByteArray::fromStdString(page)).mid(4) + "JUNKJUNK";
    server.handler = [&](const HttpRequest&) {
        // The first half arrives, and decompresses, on its own.
        HttpResponse r = testing::SlowPage(packed.toStdString(),
                                           static_cast<std::size_t>(packed.size() / 2), 200);
        // The downloader is expected to inflate a Content-Encoding deflate body itself; the junk
        // after the end of the stream must make the whole page fail, even though the first half
        // inflated cleanly.
        r.headers.emplace_back("Content-Encoding", "deflate");
        return r;
    };
    Fetch("http://www.site.test/packed");
    EXPECT_TRUE(listener.failure);
    // The streamed message is built only when the expectation fails, that is, only when a body is
    // present, so the dereference then has a value.
    EXPECT_FALSE(listener.body) << listener.body->size() << " of " << page.size() << " bytes";
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(DownloaderTest, UnreachableHostFails) {
    server.handler = [](const HttpRequest&) { return testing::DroppedConnection(); };
    Fetch("http://www.site.test/x");
    EXPECT_TRUE(listener.failure);
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(DownloaderTest, HugePageIsCutAtThePageLimitWithoutReadingTheRest) {
    // The server produces its 50 MB only as it is read, so lazyBytesSent measures how much the
    // downloader actually pulled.
    server.handler = [](const HttpRequest&) { return testing::LazyPage(50ull * 1024 * 1024); };
    Fetch("http://www.site.test/huge");
    ASSERT_TRUE(listener.body);
    // The oversized page is delivered, cut at kPageBodyBytes, rather than reported as a failure.
    EXPECT_EQ(listener.body->size(), kPageBodyBytes);
    // Gives any late network events time to arrive before the byte count and the ending count are
    // checked.
    testing::RunFor(200);
    // The transfer stopped: a small part of the 50 MB ever left the server.
    EXPECT_LT(server.lazyBytesSent, 16u * 1024 * 1024);
    EXPECT_EQ(listener.ends, 1);
}

// The slow page sends 100 bytes every 300 ms, so the first progress event comes long before the
// body could end.
TEST_F(DownloaderTest, ProgressAnsweringFalseStopsAtOnceAndTheNextFetchWorks) {
    server.handler = [](const HttpRequest& r) {
        if (r.target == "/slow") {
            return testing::SlowPage(std::string(4000, 's'), 100, 300);
        }
        return testing::Page("next");
    };
    listener.continueDownload = false;
    downloader.Start("http://www.site.test/slow");
    ASSERT_TRUE(RunUntil([&] { return !listener.progress.empty(); }));
    // The stop takes effect inside that first event: the downloader is idle as soon as the event
    // returns.
    EXPECT_FALSE(downloader.Busy());
    testing::RunFor(500);
    EXPECT_EQ(listener.ends, 0);  // nothing after the stop
    EXPECT_EQ(listener.progress.size(), 1u);

    listener.continueDownload = true;
    // The same downloader must accept a new Start after a stop and complete it normally.
    Fetch("http://www.site.test/next");
    EXPECT_EQ(listener.body, "next");
}

TEST_F(DownloaderTest, CancelDeliversNothing) {
    server.handler = [](const HttpRequest&) {
        return testing::SlowPage(std::string(4000, 's'), 10, 300);
    };
    downloader.Start("http://www.site.test/slow");
    ASSERT_TRUE(RunUntil([&] { return !listener.progress.empty(); }));
    downloader.Cancel();
    // Cancel leaves the downloader idle at once, and RunFor shows that no ending arrives later
    // either.
    EXPECT_FALSE(downloader.Busy());
    testing::RunFor(500);
    EXPECT_EQ(listener.ends, 0);
}

// The display's close command (or its next song) can arrive while the agent delivers a
// progress status, and the agent then cancels or restarts the download from inside
// the progress event, also from inside the one that fills a page past the page limit.
TEST_F(DownloaderTest, CancelOrRestartFromInsideAProgressEvent) {
    struct Case {
        const char* what;
        // A threshold of 0 fires at the header event; kPageBodyBytes fires at the event in which
        // the 120000-byte body reaches the page limit.
        std::uint64_t atReceived;  // the first progress event with at least this many bytes
        bool restart;              // else cancel
    };
    const Case cases[] = {
        {"cancel at the headers", 0, false},
        {"cancel at the event that fills the page", kPageBodyBytes, false},
        {"restart at the event that fills the page", kPageBodyBytes, true},
    };
    server.handler = [](const HttpRequest& r) {
        return r.target == "/next" ? testing::Page("next")
                                   : testing::Page(std::string(120'000, 'p'));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener = RecordingListener();
        bool acted = false;
        // acted makes the action run only once, even though progress events keep arriving until
        // the stop takes hold.
        listener.onProgress = [&](std::uint64_t received) {
            if (!acted && received >= c.atReceived) {
                acted = true;
                // Start is called while the downloader is still inside the old download's event;
                // the old page must be dropped and only /next must finish.
                c.restart ? downloader.Start("http://www.site.test/next") : downloader.Cancel();
            }
        };
        downloader.Start("http://www.site.test/big");
        // Waits both for the action and for the downloader to go idle, which covers the restart
        // case, where the new download must end too.
        ASSERT_TRUE(RunUntil([&] { return acted && !downloader.Busy(); }));
        testing::RunFor(300);
        // A cancel ends nothing, and a restart ends once, with the /next page; the big page, cut
        // at its limit, is never delivered in either case.
        EXPECT_EQ(listener.ends, c.restart ? 1 : 0);
        EXPECT_EQ(listener.body, c.restart ? std::optional<std::string>("next") : std::nullopt);
    }
}

// One byte every 50 ms never trips the stall limit; the time limit of the whole page
// ends it as a failed download.
TEST_F(DownloaderTest, TricklingServerFailsAtThePageTimeLimit) {
    server.handler = [](const HttpRequest&) {
        // A 1000-byte body at one byte per 50 ms would take about 50 s; no pause comes near the
        // 2000 ms stall limit, so only the 700 ms page limit can end it.
        return testing::TricklePage(std::string(1000, 't'), 50);
    };
    QtPageDownloader limited("TestAgent/9", {.stallTimeoutMs = 2000, .pageTimeLimitMs = 700});
    limited.SetListener(&listener);
    limited.Start("http://www.site.test/trickle");
    ASSERT_TRUE(RunUntil([&] { return listener.ends > 0; }, 5000));
    EXPECT_FALSE(limited.Busy());
    EXPECT_FALSE(listener.body);
    ASSERT_TRUE(listener.failure);
    // The failure reason names the time limit that was applied.
    EXPECT_NE(listener.failure->find("700 ms"), std::string::npos);
    EXPECT_THAT(listener.progress, ::testing::Contains("3/1000"));  // it was trickling
    testing::RunFor(200);
    EXPECT_EQ(listener.ends, 1);
}

}  // namespace
}  // namespace zelvaro
