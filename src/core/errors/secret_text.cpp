#include "core/errors/secret_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace tpos::SecretText {

namespace {

std::mutex& rememberedSecretsLock() {
    static std::mutex lock;
    return lock;
}

// Longest first, so a secret that holds another is blanked whole.
struct LongestSecretFirst {
    bool operator()(const QString& a, const QString& b) const {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    }
};
using SecretSet = std::set<QString, LongestSecretFirst>;

// Each secret with the number of holders that remembered it.
std::map<QString, int>& rememberedSecrets() {
    static std::map<QString, int> secrets;
    return secrets;
}

// The pieces of a secret that are blanked: the whole, and the text after the bar of "<id>|<text>".
QStringList secretPieces(const QString& secret) {
    const QString trimmed = secret.trimmed();
    QStringList pieces;
    if (trimmed.size() >= shortestSecret) pieces << trimmed;
    const qsizetype bar = trimmed.indexOf(QLatin1Char('|'));
    if (bar >= 0 && trimmed.size() - bar - 1 >= shortestSecret) pieces << trimmed.mid(bar + 1);
    return pieces;
}

void rememberOne(SecretSet& secrets, const QString& secret) {
    if (secret.size() >= shortestSecret) secrets.insert(secret);
}

QString redactOne(QString text, const SecretSet& secrets) {
    for (const QString& secret : secrets)
        text.replace(secret, QLatin1String(redacted));
    // Case-insensitive: servers and proxies echo "bearer" and "BEARER" too.
    static const QRegularExpression bearer(QStringLiteral("(Bearer)(\\s+)\\S+"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression password(
        QStringLiteral("(password[\"']?\\s*[:=]\\s*[\"']?)[^\"'\\s&,;)}]+"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(bearer, QStringLiteral("\\1\\2[REDACTED]"));
    text.replace(password, QStringLiteral("\\1[REDACTED]"));
    return text;
}

SecretSet secretsWith(const QStringList& alsoSecret) {
    SecretSet secrets;
    {
        const std::lock_guard<std::mutex> hold(rememberedSecretsLock());
        for (const auto& [secret, holders] : rememberedSecrets())
            secrets.insert(secret);
    }
    for (const QString& secret : alsoSecret)
        rememberOne(secrets, secret);
    return secrets;
}

void redactJsonTexts(Json& value, const SecretSet& secrets) {
    if (value.is_string()) {
        value = redactOne(QString::fromStdString(value.get<std::string>()), secrets).toStdString();
    } else if (value.is_object() || value.is_array()) {
        for (Json& member : value)
            redactJsonTexts(member, secrets);
    }
}

} // namespace

void remember(const QString& secret) {
    const std::lock_guard<std::mutex> hold(rememberedSecretsLock());
    for (const QString& piece : secretPieces(secret))
        ++rememberedSecrets()[piece];
}

void forget(const QString& secret) {
    const std::lock_guard<std::mutex> hold(rememberedSecretsLock());
    for (const QString& piece : secretPieces(secret)) {
        const auto found = rememberedSecrets().find(piece);
        if (found != rememberedSecrets().end() && --found->second <= 0) rememberedSecrets().erase(found);
    }
}

QString redact(const QString& text, const QStringList& alsoSecret) {
    return redactOne(text, secretsWith(alsoSecret));
}

Json redactJson(const Json& value, const QStringList& alsoSecret) {
    Json copy = value;
    redactJsonTexts(copy, secretsWith(alsoSecret));
    return copy;
}

} // namespace tpos::SecretText
