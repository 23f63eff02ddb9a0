#pragma once
// The agent's page downloader on Qt Network: one GET at a time on the calling thread's
// event loop, through the system's proxy settings, with the configured User-Agent, no
// cache and no referrer, following redirects (also from http to https). It reads no
// more of a body than the page text can use: once that much has arrived the transfer
// is stopped and what arrived is the page. A transfer that stalls, or that trickles on
// past the overall time limit, fails.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <string>

#include "agent/core/pagetext/page_text.h"
#include "agent/core/search/search_ports.h"

namespace zelvaro {

// The bytes of a body worth reading: what the page text uses, and one more so that
// it can tell a page that was cut off.
inline constexpr std::size_t kPageBodyBytes = kPageByteLimit + 1;

// Whether a finished reply's transfer broke off: the connection or a proxy failed, the
// server closed before the body was whole, the transfer timed out, or the body could
// not be decompressed. Such a reply may carry a status and part of a body, which is
// never a whole page. An error status from the server (404, 500, ...) with its body,
// whole, is not a broken transfer.
[[nodiscard]] inline bool TransferBrokeOff(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError) {
        return false;
    }
    // Qt reports an error status as one of its content errors; any other error, and
    // one with a success status (a body that failed to decompress), broke the body.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool errorStatus = status.isValid() && status.toInt() >= 400;
    return error < QNetworkReply::ContentAccessDenied || !errorStatus;
}

class QtPageDownloader final : public QObject, public PageDownloader {
public:
    // A transfer that stalls this long fails instead of holding the search for ever.
    static constexpr int kStallTimeoutMs = 30'000;
    // No page may take longer than this in all, however steadily its bytes trickle in:
    // twice the stall limit leaves a slow but honest server room.
    static constexpr int kPageTimeLimitMs = 60'000;

    struct Limits {
        std::size_t byteLimit = kPageBodyBytes;
        int stallTimeoutMs = kStallTimeoutMs;
        int pageTimeLimitMs = kPageTimeLimitMs;
    };

    explicit QtPageDownloader(std::string userAgent, std::size_t byteLimit = kPageBodyBytes,
                              QObject* parent = nullptr);
    QtPageDownloader(std::string userAgent, Limits limits, QObject* parent = nullptr);
    ~QtPageDownloader() override;
    Q_DISABLE_COPY_MOVE(QtPageDownloader)

    void SetListener(PageDownloadListener* listener) override { listener_ = listener; }
    void Start(const std::string& address) override;
    void Cancel() override;
    [[nodiscard]] bool Busy() const override { return !reply_.isNull(); }

    // The address as requested: "http://" in front when it names no scheme.
    [[nodiscard]] static QUrl UrlOf(const std::string& address);

private:
    void OnHeaders();
    void OnReadyRead();
    void OnFinished();
    void OnTimeLimit();
    // Detaches the running reply so that none of its events arrive any more.
    void DropReply(bool abort);
    // Whether `reply` is still the running download: a listener may cancel it, or start
    // another, from inside any of its events.
    [[nodiscard]] bool Current(const QNetworkReply* reply) const {
        return reply != nullptr && reply_.data() == reply;
    }
    [[nodiscard]] bool ReportProgress();
    [[nodiscard]] std::string ContentType() const;

    QNetworkAccessManager manager_;
    std::string userAgent_;
    Limits limits_;
    PageDownloadListener* listener_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QTimer timeLimit_;
    std::string address_;
    std::string body_;
    std::uint64_t received_ = 0;
};

// OneShotTimer on QTimer.
class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer();
    void Start(int milliseconds, std::function<void()> callback) override;
    void Stop() override;

private:
    QTimer timer_;
    std::function<void()> callback_;
};

}  // namespace zelvaro
