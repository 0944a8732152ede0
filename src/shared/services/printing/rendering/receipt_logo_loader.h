#pragma once

#include "core/utils/clock.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tpos {

class OfflineStore;

// Bounds of one logo download. A logo server that stalls or sends too much must not hold the
// print chain: the whole download, not only the connection, has a deadline.
struct LogoDownloadLimits {
    std::chrono::milliseconds connect{8000}; // also the longest pause between two chunks
    std::chrono::milliseconds total{15000};
    qint64 maxBytes = 5 * 1024 * 1024;
};

// The body of a GET of `url` within the limits; none on any failure, a status outside 200..299,
// an empty body or a body over the size limit. Any scheme the network layer speaks.
QCoro::Task<std::optional<QByteArray>> downloadLogo(QUrl url, LogoDownloadLimits limits);

// The receipt logo of a store: downloaded once over HTTPS, then read from the collection
// "receipt_assets" (entries never expire). A logo that cannot be had is none and never an error;
// the receipt then prints without it. An address whose download failed is not tried again for
// `failureMemory`, so a stalled logo server delays one receipt, not every one.
class ReceiptLogoLoader {
public:
    static inline const QString collection = QStringLiteral("receipt_assets");
    static constexpr std::chrono::minutes defaultFailureMemory{10};
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(QUrl, LogoDownloadLimits)>;

    ReceiptLogoLoader(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                      LogoDownloadLimits limits = {}, Fetch fetch = downloadLogo,
                      std::chrono::seconds failureMemory = defaultFailureMemory);

    QCoro::Task<std::optional<QByteArray>> logoBytes(QString url);

    // The cache key of a URL: base64url (padded) of the trimmed URL's UTF-8 bytes, or its SHA-256
    // digest ("sha256-" + hex) when that would not fit the store's key limit.
    static QString cacheKey(const QString& url);

private:
    QCoro::Task<std::optional<QByteArray>> load(QString url);
    bool recentlyFailed(const QString& url) const;

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
    LogoDownloadLimits _limits;
    Fetch _fetch;
    std::chrono::seconds _failureMemory;
    std::map<QString, UtcTime> _failedAt; // by trimmed address
};

} // namespace tpos
