#include "agent/net/page_downloader.h"

#include <QNetworkProxyFactory>
#include <QNetworkRequest>

#include <algorithm>

namespace zelvaro {

QtPageDownloader::QtPageDownloader(std::string userAgent, std::size_t byteLimit, QObject* parent)
    : QObject(parent), userAgent_(std::move(userAgent)), byteLimit_(byteLimit) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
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
    request.setTransferTimeout(kStallTimeoutMs);
    QNetworkReply* reply = manager_.get(request);
    // Qt stops reading from the socket while this much lies unread, so a huge page
    // never piles up in memory.
    reply->setReadBufferSize(64 * 1024);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &QtPageDownloader::OnHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &QtPageDownloader::OnReadyRead);
    connect(reply, &QNetworkReply::finished, this, &QtPageDownloader::OnFinished);
}

void QtPageDownloader::Cancel() {
    DropReply(true);
}

void QtPageDownloader::DropReply(bool abort) {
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
    if (listener_ == nullptr) {
        return true;
    }
    std::optional<std::uint64_t> total;
    if (const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        length.isValid()) {
        total = length.toULongLong();
    }
    if (listener_->OnDownloadProgress(address_, total, received_)) {
        return true;
    }
    DropReply(true);
    return false;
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
    (void)ReportProgress();
}

void QtPageDownloader::OnReadyRead() {
    const qint64 available = reply_->bytesAvailable();
    if (available <= 0) {
        return;
    }
    const std::size_t room = byteLimit_ - std::min(byteLimit_, body_.size());
    const QByteArray block = reply_->read(std::min<qint64>(available, static_cast<qint64>(room)));
    body_.append(block.constData(), static_cast<std::size_t>(block.size()));
    received_ += static_cast<std::uint64_t>(block.size());
    if (!ReportProgress()) {
        return;
    }
    if (body_.size() >= byteLimit_) {
        // Enough for the page text: the rest is never read.
        const std::string contentType = ContentType();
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
    if (reply_.isNull()) {
        return;  // stopped or completed meanwhile
    }
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const QString error = reply->errorString();
    const bool failed = reply->error() != QNetworkReply::NoError && !answered;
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
