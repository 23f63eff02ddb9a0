#pragma once
// What the lyrics search talks to: the page downloader, a one-shot timer, and the agent
// window that carries its strings to the plug-in and shows its progress. The agent
// program and the command-line tool plug in Qt versions; tests plug in fakes.
//
// Threading: everything here is called on one thread (the agent's user-interface
// thread). A downloader delivers its events later, from its event loop, never from
// inside Start.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelvaro {

// Events of one page download, in this order: progress any number of times, then
// exactly one of PageArrived and DownloadFailed, unless the download was cancelled
// (by Cancel or by a progress handler answering false), which ends it silently.
class PageDownloadListener {
public:
    virtual ~PageDownloadListener() = default;
    // The headers have arrived, or another block of the body. `total` is the length
    // the response announced, if any. Answer false to stop the download at once.
    [[nodiscard]] virtual bool OnDownloadProgress(std::string_view address,
                                                  std::optional<std::uint64_t> total,
                                                  std::uint64_t received) = 0;
    // The response's HTTP status, before the progress event of its headers; a
    // downloader that does not know it never calls this.
    virtual void OnResponseStatus(int /*status*/) {}
    // The body (not empty; at most the bytes the downloader reads) and the response's
    // Content-Type header.
    virtual void OnPageArrived(std::string_view body, std::string_view contentType) = 0;
    // No page: the request could not be sent or answered, or the body was empty.
    virtual void OnDownloadFailed(std::string_view reason) = 0;
};

// Fetches one page at a time with GET.
class PageDownloader {
public:
    virtual ~PageDownloader() = default;
    virtual void SetListener(PageDownloadListener* listener) = 0;
    // Starts fetching `address` ("http://host[:port]/path?query", or without the
    // scheme); a download still running is cancelled first.
    virtual void Start(const std::string& address) = 0;
    // Stops the running download; no event of it arrives afterwards.
    virtual void Cancel() = 0;
    [[nodiscard]] virtual bool Busy() const = 0;
};

// Calls a function once after a delay, on the same thread, unless stopped first.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Replaces any call still waiting.
    virtual void Start(int milliseconds, std::function<void()> callback) = 0;
    virtual void Stop() = 0;
};

enum class SearchOutcome { Done, NotFound, ErrorConnecting };

// Which source found the lyrics.
enum class LyricsOrigin { PageSearch, Lrclib };

// Found lyrics, finished: the text to show and save, the name to save them under (the
// name the search was started with) and the file's extension.
struct FoundLyrics {
    std::string text;
    std::string saveName;
    std::string extension = ".lrc";
    LyricsOrigin origin = LyricsOrigin::PageSearch;
};

// The agent window as the search sees it.
class SearchHost {
public:
    virtual ~SearchHost() = default;
    // One string to the plug-in.
    virtual void SendToPlugin(std::string_view text) = 0;
    // The first panel of the status bar.
    virtual void SetStatusLine(std::string_view text) = 0;
    // The progress bar: its position (0..100) and its caption.
    virtual void SetProgress(int percent, std::string_view caption) = 0;
    // The tray animation stops and shows its first frame.
    virtual void StopAnimation() = 0;
    // True while a newer request waits for the running download to end; a progress
    // event then stops that download, and a completion or failure is dropped.
    [[nodiscard]] virtual bool NewRequestWaiting() const = 0;
    // Found lyrics: show them and save them as `saveName` + `extension` (on failure the
    // host sends "Cannot save file"). "Done" follows from the search.
    virtual void LyricsFound(const FoundLyrics& found) = 0;
    // The search is over; the last string sent to the plug-in said how.
    virtual void SearchFinished(SearchOutcome outcome) = 0;
};

}  // namespace zelvaro
