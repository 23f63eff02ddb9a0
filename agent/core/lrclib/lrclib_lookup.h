#pragma once
// One question to LRCLIB at a time, over a page downloader given to it (the agent's
// own, with the LRCLIB limits: lrclib_client.h). Whatever goes wrong on the way, a
// failed or stalled transfer, an error status, an oversized or malformed body, ends as
// a result of kind Nothing, so the caller can move on to the next source. Qt-free.

#include <functional>
#include <optional>
#include <string>

#include "agent/core/lrclib/lrclib_client.h"
#include "agent/core/search/search_ports.h"

namespace zelvaro {

class LrclibLookup final : public PageDownloadListener {
public:
    using Done = std::function<void(const LrclibResult&)>;

    // `host` is asked whether a newer request waits: the question is then dropped
    // without an answer. The lookup is the downloader's listener for its lifetime.
    LrclibLookup(PageDownloader& downloader, SearchHost& host);
    ~LrclibLookup() override;
    LrclibLookup(const LrclibLookup&) = delete;
    LrclibLookup& operator=(const LrclibLookup&) = delete;

    // Asks `baseUrl` about the query; `done` runs once with the result, later, from the
    // downloader's events (never from inside Ask), unless Cancel or a newer request
    // comes first. A question still open is dropped.
    void Ask(const std::string& baseUrl, const LrclibQuery& query, bool preferSynced, Done done);
    void Cancel();
    [[nodiscard]] bool Busy() const { return downloader_.Busy(); }
    // The address of the last question.
    [[nodiscard]] const std::string& Address() const { return address_; }

    [[nodiscard]] bool OnDownloadProgress(std::string_view address,
                                          std::optional<std::uint64_t> total,
                                          std::uint64_t received) override;
    void OnResponseStatus(int status) override { status_ = status; }
    void OnPageArrived(std::string_view body, std::string_view contentType) override;
    void OnDownloadFailed(std::string_view reason) override;

private:
    void Finish(const LrclibResult& result);

    PageDownloader& downloader_;
    SearchHost& host_;
    std::string address_;
    std::optional<int> lengthSec_;
    bool preferSynced_ = true;
    std::optional<int> status_;
    Done done_;
};

}  // namespace zelvaro
