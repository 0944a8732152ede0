#include "core/offline/offline_image_cache.h"

#include "core/api/api_client.h"
#include "core/errors/app_logger.h"
#include "core/offline/box_safe_key.h"
#include "core/utils/background_task.h"
#include "core/utils/json_read.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>
#include <qcoronetworkreply.h>

#include <cmath>

namespace tpos {

namespace {
const QString kCollection = QStringLiteral("image_cache");

QUrl defaultBaseUrl() {
    return QUrl(ApiClient::defaultBaseUrl());
}
} // namespace

const Provider<OfflineImageCache> offlineImageCacheProvider{"offlineImageCache", [](ProviderContainer& c) {
                                                                OfflineImageCacheOptions options;
                                                                options.baseUrl = defaultBaseUrl();
                                                                return std::make_shared<OfflineImageCache>(
                                                                    c.read(offlineStoreProvider), options);
                                                            }};

const Provider<OfflineImageBytes> offlineImageBytesProvider{"offlineImageBytes", [](ProviderContainer& c) {
                                                                return std::make_shared<OfflineImageBytes>(
                                                                    c.read(offlineImageCacheProvider));
                                                            }};

OfflineImageCache::OfflineImageCache(std::shared_ptr<OfflineStore> store, OfflineImageCacheOptions options)
    : _store(std::move(store)), _options(std::move(options)),
      _network(std::make_unique<QNetworkAccessManager>()) {
    if (_options.baseUrl.isEmpty()) _options.baseUrl = defaultBaseUrl();
}

OfflineImageCache::~OfflineImageCache() = default;

std::optional<QString> OfflineImageCache::normalizeUrl(const QString& input) const {
    const QString text = input.trimmed();
    const QString lower = text.toLower();
    if (text.isEmpty() || lower == QLatin1String("null") || lower == QLatin1String("undefined"))
        return std::nullopt;
    const QUrl absolute(text, QUrl::StrictMode);
    if (absolute.isValid() && !absolute.scheme().isEmpty() && !absolute.host().isEmpty()) {
        if (!_options.policy.allowsUrl(absolute)) return std::nullopt;
        return absolute.toString(QUrl::FullyEncoded);
    }
    QString baseText = _options.baseUrl.toString();
    if (!baseText.endsWith(QLatin1Char('/'))) baseText += QLatin1Char('/');
    const QUrl base(baseText);
    if (!_options.policy.allowsUrl(base)) return std::nullopt;
    const QUrl resolved = base.resolved(QUrl(text, QUrl::TolerantMode));
    if (!resolved.isValid() || !_options.policy.allowsUrl(resolved)) return std::nullopt;
    return resolved.toString(QUrl::FullyEncoded);
}

QString OfflineImageCache::cacheKey(const QString& normalizedUrl) {
    return boxSafeTextKey(kCollection, normalizedUrl);
}

std::optional<QByteArray> OfflineImageCache::optimizePosImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true); // stand the pixels upright by their EXIF orientation
    const QSize declared = reader.size();
    // A small file can declare a gigantic canvas: refuse before allocating it.
    if (!declared.isValid() || qint64(declared.width()) * declared.height() > kMaxDecodedPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;

    const double scale =
        std::min({1.0, double(kMaxWidth) / image.width(), double(kMaxHeight) / image.height()});
    if (std::isfinite(scale) && scale < 1.0) {
        const int width = std::clamp(int(std::lround(image.width() * scale)), 1, kMaxWidth);
        const int height = std::clamp(int(std::lround(image.height() * scale)), 1, kMaxHeight);
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    const bool ok =
        image.hasAlphaChannel() ? image.save(&out, "PNG") : image.save(&out, "JPEG", kJpegQuality);
    if (!ok || encoded.isEmpty()) return std::nullopt;
    return encoded;
}

QCoro::Task<std::optional<QByteArray>> OfflineImageCache::readCachedBytes(QString url) {
    const QString key = cacheKey(url);
    const auto record = co_await _store->get(kCollection, key); // a store error reaches the caller
    if (!record) co_return std::nullopt;
    const QString base64 = JsonRead::textOr(*record, {"bytes_base64"});
    if (base64.isEmpty()) co_return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() > kMaxImageBytes) co_return std::nullopt;
    if (decoded.decoded.size() <= kServedAsStoredBytes) co_return decoded.decoded;
    try {
        const QByteArray stored = decoded.decoded;
        const auto optimized =
            co_await QtConcurrent::run(&backgroundPool(), &OfflineImageCache::optimizePosImage, stored);
        if (!optimized) co_return std::nullopt;
        if (optimized->size() < stored.size()) {
            Json rewritten = *record;
            rewritten["bytes_base64"] = QString::fromLatin1(optimized->toBase64());
            rewritten["optimized_for_pos"] = true;
            co_await _store->put(kCollection, key, rewritten);
        }
        co_return optimized;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> OfflineImageCache::downloadBytes(QUrl url) {
    // Refuse a public-looking name that resolves to the local network.
    const QList<QHostAddress> addresses = co_await _options.resolver(url.host());
    if (addresses.isEmpty()) co_return std::nullopt;
    for (const QHostAddress& address : addresses) {
        if (!_options.policy.allowsAddress(address)) {
            AppLogger::event(QStringLiteral("image_cache.refused_address"), {{"host", url.host()}});
            co_return std::nullopt;
        }
    }

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/*");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(_options.receiveTimeout.count()));
    ++_requestsStarted;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        _network->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    QByteArray body;
    bool tooLarge = false;
    QNetworkReply* raw = reply.get();
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, &tooLarge] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxImageBytes) {
            tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &body, &tooLarge] {
        if (tooLarge) return;
        body += raw->read(kMaxImageBytes + 1 - body.size());
        if (body.size() > kMaxImageBytes) {
            tooLarge = true;
            raw->abort();
        }
    });
    co_await qCoro(raw).waitForFinished();
    QObject::disconnect(raw, nullptr, raw, nullptr);
    if (tooLarge) throw std::runtime_error("Image exceeds the offline cache limit.");
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (raw->error() != QNetworkReply::NoError || status < 200 || status > 299) co_return std::nullopt;
    if (!tooLarge) body += raw->readAll();
    if (body.size() > kMaxImageBytes) throw std::runtime_error("Image exceeds the offline cache limit.");
    if (body.isEmpty()) co_return std::nullopt;
    co_return body;
}

QCoro::Task<std::optional<QByteArray>> OfflineImageCache::bytesFor(QString url) {
    const auto normalized = normalizeUrl(url);
    if (!normalized) co_return std::nullopt;
    if (auto stored = co_await readCachedBytes(*normalized)) co_return stored;

    bool failed = false;
    try {
        const auto downloaded = co_await downloadBytes(QUrl(*normalized, QUrl::StrictMode));
        if (!downloaded) co_return std::nullopt;
        const QByteArray bytes = *downloaded;
        const auto optimized =
            co_await QtConcurrent::run(&backgroundPool(), &OfflineImageCache::optimizePosImage, bytes);
        // Bytes that are no picture are never cached.
        if (!optimized) co_return std::nullopt;
        Json record = Json::object();
        record["url"] = *normalized;
        record["bytes_base64"] = QString::fromLatin1(optimized->toBase64());
        record["cached_at"] = _options.clock->now().toIsoString();
        co_await _store->put(kCollection, cacheKey(*normalized), record);
        co_return optimized;
    } catch (const std::exception& error) {
        AppLogger::event(QStringLiteral("image_cache.failed"), {{"error", QString::fromUtf8(error.what())}});
        failed = true;
    }
    if (failed) co_return co_await readCachedBytes(*normalized);
    co_return std::nullopt;
}

QCoro::Task<> OfflineImageCache::prefetch(QStringList urls) {
    QStringList distinct;
    for (const QString& url : urls) {
        if (distinct.size() >= kPrefetchLimit) break;
        const auto normalized = normalizeUrl(url);
        if (normalized && !distinct.contains(*normalized)) distinct.append(*normalized);
    }
    if (distinct.isEmpty()) co_return;
    auto next = std::make_shared<int>(0);
    auto worker = [this, next, distinct]() -> QCoro::Task<> {
        while (*next < distinct.size()) {
            const QString url = distinct.at((*next)++);
            try {
                co_await bytesFor(url);
            } catch (const std::exception&) {
                // One picture's store error does not stop the others.
            }
        }
    };
    std::vector<QCoro::Task<>> workers;
    const int count = std::min<int>(kPrefetchWorkers, static_cast<int>(distinct.size()));
    for (int i = 0; i < count; ++i)
        workers.push_back(worker());
    for (auto& task : workers)
        co_await task;
}

QCoro::Task<std::optional<QByteArray>> OfflineImageBytes::bytesFor(QString url) {
    if (const auto it = _answers.constFind(url); it != _answers.constEnd()) co_return *it;
    std::optional<QByteArray> answer;
    try {
        answer = co_await _cache->bytesFor(url);
    } catch (const std::exception&) {
        answer = std::nullopt;
    }
    _answers.insert(url, answer);
    co_return answer;
}

} // namespace tpos
