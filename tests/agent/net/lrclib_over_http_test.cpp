// Questions to LRCLIB over the real downloader, against the tests' own server: what
// goes out, and how the answer's status, size and shape end up.

#include <gtest/gtest.h>

#include <cstdlib>

#include "agent/core/lrclib/lrclib_lookup.h"
#include "agent/net/lrclib_downloader.h"
#include "tests/agent/net/event_wait.h"
#include "tests/agent/search/fake_web.h"
#include "tests/support/http_test_server.h"

namespace zelvaro {
namespace {

using testing::HttpRequest;

class LrclibOverHttp : public ::testing::Test {
protected:
    LrclibOverHttp() { ::setenv("http_proxy", ("http://" + server.Address() + "/").c_str(), 1); }

    LrclibResult Ask(const std::string& name, std::optional<int> lengthSec = std::nullopt) {
        std::optional<LrclibResult> result;
        lookup.Ask("http://lrclib.test/", LrclibQueryOf(name, lengthSec), true,
                   [&](const LrclibResult& r) { result = r; });
        EXPECT_TRUE(testing::RunUntil([&] { return result.has_value(); }, 20'000));
        return result.value_or(LrclibResult{});
    }

    testing::HttpTestServer server;
    std::unique_ptr<QtPageDownloader> downloader = MakeLrclibDownloader();
    testing::RecordingHost host;
    LrclibLookup lookup{*downloader, host};
};

TEST_F(LrclibOverHttp, RequestCarriesTheEncodedNameAndTheUserAgent) {
    server.handler = [](const HttpRequest&) {
        return testing::Page(R"({"syncedLyrics":"[00:01.00]Gr\u00fc\u00df"})", "application/json");
    };
    const LrclibResult r = Ask("Caf\xC3\xA9 - A+B & C", 241);
    EXPECT_EQ(r.kind, LrclibResultKind::Synced);
    EXPECT_EQ(r.lyrics, "[00:01.00]Gr\xC3\xBC\xC3\x9F");
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].host, "lrclib.test");
    // The escapes go out exactly as built.
    EXPECT_EQ(server.requests[0].target,
              "/api/get?artist_name=Caf%C3%A9&track_name=A%2BB%20%26%20C&duration=241");
    EXPECT_EQ(server.requests[0].headers.at("user-agent"),
              "Zelvaro/" ZELVARO_VERSION " (https://zelvaro.example/)");
}

TEST_F(LrclibOverHttp, ErrorStatusOversizedBodyAndNoAnswerAreNothing) {
    const struct {
        const char* name;
        testing::HttpResponse response;
        std::string why;
    } cases[] = {
        // A record-shaped body does not count when the status says it is an error.
        {"404", testing::StatusPage(404, "Not Found", R"({"plainLyrics":"x"})"), "HTTP status 404"},
        {"too large", testing::LazyPage(8 * kLrclibBodyLimit),
         "the answer is larger than 2097152 bytes"},
        {"dropped", testing::DroppedConnection(), ""},
    };
    for (const auto& c : cases) {
        server.lazyBytesSent = 0;
        server.handler = [&](const HttpRequest&) { return c.response; };
        const LrclibResult r = Ask("Band - Song");
        EXPECT_EQ(r.kind, LrclibResultKind::Nothing) << c.name;
        if (!c.why.empty()) {
            EXPECT_EQ(r.why, c.why) << c.name;
        }
    }
    // Reading stopped soon after the limit instead of taking the whole body.
    EXPECT_LT(server.lazyBytesSent, 4 * kLrclibBodyLimit);
}

}  // namespace
}  // namespace zelvaro
