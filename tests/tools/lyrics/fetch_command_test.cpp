// zelvaro-lyrics fetch, run as a program against the tests' own web server.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/filters/filter.h"
#include "shared/registry/registry_file.h"
#include "tests/agent/net/event_wait.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

using testing::HttpRequest;

// What one run of the tool left behind. exitCode is -1 when the process did not exit normally, for
// example when it crashed.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    // Standard output split at each newline, without the newlines. A final newline adds no empty
    // line, and text after the last newline still becomes a line.
    std::vector<std::string> lines;  // of standard output
};

// Each test gets a scratch folder laid out as a player's Plugins folder with the agent's folder
// inside it, a Settings.ini, one user filter, and an HTTP server whose default handler plays a
// search engine linking to one lyrics page.
class FetchCommand : public ::testing::Test {
protected:
    FetchCommand() {
        // Creates the agent's folder and its lyrics folder, under which the tests look for saved
        // files.
        std::filesystem::create_directories(agent / "lyrics");
        // The page search alone; the tests of LRCLIB switch it on.
        testing::WriteBytes(agent / "Settings.ini",
                            "[Web]\r\nSearchEngineHost=www.search.test\r\nUseLrclib=0\r\n");
        TFilter a;
        a.Url = "www.lyrics-a.test";
        a.RegExpr = "<pre>(.*?)</pre>";
        EXPECT_EQ(SaveFilterList({a}, agent / "UserFilters.ini"), "");
        // Hosts are told apart by the name the proxy request carried, so every host the tool asks
        // for reaches this one server. Any other host gets a 404.
        server.handler = [](const HttpRequest& r) {
            if (r.host == "www.search.test") {
                return testing::Page("<a href=http://www.lyrics-a.test/song.html>");
            }
            if (r.host == "www.lyrics-a.test") {
                return testing::Page("<pre>one\ntwo\nthree</pre>");
            }
            return testing::StatusPage(404, "Not Found", "no");
        };
    }

