// zelvaro-lyrics fetch "Artist - Title" [--plugins-dir DIR] [--no-lrclib] [--json]
//
// The agent's search without its window: LRCLIB first, then the page search, with the
// same filters, settings, downloaders and lyric file, and the strings the agent would
// send to the plug-in printed one per line as they happen.

#include <QCoreApplication>
#include <QTimer>

#include <iostream>
#include <optional>

#include "agent/core/search/perform_download.h"
#include "agent/core/search/save_lyrics.h"
#include "agent/core/search/text_lines.h"
#include "agent/net/lrclib_downloader.h"
#include "agent/net/page_downloader.h"
#include "agent/net/qt_charset_decoder.h"
#include "shared/agentlink/agent_status.h"
#include "tools/lyrics/commands.h"
#include "tools/lyrics/json_text.h"
#include "tools/lyrics/plugins_folder.h"

namespace zelvaro::tools {
namespace {

// These exit statuses match the ones the fetch summary in Commands() lists.
constexpr int kFound = 0;
constexpr int kNotFound = 1;
constexpr int kErrorConnecting = 3;
// Found, but the lyric file could not be written: a script must not take it for saved.
constexpr int kNotSaved = 4;

// The parsed fetch command line; pluginsDir is empty unless --plugins-dir was given.
struct FetchOptions {
    std::string name;
    std::optional<std::filesystem::path> pluginsDir;
    bool json = false;
    bool noLrclib = false;
};

// The search's window: strings to standard output, the lyrics to the lyrics folder.
class ConsoleHost final : public SearchHost {
public:
    // agentDirectory is the Zelvaro folder under Plugins, where lyric files are saved.
    explicit ConsoleHost(std::filesystem::path agentDirectory)
        : agentDirectory_(std::move(agentDirectory)) {}

    // std::endl flushes each status, so a script reading a pipe sees it at once. The status is
    // also kept for the --json summary.
    void SendToPlugin(std::string_view text) override {
        std::cout << text << std::endl;
        statuses.emplace_back(text);
    }
    // The window's status line, progress and animation have no console form, so these do nothing.
    void SetStatusLine(std::string_view) override {}
    void SetProgress(int, std::string_view) override {}
    void StopAnimation() override {}
    // Always false: this tool runs one search, so no other request can come in.
    [[nodiscard]] bool NewRequestWaiting() const override { return false; }
    // The source is recorded even when saving fails. On failure the error goes to stderr, and
    // kCannotSaveFile is sent through SendToPlugin, so it is printed and listed like any other
    // status.
    void LyricsFound(const FoundLyrics& found) override {
        source = found.origin;
        // Saved as the agent's window saves what its editor shows.
        const SavedLyrics saved =
            SaveLyricsFile(agentDirectory_, found.saveName, LinesWithoutTrailingBlanks(found.text),
                           found.extension);
        if (saved.Saved) {
            file = saved.FileName;
            return;
        }
        std::cerr << "zelvaro-lyrics: cannot save " << saved.FileName << ": " << saved.Error
                  << "\n";
        saveFailed = true;
        SendToPlugin(agentlink::kCannotSaveFile);
    }
    // Ends app.exec() in RunFetchCommand, which then reads the fields below.
    void SearchFinished(SearchOutcome o) override {
        outcome = o;
        QCoreApplication::exit(0);
    }

    // Public, because RunFetchCommand reads them once the event loop has returned.
    std::vector<std::string> statuses;
    std::optional<std::string> file;
    std::optional<LyricsOrigin> source;
    bool saveFailed = false;
    std::optional<SearchOutcome> outcome;

private:
    std::filesystem::path agentDirectory_;
};

// Nothing when the arguments are wrong (after saying why).
std::optional<FetchOptions> ParseArguments(const std::vector<std::string>& args, int& status) {
    FetchOptions options;
    bool haveName = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            options.json = true;
        } else if (a == "--no-lrclib") {
            options.noLrclib = true;
        } else if (a == "--plugins-dir" || a.starts_with("--plugins-dir=")) {
            if (a == "--plugins-dir" && i + 1 >= args.size()) {
                status = UsageError("--plugins-dir needs a folder");
                return std::nullopt;
            }
            options.pluginsDir = a == "--plugins-dir" ? args[++i] : a.substr(14);
        } else if (a == "--help" || a == "-h") {
            PrintUsage(std::cout);
            status = 0;
            return std::nullopt;
        } else if (a.starts_with("--")) {
            status = UsageError("fetch: unknown option '" + a + "'");
            return std::nullopt;
        } else if (haveName) {
            status = UsageError("fetch: give one song name, in quotes (\"Artist - Title\")");
            return std::nullopt;
        } else {
            options.name = a;
            haveName = true;
        }
    }
    if (options.name.empty()) {
        status = UsageError("fetch: no song name given (\"Artist - Title\")");
        return std::nullopt;
    }
    return options;
}

