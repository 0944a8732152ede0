#include "core/offline/box_safe_key.h"

#include <QCryptographicHash>

namespace tpos {
namespace {
constexpr int kMaxBoxKeyBytes = 255;
} // namespace

QString boxSafeTextKey(const QString& collection, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const QString key = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
    // The box stores "collection/key" (the separator and a terminator count too).
    if (collection.toUtf8().size() + 2 + key.size() <= kMaxBoxKeyBytes) return key;
    return QStringLiteral("sha256-") +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace tpos
