#pragma once

#include "core/utils/clock.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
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
// "receipt_assets" (entries never expire). A logo that cannot be had is none; the receipt then
// prints without it.
class ReceiptLogoLoader {
public:
    static inline const QString collection = QStringLiteral("receipt_assets");

    ReceiptLogoLoader(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                      LogoDownloadLimits limits = {});

    QCoro::Task<std::optional<QByteArray>> logoBytes(QString url);

    // The cache key of a URL: base64url (padded) of the trimmed URL's UTF-8 bytes.
    static QString cacheKey(const QString& url);

private:
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
    LogoDownloadLimits _limits;
};

} // namespace tpos
