#include "agent/net/page_downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/agent/net/event_wait.h"
#include "tests/support/http_test_server.h"

namespace zelvaro {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::RunUntil;

class RecordingListener final : public PageDownloadListener {
public:
    bool OnDownloadProgress(std::string_view address, std::optional<std::uint64_t> total,
                            std::uint64_t received) override {
        addresses.emplace_back(address);
        progress.push_back(total ? std::to_string(received) + "/" + std::to_string(*total)
                                 : std::to_string(received) + "/?");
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
    bool continueDownload = true;
    int ends = 0;
    std::optional<std::string> body;
    std::string contentType;
    std::optional<std::string> failure;
};

class DownloaderTest : public ::testing::Test {
protected:
    DownloaderTest() {
        ::setenv("http_proxy", ("http://" + server.Address() + "/").c_str(), 1);
        downloader.SetListener(&listener);
    }
    void Fetch(const std::string& address) {
        downloader.Start(address);
        ASSERT_TRUE(RunUntil([&] { return listener.ends > 0; }));
        EXPECT_FALSE(downloader.Busy());
    }

    testing::HttpTestServer server;
    RecordingListener listener;
    QtPageDownloader downloader{"TestAgent/9"};
};

TEST_F(DownloaderTest, GetWithUserAgentNoCacheNoReferrerAndEncodedSpaces) {
    server.handler = [](const HttpRequest&) {
        return testing::Page("<p>page</p>", "text/html; charset=utf-8");
    };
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
    EXPECT_THAT(listener.progress, ::testing::Contains("11/11"));
    EXPECT_EQ(listener.progress.front(), "0/11");  // the headers
    EXPECT_EQ(listener.addresses.front(), "http://www.site.test/a b/c.html?q=%22x y%22");
}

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

TEST_F(DownloaderTest, ErrorStatusWithBodyIsAPageEmptyBodyIsAFailure) {
    server.handler = [](const HttpRequest&) {
        return testing::StatusPage(404, "Not Found", "gone");
    };
    Fetch("http://www.site.test/x");
    EXPECT_EQ(listener.body, "gone");

    listener = {};
    server.handler = [](const HttpRequest&) { return testing::Page(""); };
    Fetch("http://www.site.test/empty");
    EXPECT_TRUE(listener.failure);
    EXPECT_FALSE(listener.body);
}

TEST_F(DownloaderTest, UnreachableHostFails) {
    server.handler = [](const HttpRequest&) { return testing::DroppedConnection(); };
    Fetch("http://www.site.test/x");
    EXPECT_TRUE(listener.failure);
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(DownloaderTest, HugePageIsCutAtThePageLimitWithoutReadingTheRest) {
    server.handler = [](const HttpRequest&) { return testing::LazyPage(50ull * 1024 * 1024); };
    Fetch("http://www.site.test/huge");
    ASSERT_TRUE(listener.body);
    EXPECT_EQ(listener.body->size(), kPageBodyBytes);
    testing::RunFor(200);
    // The transfer stopped: a small part of the 50 MB ever left the server.
    EXPECT_LT(server.lazyBytesSent, 16u * 1024 * 1024);
    EXPECT_EQ(listener.ends, 1);
}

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
    EXPECT_FALSE(downloader.Busy());
    testing::RunFor(500);
    EXPECT_EQ(listener.ends, 0);  // nothing after the stop
    EXPECT_EQ(listener.progress.size(), 1u);

    listener.continueDownload = true;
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
    EXPECT_FALSE(downloader.Busy());
    testing::RunFor(500);
    EXPECT_EQ(listener.ends, 0);
}

}  // namespace
}  // namespace zelvaro
