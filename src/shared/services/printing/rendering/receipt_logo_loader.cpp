#include "shared/services/printing/rendering/receipt_logo_loader.h"

#include "core/errors/app_logger.h"
#include "core/offline/box_safe_key.h"
#include "core/offline/offline_store.h"
#include "core/utils/json_read.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcorosignal.h>

namespace tpos {
namespace {

void logDownloadFailure(int status, bool tooLarge) {
    AppLogger::event(QStringLiteral("receipt_logo.download_failed"),
                     {{"status", QString::number(status)}, {"too_large", tooLarge ? "true" : "false"}});
}

} // namespace

QCoro::Task<std::optional<QByteArray>> downloadLogo(QUrl url, LogoDownloadLimits limits) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(limits.connect.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(request));

    bool tooLarge = false;
    QByteArray body;
    QNetworkReply* raw = reply.get();
    // Read as it arrives so that an oversized body is dropped at the limit, not after it.
    QObject::connect(raw, &QIODevice::readyRead, raw, [raw, &body, &tooLarge, limits] {
        body.append(raw->readAll());
        if (body.size() > limits.maxBytes) {
            tooLarge = true;
            body.clear();
            raw->abort();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, &QNetworkReply::abort);
    deadline.start(limits.total);

    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    deadline.stop();
    if (!tooLarge) body.append(raw->readAll());
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge || raw->error() != QNetworkReply::NoError || status < 200 || status > 299 ||
        body.isEmpty() || body.size() > limits.maxBytes) {
        logDownloadFailure(status, tooLarge);
        co_return std::nullopt;
    }
    co_return body;
}

ReceiptLogoLoader::ReceiptLogoLoader(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                                     LogoDownloadLimits limits, Fetch fetch,
                                     std::chrono::seconds failureMemory)
    : _store(std::move(store)), _clock(std::move(clock)), _limits(limits), _fetch(std::move(fetch)),
      _failureMemory(failureMemory) {}

QString ReceiptLogoLoader::cacheKey(const QString& url) {
    return boxSafeTextKey(collection, url.trimmed());
}

bool ReceiptLogoLoader::recentlyFailed(const QString& url) const {
    const auto it = _failedAt.find(url);
    return it != _failedAt.end() && _clock->now() < it->second.addSeconds(_failureMemory.count());
}

QCoro::Task<std::optional<QByteArray>> ReceiptLogoLoader::logoBytes(QString url) {
    url = url.trimmed();
    if (url.isEmpty()) co_return std::nullopt;
    try {
        auto loading = load(url);
        co_return co_await std::move(loading);
    } catch (const std::exception& error) {
        // A broken cache or store never stops the receipt: it prints without its logo.
        AppLogger::event(QStringLiteral("receipt_logo.failed"), {{"error", QString::fromUtf8(error.what())}});
        _failedAt[url] = _clock->now();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> ReceiptLogoLoader::load(QString url) {
    const QString key = cacheKey(url);
    if (const std::optional<Json> cached = co_await _store->get(collection, key)) {
        const QString base64 = JsonRead::textOr(*cached, {"base64"});
        if (!base64.isEmpty() && JsonRead::textOr(*cached, {"url"}) == url) {
            const auto decoded =
                QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded && !decoded.decoded.isEmpty()) co_return decoded.decoded;
        }
        if (!base64.isEmpty()) co_await _store->remove(collection, key);
    }

    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().toLower() != QLatin1String("https")) co_return std::nullopt;
    if (recentlyFailed(url)) co_return std::nullopt;
    auto fetching = _fetch(parsed, _limits);
    const std::optional<QByteArray> bytes = co_await std::move(fetching);
    if (!bytes) {
        _failedAt[url] = _clock->now();
        co_return std::nullopt;
    }
    _failedAt.erase(url);

    Json entry = Json::object();
    entry["url"] = url;
    entry["base64"] = QString::fromLatin1(bytes->toBase64());
    entry["cached_at"] = _clock->now().toIsoString();
    co_await _store->put(collection, key, entry);
    co_return bytes;
}

} // namespace tpos
