#pragma once
// An in-process stand-in for the web and the agent window: pages served from a table,
// a timer that fires when told, and a host that records every string.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/search/search_ports.h"

namespace zelvaro::testing {

struct FakePage {
    std::string body;
    std::string contentType = "text/html; charset=windows-1252";
    bool announceLength = true;
    bool fail = false;                         // the request cannot be answered
    bool progressEvents = true;                // false: the page arrives without progress events
    std::optional<int> status = std::nullopt;  // the HTTP status, if the downloader tells it
};

class FakeWeb final : public PageDownloader {
public:
    void SetListener(PageDownloadListener* listener) override { listener_ = listener; }
    void Start(const std::string& address) override {
        requested.push_back(address);
        current_ = address;
    }
    void Cancel() override { current_.reset(); }
    [[nodiscard]] bool Busy() const override { return current_.has_value(); }

    // Answers the running request: a progress event for the headers and one for the
    // body, then the page (an address not in the table fails).
    void Serve() {
        const std::string address = *std::exchange(current_, std::nullopt);
        const FakePage* found = Find(address);
        if (found == nullptr || found->fail) {
            listener_->OnDownloadFailed("no such page");
            return;
        }
        const FakePage& page = *found;
        const std::optional<std::uint64_t> total =
            page.announceLength ? std::optional<std::uint64_t>(page.body.size()) : std::nullopt;
        current_ = address;
        if (page.status) {
            listener_->OnResponseStatus(*page.status);
        }
        if (page.progressEvents &&
            (!listener_->OnDownloadProgress(address, total, 0) ||
             !listener_->OnDownloadProgress(address, total, page.body.size()))) {
            current_.reset();
            cancelledByProgress = true;
            return;
        }
        current_.reset();
        if (page.body.empty()) {
            listener_->OnDownloadFailed("empty body");
            return;
        }
        listener_->OnPageArrived(page.body, page.contentType);
    }

    // Pages by exact address, then by the first address prefix that fits.
    std::map<std::string, FakePage> pages;
    std::map<std::string, FakePage> pagesByPrefix;
    std::vector<std::string> requested;
    bool cancelledByProgress = false;

private:
    const FakePage* Find(const std::string& address) const {
        if (const auto it = pages.find(address); it != pages.end()) {
            return &it->second;
        }
        for (const auto& [prefix, page] : pagesByPrefix) {
            if (address.starts_with(prefix)) {
                return &page;
            }
        }
        return nullptr;
    }

    PageDownloadListener* listener_ = nullptr;
    std::optional<std::string> current_;
};

class ManualTimer final : public OneShotTimer {
public:
    void Start(int milliseconds, std::function<void()> callback) override {
        lastDelayMs = milliseconds;
        callback_ = std::move(callback);
    }
    void Stop() override { callback_ = nullptr; }
    [[nodiscard]] bool Pending() const { return static_cast<bool>(callback_); }
    void Fire() {
        auto callback = std::exchange(callback_, nullptr);
        callback();
    }
    int lastDelayMs = 0;

private:
    std::function<void()> callback_;
};

class RecordingHost final : public SearchHost {
public:
    void SendToPlugin(std::string_view text) override {
        sent.emplace_back(text);
        // The display may answer a status at once, while it is being delivered.
        if (onSend) {
            onSend(sent.back());
        }
    }
    void SetStatusLine(std::string_view text) override { statusLines.emplace_back(text); }
    void SetProgress(int percent, std::string_view caption) override {
        progress.emplace_back(std::to_string(percent) + " " + std::string(caption));
    }
    void StopAnimation() override { ++animationStops; }
    [[nodiscard]] bool NewRequestWaiting() const override { return requestWaiting; }
    void LyricsFound(const FoundLyrics& found) override {
        lyrics = found.text;
        savedAs = found.saveName;
        extension = found.extension;
        source = found.origin;
        if (onLyrics) {
            onLyrics(found.text);
        }
    }
    void SearchFinished(SearchOutcome o) override { outcome = o; }

    // The strings to the plug-in without the progress texts ("37%", "120/?").
    [[nodiscard]] std::vector<std::string> SentWithoutProgress() const {
        std::vector<std::string> out;
        for (const std::string& s : sent) {
            const bool progressText = !s.empty() && (s.back() == '%' || s.ends_with("/?")) &&
                                      s.find_first_not_of("0123456789%/?") == std::string::npos;
            if (!progressText) {
                out.push_back(s);
            }
        }
        return out;
    }

    std::vector<std::string> sent;
    std::vector<std::string> statusLines;
    std::vector<std::string> progress;
    int animationStops = 0;
    bool requestWaiting = false;
    std::optional<std::string> lyrics;
    std::optional<std::string> savedAs;
    std::optional<std::string> extension;
    std::optional<LyricsOrigin> source;
    std::function<void(const std::string&)> onLyrics;
    std::function<void(const std::string&)> onSend;
    std::optional<SearchOutcome> outcome;
};

}  // namespace zelvaro::testing
