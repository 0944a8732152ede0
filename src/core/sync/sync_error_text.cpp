#include "core/sync/sync_error_text.h"

#include "core/errors/secret_text.h"

namespace tpos::SyncErrorText {

QString safe(const QString& text) {
    QString redacted = SecretText::redact(text);
    if (redacted.size() <= limit) return redacted;
    qsizetype length = limit;
    if (redacted.at(length - 1).isHighSurrogate()) --length;
    return redacted.left(length);
}

std::optional<QString> safe(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return safe(*text);
}

} // namespace tpos::SyncErrorText
