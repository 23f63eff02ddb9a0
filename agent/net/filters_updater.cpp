/*
 * Downloads a new Filters.ini in the background and hands it to ApplyFiltersDownload. Start sends
 * one GET only when an update address is set, no request is running and FiltersUpdateDue holds.
 * reply_ marks the running request. OnFinished clears it, checks for an abort or an oversized
 * body, and reports the result through onFinished.
 */
#include "agent/net/filters_updater.h"

#include <QNetworkProxyFactory>
#include <QNetworkRequest>

#include "agent/net/page_downloader.h"

namespace zelvaro {

FiltersUpdater::FiltersUpdater(std::filesystem::path agentDirectory, WebSettings settings,
                               QObject* parent)
    : QObject(parent), agentDirectory_(std::move(agentDirectory)), settings_(std::move(settings)) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

FiltersUpdater::~FiltersUpdater() {
    if (QNetworkReply* reply = reply_.data()) {
        // Disconnecting first keeps the abort's finished signal from reaching OnFinished on an
        // object being destroyed.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

bool FiltersUpdater::Start(std::chrono::system_clock::time_point now) {
    if (settings_.FiltersUpdateUrl.empty() || !reply_.isNull() ||
        !FiltersUpdateDue(agentDirectory_, now)) {
        return false;
    }
    QNetworkRequest request(QtPageDownloader::UrlOf(settings_.FiltersUpdateUrl));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString::fromStdString(settings_.UserAgent));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(QtPageDownloader::kStallTimeoutMs);
    QNetworkReply* reply = manager_.get(request);
    reply_ = reply;
    tooLarge_ = false;
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // tooLarge_ makes the abort happen once and later tells OnFinished to skip the body.
        if (received > kMaxBodyBytes && !reply_.isNull() && !tooLarge_) {
            tooLarge_ = true;
            reply_->abort();  // finishes at once: nothing changes
        }
    });
    connect(reply, &QNetworkReply::finished, this, &FiltersUpdater::OnFinished);
    return true;
}

void FiltersUpdater::OnFinished() {
    QNetworkReply* reply = reply_.data();
    // Clearing reply_ first lets a later Start pass its running-request check, even from inside
    // onFinished.
    reply_.clear();
    if (reply == nullptr) {
        return;
    }
    reply->deleteLater();
    // EmptyBody stays the result for an aborted, broken-off or oversized download; the status is
    // passed on only when Qt set one.
    FiltersUpdateResult result = FiltersUpdateResult::EmptyBody;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!tooLarge_ && !TransferBrokeOff(*reply)) {
        const QByteArray body = reply->readAll();
        if (body.size() <= kMaxBodyBytes) {
            result = ApplyFiltersDownload(
                agentDirectory_,
                status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt,
                std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        }
    }
    if (onFinished) {
        onFinished(result);
    }
}

}  // namespace zelvaro