// The agent's own result strings, for the JSON "result" field; an empty string for a value outside
// the enum.
std::string ResultText(SearchOutcome outcome) {
    switch (outcome) {
        case SearchOutcome::Done:
            return std::string(agentlink::kDone);
        case SearchOutcome::NotFound:
            return std::string(agentlink::kNotFound);
        case SearchOutcome::ErrorConnecting:
            return std::string(agentlink::kErrorConnecting);
    }
    return {};
}

// Which source answered, as JSON: "lrclib", "web" (the page search) or null.
std::string SourceText(std::optional<LyricsOrigin> source) {
    if (!source) {
        return "null";
    }
    return *source == LyricsOrigin::Lrclib ? "\"lrclib\"" : "\"web\"";
}

}  // namespace

// Checks the folders before starting Qt. It then runs one search inside a Qt event loop that
// ConsoleHost::SearchFinished ends, and maps the outcome and save state to the exit status.
int RunFetchCommand(const std::vector<std::string>& args) {
    int status = kUsageError;
    const std::optional<FetchOptions> options = ParseArguments(args, status);
    if (!options) {
        return status;
    }
    std::filesystem::path plugins;
    if (options->pluginsDir) {
        plugins = *options->pluginsDir;
    } else {
        std::string why;
        const auto installed = InstalledPluginsFolder(why);
        if (!installed) {
            std::cerr << "zelvaro-lyrics: cannot find the player's Plugins folder: " << why
                      << "; name it with --plugins-dir DIR\n";
            return kUsageError;
        }
        plugins = *installed;
    }
    // A wrong DIR is caught here, with exit 2, before any settings are read or any network work
    // starts.
    const std::filesystem::path agentDirectory = plugins / "Zelvaro";
    std::error_code ec;
    if (!std::filesystem::is_directory(agentDirectory, ec)) {
        std::cerr << "zelvaro-lyrics: no agent folder " << agentDirectory.string()
                  << " (is DIR the player's Plugins folder?)\n";
        return kUsageError;
    }

    // Static, because QCoreApplication keeps references to argc and argv, which must stay valid
    // for the object's whole life.
    static int argc = 1;
    static char name[] = "zelvaro-lyrics";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // The agent's own settings; --no-lrclib overrides only UseLrclib.
    WebSettings settings = ReadWebSettings(agentDirectory / "Settings.ini");
    if (options->noLrclib) {
        settings.UseLrclib = false;
    }
    QtPageDownloader downloader(settings.UserAgent);
    const std::unique_ptr<QtPageDownloader> lrclibDownloader = MakeLrclibDownloader();
    QtOneShotTimer pause;
    const QtCharsetDecoder pageCharsets;
    ConsoleHost host(agentDirectory);
    TPerformDownload search(agentDirectory, settings, downloader, pause, host, &pageCharsets,
                            lrclibDownloader.get());
    // A zero-delay timer starts the search from inside the running event loop, which its Qt
    // downloads need.
    QTimer::singleShot(0, &app, [&] { search.StartSearch(options->name); });
    app.exec();

    // If the loop ended without SearchFinished, the run counts as a connection error.
    const SearchOutcome outcome = host.outcome.value_or(SearchOutcome::ErrorConnecting);
    // The JSON object comes last, after every status line already printed.
    if (options->json) {
        std::cout << "{\"result\": " << JsonString(ResultText(outcome))
                  << ", \"source\": " << SourceText(host.source)
                  << ", \"file\": " << (host.file ? JsonString(*host.file) : "null")
                  << ", \"statuses\": [";
        for (std::size_t i = 0; i < host.statuses.size(); ++i) {
            std::cout << (i ? ", " : "") << JsonString(host.statuses[i]);
        }
        std::cout << "]}" << std::endl;
    }
    switch (outcome) {
        case SearchOutcome::Done:
            // Found but not written: exit 4, so a script does not take the lyrics as saved.
            return host.saveFailed ? kNotSaved : kFound;
        case SearchOutcome::NotFound:
            return kNotFound;
        case SearchOutcome::ErrorConnecting:
            return kErrorConnecting;
    }
    return kErrorConnecting;
}

}  // namespace zelvaro::tools
