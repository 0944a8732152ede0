#include "features/auth/data/offline_credential_store.h"

#include "core/errors/app_logger.h"
#include "core/utils/bounded_json.h"

#include <QCryptographicHash>

namespace tpos {

namespace {

const QString currentKey = QString::fromLatin1(OfflineCredentialStore::entryKey);
const QString retiredKeys[] = {QStringLiteral("offline_employee_credentials_v2"),
                               QStringLiteral("offline_employee_credentials_v1")};

QString sha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// None when the text is not a JSON object.
std::optional<Json> parseMap(const QString& text) {
    Json parsed = BoundedJson::parse(text, BoundedJson::storedDepth);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    Json map = Json::object();
    for (const auto& [key, value] : parsed.items())
        map[key] = value.is_object() ? value : Json::object();
    return map;
}

} // namespace

QString OfflineCredentialStore::phoneKey(const QString& normalizedPhone) {
    return sha256Hex(normalizedPhone);
}

QString OfflineCredentialStore::credentialText(const QString& normalizedPhone, const QString& password) {
    return normalizedPhone + QStringLiteral("::") + password;
}

QString OfflineCredentialStore::retiredHash(const QString& credential) {
    return sha256Hex(credential);
}

bool OfflineCredentialStore::isFresh(const Json& record, UtcTime now) {
    const auto saved = record.contains("saved_at") && record["saved_at"].is_string()
                           ? UtcTime::parse(record["saved_at"].get<QString>())
                           : std::nullopt;
    if (!saved) return false;
    const std::int64_t age = now.micros() - saved->micros();
    return age >= 0 && age <= freshnessMicros;
}

QCoro::Task<Json> OfflineCredentialStore::read() {
    std::optional<QString> text = co_await _storage->getSecureString(currentKey);
    bool fromRetired = false;
    if (!text || text->isEmpty()) {
        for (const QString& retired : retiredKeys) {
            text = co_await _storage->getSecureString(retired);
            if (text && !text->isEmpty()) {
                fromRetired = true;
                break;
            }
        }
    }
    if (!text || text->isEmpty()) co_return Json::object();
    const std::optional<Json> parsed = parseMap(*text);
    if (!parsed) co_return Json::object();
    Json map = *parsed;
    if (fromRetired) {
        co_await write(map);
        for (const QString& retired : retiredKeys)
            co_await _storage->deleteSecureString(retired);
        AppLogger::event(QStringLiteral("auth.credentials.migrated_entry"));
    }
    co_return map;
}

QCoro::Task<> OfflineCredentialStore::write(Json credentials) {
    const QString text = toQString(credentials.dump());
    co_await _storage->setSecureString(currentKey, text);
}

} // namespace tpos
