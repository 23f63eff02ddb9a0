#include "agent/net/page_downloader.h"

#include <QNetworkProxyFactory>
#include <QNetworkRequest>

#include <algorithm>

namespace zelvaro {

QtPageDownloader::QtPageDownloader(std::string userAgent, std::size_t byteLimit, QObject* parent)
    : QtPageDownloader(std::move(userAgent), Limits{.byteLimit = byteLimit}, parent) {}

QtPageDownloader::QtPageDownloader(std::string userAgent, Limits limits, QObject* parent)
    : QObject(parent), userAgent_(std::move(userAgent)), limits_(limits) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    timeLimit_.setSingleShot(true);
    connect(&timeLimit_, &QTimer::timeout, this, &QtPageDownloader::OnTimeLimit);
}

QtPageDownloader::~QtPageDownloader() {
    DropReply(true);
}

QUrl QtPageDownloader::UrlOf(const std::string& address) {
    const QString text = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
    const bool hasScheme = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    // Tolerant parsing sends spaces and other characters an address may not hold
    // percent-encoded and keeps escapes that are already there.
    return QUrl(hasScheme ? text : QLatin1String("http://") + text, QUrl::TolerantMode);
}

void QtPageDownloader::Start(const std::string& address) {
    DropReply(true);
    address_ = address;
    body_.clear();
    received_ = 0;

    QNetworkRequest request(UrlOf(address));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(userAgent_));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(limits_.stallTimeoutMs);
    QNetworkReply* reply = manager_.get(request);
    // Qt stops reading from the socket while this much lies unread, so a huge page
    // never piles up in memory.
    reply->setReadBufferSize(64 * 1024);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &QtPageDownloader::OnHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &QtPageDownloader::OnReadyRead);
    connect(reply, &QNetworkReply::finished, this, &QtPageDownloader::OnFinished);
    // The stall limit restarts with every byte; this one does not.
    timeLimit_.start(limits_.pageTimeLimitMs);
}

void QtPageDownloader::Cancel() {
    DropReply(true);
}

void QtPageDownloader::DropReply(bool abort) {
    timeLimit_.stop();
    QNetworkReply* reply = reply_.data();
    reply_.clear();
    if (reply == nullptr) {
        return;
    }
    reply->disconnect(this);
    if (abort) {
        reply->abort();
    }
    reply->deleteLater();
}

bool QtPageDownloader::ReportProgress() {
    QNetworkReply* reply = reply_.data();
    if (listener_ == nullptr) {
        return true;
    }
    std::optional<std::uint64_t> total;
    if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        length.isValid()) {
        total = length.toULongLong();
    }
    const bool goOn = listener_->OnDownloadProgress(address_, total, received_);
    if (!Current(reply)) {
        return false;  // cancelled (or replaced) by the listener meanwhile
    }
    if (!goOn) {
        DropReply(true);
    }
    return goOn;
}

std::string QtPageDownloader::ContentType() const {
    return reply_->rawHeader("Content-Type").toStdString();
}

void QtPageDownloader::OnHeaders() {
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The headers of a redirect are not the page's.
    if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400) {
        return;
    }
    if (status.isValid() && listener_ != nullptr) {
        QNetworkReply* reply = reply_.data();
        listener_->OnResponseStatus(status.toInt());
        if (!Current(reply)) {
            return;
        }
    }
    (void)ReportProgress();
}

void QtPageDownloader::OnReadyRead() {
    const qint64 available = reply_->bytesAvailable();
    if (available <= 0) {
        return;
    }
    const std::size_t limit = limits_.byteLimit;
    const std::size_t room = limit - std::min(limit, body_.size());
    const QByteArray block = reply_->read(std::min<qint64>(available, static_cast<qint64>(room)));
    body_.append(block.constData(), static_cast<std::size_t>(block.size()));
    received_ += static_cast<std::uint64_t>(block.size());
    // Read before the listener runs: it may end this download from inside its handler.
    const std::string contentType = ContentType();
    if (!ReportProgress()) {
        return;
    }
    if (body_.size() >= limit) {
        // Enough for the page text: the rest is never read.
        DropReply(true);
        if (listener_ != nullptr) {
            listener_->OnPageArrived(body_, contentType);
        }
    }
}

void QtPageDownloader::OnFinished() {
    QNetworkReply* reply = reply_.data();
    if (reply == nullptr) {
        return;
    }
    OnReadyRead();
    if (!Current(reply)) {
        return;  // stopped, completed or replaced meanwhile
    }
    const QString error = reply->errorString();
    // An error status comes with a page of its own, which is kept.
    const bool failed = TransferBrokeOff(*reply);
    const std::string contentType = ContentType();
    DropReply(false);
    if (listener_ == nullptr) {
        return;
    }
    if (failed) {
        listener_->OnDownloadFailed(error.toStdString());
    } else if (body_.empty()) {
        listener_->OnDownloadFailed("the response has no body");
    } else {
        listener_->OnPageArrived(body_, contentType);
    }
}

void QtPageDownloader::OnTimeLimit() {
    if (reply_.isNull()) {
        return;
    }
    DropReply(true);
    if (listener_ != nullptr) {
        listener_->OnDownloadFailed("the page took longer than " +
                                    std::to_string(limits_.pageTimeLimitMs) + " ms");
    }
}

QtOneShotTimer::QtOneShotTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The callback may start the timer again.
        auto callback = std::exchange(callback_, nullptr);
        if (callback) {
            callback();
        }
    });
}

void QtOneShotTimer::Start(int milliseconds, std::function<void()> callback) {
    callback_ = std::move(callback);
    timer_.start(milliseconds);
}

void QtOneShotTimer::Stop() {
    timer_.stop();
    callback_ = nullptr;
}

}  // namespace zelvaro
