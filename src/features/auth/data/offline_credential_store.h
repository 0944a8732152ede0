#pragma once

#include "core/storage/app_storage.h"
#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <memory>

namespace tpos {

// The store account's offline credential records, kept in the secure store under
// "offline_employee_credentials" as one JSON object: phone key -> record. A record holds a salted
// bcrypt hash of "phone::password" (never the password) and the token of the online sign-in that
// wrote it.
class OfflineCredentialStore {
public:
    explicit OfflineCredentialStore(std::shared_ptr<AppStorage> storage) : _storage(std::move(storage)) {}

    static constexpr const char* entryKey = "offline_employee_credentials";
    // A record may be used offline for this long after the online sign-in that wrote it.
    static constexpr std::int64_t freshnessMicros = 24LL * 60 * 60 * 1000 * 1000;

    // Lower-case hex SHA-256 of the phone's UTF-8 bytes.
    static QString phoneKey(const QString& normalizedPhone);
    // The text whose hash a record keeps.
    static QString credentialText(const QString& normalizedPhone, const QString& password);
    // The retired hash form (lower-case hex SHA-256 of the credential text).
    static QString retiredHash(const QString& credential);
    // Written by an online sign-in between zero and 24 hours ago (both ends included).
    static bool isFresh(const Json& record, UtcTime now);

    // The map; retired entries are moved to the current one. Unreadable content gives an empty map
    // and is left as it is.
    QCoro::Task<Json> read();
    QCoro::Task<> write(Json credentials);

private:
    std::shared_ptr<AppStorage> _storage;
};

} // namespace tpos