    // Starts the tool with http_proxy pointed at the test server unless proxy names another one,
    // and with the registry file kept in the scratch folder. It then spins this thread's event
    // loop until the tool ends or 30 seconds pass.
    RunResult Run(const QStringList& args, const std::string& proxy = "") {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("http_proxy", QString::fromStdString(
                                     proxy.empty() ? "http://" + server.Address() + "/" : proxy));
        env.insert("ZELVARO_REGISTRY", QString::fromStdString((dir / "registry.ini").string()));
        process.setProcessEnvironment(env);
        process.start(ZELVARO_LYRICS_TOOL, args);
        // The server answers on this thread's event loop while the tool runs.
        EXPECT_TRUE(
            testing::RunUntil([&] { return process.state() == QProcess::NotRunning; }, 30'000));
        RunResult result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        // For "a\nb\n" this yields "a" and "b", and then start reaches the end. For "a\nb", "b"
        // comes from end == npos, whose substr takes the rest.
        std::size_t start = 0;
        while (start < result.out.size()) {
            const std::size_t end = result.out.find('\n', start);
            result.lines.push_back(result.out.substr(start, end - start));
            start = end == std::string::npos ? result.out.size() : end + 1;
        }
        return result;
    }
    // Arguments for fetching one song name into the scratch Plugins folder. The extra arguments in
    // more go after them.
    QStringList Fetch(const QString& name, const QStringList& more = {}) {
        return QStringList{"fetch", name, "--plugins-dir",
                           QString::fromStdString(plugins.string())} +
               more;
    }

    // Members are built in declaration order, so dir exists before plugins and agent are made from
    // it. Members are destroyed in reverse order, so the server goes first and the folder last.
    testing::TempDir dir;
    std::filesystem::path plugins = dir / "player/Plugins";
    std::filesystem::path agent = plugins / "Zelvaro";
    testing::HttpTestServer server;
};

// With --json the last line is the JSON summary and the line before it is the final status. The
// summary's statuses array repeats every earlier line in order. The saved file has the lines
// joined by CRLF, followed by a footer naming the source host.
TEST_F(FetchCommand, FoundLyricsAreSavedAndEveryStatusPrinted) {
    const RunResult r = Run(Fetch("Band - Song", {"--json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_GE(r.lines.size(), 4u);
    EXPECT_EQ(r.lines.front(), "Searching..");
    EXPECT_THAT(r.lines, ::testing::Contains("http://www.lyrics-a.test/song.html"));
    EXPECT_THAT(r.lines, ::testing::Contains("100%"));
    EXPECT_EQ(r.lines[r.lines.size() - 2], "Done");
    const auto saved = agent / "lyrics/Band - Song.lrc";
    EXPECT_EQ(testing::ReadBytes(saved),
              "one\r\ntwo\r\nthree\r\n\r\n-----------\r\nDownloaded from www.lyrics-a.test\r\n");

    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.lines.back())).object();
    EXPECT_EQ(json["result"].toString().toStdString(), "Done");
    EXPECT_EQ(json["file"].toString().toStdString(), saved.string());
    const QJsonArray statuses = json["statuses"].toArray();
    // The +1 counts the JSON line itself, which is not among the statuses.
    ASSERT_EQ(statuses.size() + 1, static_cast<qsizetype>(r.lines.size()));
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(statuses[i].toString().toStdString(), r.lines[static_cast<std::size_t>(i)]);
    }
}

// A search page without links gives exit 1 and "Not Found". Through a proxy on local port 1, where
// nothing is expected to listen, the result is exit 3 and "Error Connecting", with source and file
// null in the JSON.
TEST_F(FetchCommand, NotFoundAndErrorConnectingExitCodes) {
    server.handler = [](const HttpRequest&) { return testing::Page("no links here"); };
    RunResult r = Run(Fetch("Band - Song"));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.lines.back(), "Not Found");

    r = Run(Fetch("Band - Song", {"--json"}), "http://127.0.0.1:1/");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_THAT(r.lines,
                ::testing::ElementsAre("Searching..", "Error Connecting",
                                       "{\"result\": \"Error Connecting\", \"source\": null, "
                                       "\"file\": null, "
                                       "\"statuses\": [\"Searching..\", \"Error Connecting\"]}"));
}

// LRCLIB (at lrclib.test, through the tests' proxy) answers first; the JSON line says
// which source answered. The lyrics are saved as the agent's editor saves them, without
// blanks at the ends of lines.
TEST_F(FetchCommand, LrclibAnswersFirstAndTheJsonNamesTheSource) {
    testing::WriteBytes(agent / "Settings.ini",
                        "[Web]\r\nSearchEngineHost=www.search.test\r\n"
                        "LrclibUrl=http://lrclib.test\r\nPreferSynced=0\r\n");
    // Keeps the fixture's handler, so every host except lrclib.test still gets the search and
    // lyrics pages.
    const auto pages = server.handler;
    server.handler = [pages](const HttpRequest& r) {
        if (r.host != "lrclib.test") {
            return pages(r);
        }
        // Only a target containing "Song" gets a hit. "Band - Other" gets an empty list and so
        // falls back to the web search.
        if (r.target.find("Song") != std::string::npos) {
            return testing::Page(R"([{"duration":200,"plainLyrics":"one  \ntwo\t",)"
                                 R"("syncedLyrics":"[00:01.00]one"}])");
        }
        return testing::Page("[]");
    };
    // With PreferSynced=0 the plain lyrics "one  \ntwo\t" are expected as "one\r\ntwo\r\n" in a
    // .txt file. Web results go to a .lrc file with the source footer.
    const struct {
        const char* name;
        QStringList more;
        std::vector<std::string> statuses;
        std::string source;
        std::string file;
        std::string text;
    } cases[] = {
        {"Band - Song",
         {},
         {"Asking LRCLIB", "Found plain lyrics", "Done"},
         "lrclib",
         "Band - Song.txt",
         "one\r\ntwo\r\n"},
        {"Band - Other",
         {},
         {"Asking LRCLIB", "Not on LRCLIB", "Searching..", "http://www.lyrics-a.test/song.html",
          "Done"},
         "web",
         "Band - Other.lrc",
         "one\r\ntwo\r\nthree\r\n\r\n-----------\r\nDownloaded from www.lyrics-a.test\r\n"},
        {"Band - Song",
         {"--no-lrclib"},
         {"Searching..", "http://www.lyrics-a.test/song.html", "Done"},
         "web",
         "Band - Song.lrc",
         "one\r\ntwo\r\nthree\r\n\r\n-----------\r\nDownloaded from www.lyrics-a.test\r\n"},
    };
    for (const auto& c : cases) {
        // Cleared so that each case checks only the requests it caused.
        server.requests.clear();
        const RunResult r = Run(Fetch(c.name, QStringList{"--json"} + c.more));
        ASSERT_EQ(r.exitCode, 0) << c.name << r.err;
        // All lines except the JSON summary. Percentage lines are removed, so the comparison
        // covers only the named statuses.
        std::vector<std::string> statuses(r.lines.begin(), r.lines.end() - 1);
        std::erase_if(statuses, [](const std::string& s) { return s.ends_with("%"); });
        EXPECT_EQ(statuses, c.statuses) << c.name;
        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(r.lines.back())).object();
        EXPECT_EQ(json["source"].toString().toStdString(), c.source) << c.name;
        const auto saved = agent / "lyrics" / c.file;
        EXPECT_EQ(json["file"].toString().toStdString(), saved.string()) << c.name;
        EXPECT_EQ(testing::ReadBytes(saved), c.text) << c.name;
        const bool askedLrclib =
            std::any_of(server.requests.begin(), server.requests.end(),
                        [](const HttpRequest& q) { return q.host == "lrclib.test"; });
        // LRCLIB must be asked exactly when --no-lrclib is absent, which is the only extra
        // argument any case adds.
        EXPECT_EQ(askedLrclib, c.more.isEmpty()) << c.name;
    }
}

