#pragma once
// The daily refresh of Filters.ini, run once when the agent starts: when the update
// address is set and the files are old or missing, the new file is downloaded in the
// background and handed to ApplyFiltersDownload. Start-up does not wait for it.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <filesystem>
#include <functional>

#include "agent/core/search/agent_filters.h"
#include "agent/core/search/web_settings.h"

namespace zelvaro {

class FiltersUpdater final : public QObject {
public:
    // A filter file is a few kilobytes; a body larger than this is no filter file and
    // is dropped unread.
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

    FiltersUpdater(std::filesystem::path agentDirectory, WebSettings settings,
                   QObject* parent = nullptr);
    ~FiltersUpdater() override;
    Q_DISABLE_COPY_MOVE(FiltersUpdater)

    // Starts the download when an update address is set and FiltersUpdateDue holds;
    // true when it started.
    bool Start(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    // Called once the download has ended, with what became of it (EmptyBody also for a
    // failed or oversized download).
    std::function<void(FiltersUpdateResult)> onFinished;

private:
    void OnFinished();

    std::filesystem::path agentDirectory_;
    WebSettings settings_;
    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    bool tooLarge_ = false;
};

}  // namespace zelvaro
