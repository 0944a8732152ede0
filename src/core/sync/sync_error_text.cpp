#include "core/sync/sync_error_text.h"

#include <QRegularExpression>

namespace tpos::SyncErrorText {

QString redactBearerTokens(const QString& text) {
    // Case-insensitive: servers and proxies echo "bearer" and "BEARER" too.
    static const QRegularExpression token(QStringLiteral("(Bearer)(\\s+)\\S+"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString redacted = text;
    redacted.replace(token, QStringLiteral("\\1\\2[REDACTED]"));
    return redacted;
}

QString safe(const QString& text) {
    QString redacted = redactBearerTokens(text);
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