// "../escape" would place the file one level above the lyrics folder. Expected: exit 4, "Cannot
// save file" followed by "Done", and no file in the agent's folder.
TEST_F(FetchCommand, NameThatWouldLeaveTheLyricsFolderIsNotSaved) {
    const RunResult r = Run(Fetch("../escape"));
    EXPECT_EQ(r.exitCode, 4);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[r.lines.size() - 2], "Cannot save file");
    EXPECT_EQ(r.lines.back(), "Done");
    EXPECT_FALSE(std::filesystem::exists(agent / "escape.lrc"));
}

// A results page can put anything into the link the tool prints as a status.
TEST_F(FetchCommand, WebTextCannotDriveTheTerminal) {
    server.handler = [](const HttpRequest& r) {
        if (r.host == "www.search.test") {
            // The link holds ESC and BEL bytes and the two-byte UTF-8 form of U+009B, all of which
            // a terminal could act on.
            return testing::Page(
                "<a href=http://www.lyrics-a.test/\x1B]0;owned\x07\x1B[2J\xC2\x9B"
                "1m.html>",
                "text/html; charset=utf-8");
        }
        return testing::Page("<pre>one\ntwo\nthree</pre>");
    };
    const RunResult r = Run(Fetch("Band - Song", {"--json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Neither raw ESC nor the UTF-8 byte pair of U+009B may appear anywhere in standard output,
    // including the JSON line.
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
    EXPECT_EQ(r.out.find("\xC2\x9B"), std::string::npos);
    const std::string link =
        "http://www.lyrics-a.test/\\u001B]0;owned\\u0007\\u001B[2J\\u009B1m.html";
    EXPECT_THAT(r.lines, ::testing::Contains(link));
    // The JSON line stays valid JSON and holds the real characters.
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.lines.back())).object();
    std::vector<std::string> statuses;
    for (const QJsonValue& s : json["statuses"].toArray()) {
        statuses.push_back(s.toString().toStdString());
    }
    // Parsing the JSON turns its escapes back into the exact bytes the page sent.
    EXPECT_THAT(statuses, ::testing::Contains("http://www.lyrics-a.test/\x1B]0;owned\x07\x1B[2J"
                                              "\xC2\x9B"
                                              "1m.html"));
}

// Every malformed command line exits with 2: no command, a missing song name, an unknown command
// or option, two names, a --plugins-dir without a value, or a value that does not exist.
TEST_F(FetchCommand, UsageErrorsAndTheInstalledPlayersFolder) {
    EXPECT_EQ(Run({}).exitCode, 2);
    EXPECT_EQ(Run({"fetch"}).exitCode, 2);
    EXPECT_EQ(Run({"nosuch"}).exitCode, 2);
    EXPECT_EQ(Run({"fetch", "A - B", "--bogus"}).exitCode, 2);
    EXPECT_EQ(Run({"fetch", "A - B", "C - D"}).exitCode, 2);
    EXPECT_EQ(Run({"fetch", "A - B", "--plugins-dir"}).exitCode, 2);
    EXPECT_EQ(Run({"fetch", "A - B", "--plugins-dir", "/nonexistent"}).exitCode, 2);
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("fetch \"Artist - Title\""), std::string::npos);

    // Without --plugins-dir and without a registry entry, the tool has nowhere to find the Plugins
    // folder.
    RunResult r = Run({"fetch", "Band - Song"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot find the player's Plugins folder"), std::string::npos);

    // Writes the player's App Paths entry into the scratch registry file the tool reads through
    // ZELVARO_REGISTRY. The next run is expected to find dir/player/Plugins from that path.
    ASSERT_TRUE(registry::WriteRegistryValue(
                    dir / "registry.ini",
                    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                    "Paths\\Winamp.exe",
                    "", (dir / "player/zelvaro").string())
                    .ok());
    r = Run({"fetch", "Band - Song"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(agent / "lyrics/Band - Song.lrc"));
}

}  // namespace
}  // namespace zelvaro
