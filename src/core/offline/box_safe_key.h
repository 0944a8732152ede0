#pragma once

#include <QString>

namespace tpos {

// A store key made from a text of any length (an address, say) that fits the box store's limit of
// 255 bytes per key, collection name included: the text's UTF-8 bytes in base64url (padded) when
// that fits, else "sha256-" and the hex SHA-256 digest of those bytes.
QString boxSafeTextKey(const QString& collection, const QString& text);

} // namespace tpos
