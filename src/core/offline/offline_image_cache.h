#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/remote_url_policy.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tpos {

struct OfflineImageCacheOptions {
    QUrl baseUrl; // relative image addresses resolve against the back-office server
    std::chrono::milliseconds receiveTimeout{20000};
    RemoteUrlPolicy policy;
    HostResolver resolver = systemHostResolver();
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
};

// Product pictures for offline use: downloaded once from safe public addresses, shrunk to tile size
// on a background worker, kept in the offline store ("image_cache") and served from there ever after.
class OfflineImageCache {
public:
    static constexpr qint64 kMaxImageBytes = 8388608;
    static constexpr qint64 kServedAsStoredBytes = 460800;
    static constexpr int kMaxWidth = 480;
    static constexpr int kMaxHeight = 360;
    static constexpr int kJpegQuality = 78;
    static constexpr int kPrefetchLimit = 300;
    static constexpr int kPrefetchWorkers = 6;
    // Pictures whose pixels would need more memory than this are not decoded.
    static constexpr qint64 kMaxDecodedPixels = 40'000'000;

    explicit OfflineImageCache(std::shared_ptr<OfflineStore> store, OfflineImageCacheOptions options = {});
    ~OfflineImageCache();

    // The picture's bytes, or none when there is no usable picture.
    QCoro::Task<std::optional<QByteArray>> bytesFor(QString url);
    // Fetches and stores the first 300 distinct usable addresses, six at a time.
    QCoro::Task<> prefetch(QStringList urls);

    std::optional<QString> normalizeUrl(const QString& url) const;
    // Base64url of the address; a digest of it when that key would not fit the store's key limit.
    static QString cacheKey(const QString& normalizedUrl);
    // Upright, at most 480 x 360, PNG when it has transparency, else JPEG at quality 78. None when the
    // bytes do not decode as a picture of a sane size.
    static std::optional<QByteArray> optimizePosImage(const QByteArray& bytes);

    int requestsStarted() const { return _requestsStarted; }

private:
    QCoro::Task<std::optional<QByteArray>> readCachedBytes(QString url);
    QCoro::Task<std::optional<QByteArray>> downloadBytes(QUrl url);

    std::shared_ptr<OfflineStore> _store;
    OfflineImageCacheOptions _options;
    std::unique_ptr<QNetworkAccessManager> _network;
    int _requestsStarted = 0;
};

// The answers for product tiles: one per address, kept for the life of the process (a failed one
// too, until a restart).
class OfflineImageBytes {
public:
    explicit OfflineImageBytes(std::shared_ptr<OfflineImageCache> cache) : _cache(std::move(cache)) {}
    QCoro::Task<std::optional<QByteArray>> bytesFor(QString url);

private:
    std::shared_ptr<OfflineImageCache> _cache;
    QHash<QString, std::optional<QByteArray>> _answers;
};

extern const Provider<OfflineImageCache> offlineImageCacheProvider;
extern const Provider<OfflineImageBytes> offlineImageBytesProvider;

} // namespace tpos
