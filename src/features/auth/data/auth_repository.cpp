#include "features/auth/data/auth_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/localization/translation_table.h"
#include "core/offline/migration/local_schema_migrator.h"
#include "core/offline/offline_queue_entry.h"
#include "core/utils/json_read.h"
#include "core/utils/uuid.h"
#include "features/push/data/push_notification_service.h"
#include "features/staff/data/pin_hash.h"
#include "features/sync/data/unsynced_local_work.h"

#include <QRegularExpression>

namespace tpos {

const Provider<AuthRepository> authRepositoryProvider{"authRepository", [](ProviderContainer& container) {
                                                          AuthRepository::Collaborators c;
                                                          c.client = container.read(apiClientProvider);
                                                          c.storage = container.read(appStorageProvider);
                                                          c.store = container.read(offlineStoreProvider);
                                                          c.registerContext =
                                                              container.read(authRegisterContextProvider);
                                                          c.pushMessaging =
                                                              container.read(pushMessagingClientProvider);
                                                          return std::make_shared<AuthRepository>(c);
                                                      }};

namespace {

const QString tokenEntry = QString::fromLatin1(AuthRepository::tokenKey);
const QString phoneEntry = QStringLiteral("active_employee_phone");
const QString retiredPhoneEntry = QStringLiteral("active_employee_phone_v1");
const QString lastUserIdPreference = QStringLiteral("last_pos_account_user_id");
const QString lastPhonePreference = QStringLiteral("last_pos_account_phone");

using Field = std::pair<const char*, QString>;

// Events are written from plain functions: braced lists of literals inside coroutine bodies do not
// compile with our GCC.
void logEvent(const char* name) {
    AppLogger::event(QString::fromLatin1(name));
}
void logEvent(const char* name, const Field& a) {
    AppLogger::event(QString::fromLatin1(name), {a});
}
void logEvent(const char* name, const Field& a, const Field& b) {
    AppLogger::event(QString::fromLatin1(name), {a, b});
}
void logEvent(const char* name, const Field& a, const Field& b, const Field& c) {
    AppLogger::event(QString::fromLatin1(name), {a, b, c});
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The server could not be asked: the stored credentials may stand in for it.
QString textOf(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return QString();
    return JsonRead::asRawText(object[key]).value_or(QString());
}

Json newCredentialRecord(const QString& phone, const QString& token, const QString& hash, UtcTime now) {
    Json record = Json::object();
    record["phone"] = phone;
    record["token"] = token;
    record["password_hash"] = hash;
    record["hash_algorithm"] = "bcrypt";
    record["offline_ready"] = false;
    record["saved_at"] = now.toIsoString();
    return record;
}

AppException unsyncedRefusal(int count) {
    Json details = Json::object();
    details["unsynced_operations"] = count;
    return AppException(TableText{screenKey("authUnsyncedOperations"), {{"{count}", QString::number(count)}}},
                        AppExceptionType::conflict, std::nullopt, QStringLiteral("unsynced_operations"),
                        details);
}

} // namespace

AuthRepository::AuthRepository(Collaborators collaborators)
    : _c(std::move(collaborators)), _credentials(_c.storage),
      _passwordGuesses(_c.store, _c.clock,
                       QString::fromLatin1(EmployeePinAttemptRepository::accountPasswordMetadataKey)) {}

QString AuthRepository::normalizePhone(const QString& phone) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    static const QRegularExpression form(QStringLiteral("^\\+965[0-9]{8}$"));
    QString normalized = phone;
    normalized.remove(whiteSpace);
    if (!normalized.startsWith(QLatin1String("+965"))) normalized.prepend(QLatin1String("+965"));
    if (!form.match(normalized).hasMatch()) {
        throw PhoneFormatException(TableText{screenKey("authPhoneFormat")});
    }
    return normalized;
}

QCoro::Task<AuthLoginMode> AuthRepository::login(QString password, QString phone) {
    const QString normalized = normalizePhone(phone);
    std::exception_ptr failure;
    try {
        auto online = loginOnline(password, normalized);
        co_return co_await std::move(online);
    } catch (const AppException& error) {
        if (!error.isUnreachable()) throw;
        failure = std::current_exception();
    }
    logEvent("auth.login.offline_attempt");
    auto local = restoreLocalLogin(password, normalized);
    const bool restored = co_await std::move(local);
    if (restored) co_return AuthLoginMode::offline;
    std::rethrow_exception(failure);
}

QCoro::Task<AuthLoginMode> AuthRepository::loginOnline(QString password, QString phone) {
    const QString deviceId = co_await deviceUuid();
    auto request = client().login(deviceId, password, phone);
    const ApiEnvelope reply = co_await std::move(request);
    const QString token = textOf(reply.data, "token");
    if (token.isEmpty()) {
        throw AppException(TableText{screenKey("authNoToken")}, AppExceptionType::invalidResponse);
    }
    QString userId;
    if (reply.data.is_object() && reply.data.contains("user") && reply.data["user"].is_object())
        userId = textOf(reply.data["user"], "id").trimmed();

    co_await clearLocalDataForAccount(phone, userId);
    co_await _c.storage->setSecureString(tokenEntry, token);
    logEvent("auth.login.token_persisted",
             Field("token_id", ApiClient::tokenId(QStringLiteral("Bearer ") + token)));
    co_await _c.storage->setSecureString(phoneEntry, phone);
    co_await _c.storage->deleteSecureString(retiredPhoneEntry);
    co_await _c.store->setMetadata(phoneEntry, Json(phone));
    co_await saveCredential(phone, password, token);
    // The server has accepted the password: the wrong guesses counted before it no longer stand,
    // as after an accepted password check.
    co_await _passwordGuesses.clearEmployee(EmployeePinAttemptRepository::accountPasswordKey);
    if (!userId.isEmpty()) co_await _c.storage->setString(lastUserIdPreference, userId);
    co_await _c.storage->setString(lastPhonePreference, phone);
    client().setAuthToken(token);
    co_await startPushRegistration();
    co_return AuthLoginMode::online;
}

QCoro::Task<QString> AuthRepository::deviceUuid() {
    const QString key = QStringLiteral("device_uuid");
    const std::optional<QString> stored = co_await _c.storage->getString(key);
    if (stored && !stored->isEmpty()) co_return *stored;
    const QString made = uuidV4();
    co_await _c.storage->setString(key, made);
    co_return made;
}

// The previous account's data goes only when another account signs in, and never while the terminal
// still holds work the server has not accepted: it would be lost for good. "Another account" must be
// proven from what the terminal holds for sure; a missing preference (set aside as unreadable, or
// from a version that did not write it) proves nothing, and the same account must still be able to
// sign in and push the sales that wait for it.
QCoro::Task<> AuthRepository::clearLocalDataForAccount(QString phone, QString userId) {
    const std::optional<QString> lastUserId = co_await _c.storage->getString(lastUserIdPreference);
    enum class Account { same, other, unknown };
    Account account = Account::unknown;
    if (!userId.isEmpty() && lastUserId && !lastUserId->isEmpty()) {
        account = userId == *lastUserId ? Account::same : Account::other;
    } else {
        // Every phone the terminal knows as its last account: the preference, the phone recorded in
        // the offline store beside the unsynced entries, and the offline sign-in records.
        QStringList known;
        const std::optional<QString> lastPhone = co_await _c.storage->getString(lastPhonePreference);
        if (lastPhone) known << *lastPhone;
        const Json stored = co_await _c.store->getMetadata(phoneEntry);
        if (stored.is_string()) known << toQString(stored.get<std::string>());
        const Json credentials = co_await _credentials.read();
        if (credentials.is_object()) {
            for (const auto& [key, record] : credentials.items())
                known << textOf(record, "phone");
        }
        known.removeAll(QString());
        if (!known.isEmpty()) account = known.contains(phone) ? Account::same : Account::other;
    }
    if (account != Account::same) {
        auto counting = UnsyncedLocalWork::count(_c.store);
        const int unsynced = (co_await std::move(counting)).total();
        if (unsynced > 0 && account == Account::other) {
            logEvent("auth.login.refused_unsynced", Field("count", QString::number(unsynced)));
            throw unsyncedRefusal(unsynced);
        }
        if (unsynced > 0) {
            // Not known to be another account: the unsynced work stays, and so does the data.
            logEvent("auth.login.previous_account_unknown", Field("unsynced", QString::number(unsynced)));
        } else {
            co_await _c.store->clearAll();
            co_await markClearedStoreCurrent(*_c.store);
            client().clearPosContext();
        }
    }
    // Every phone's offline record goes: only this sign-in's record may open the terminal offline.
    co_await _credentials.write(Json::object());
}

QCoro::Task<> AuthRepository::saveCredential(QString phone, QString password, QString token) {
    auto hashing = PinHash::bcryptAsync(OfflineCredentialStore::credentialText(phone, password));
    const QString hash = co_await std::move(hashing);
    Json map = co_await _credentials.read();
    map[toStdString(OfflineCredentialStore::phoneKey(phone))] =
        newCredentialRecord(phone, token, hash, _c.clock->now());
    co_await _credentials.write(map);
}

QCoro::Task<> AuthRepository::markOfflineLoginReady(QString phone) {
    const QString normalized = normalizePhone(phone);
    Json map = co_await _credentials.read();
    const std::string key = toStdString(OfflineCredentialStore::phoneKey(normalized));
    if (!map.contains(key)) co_return;
    map[key]["offline_ready"] = true;
    map[key]["offline_ready_at"] = _c.clock->now().toIsoString();
    co_await _credentials.write(map);
}

QCoro::Task<bool> AuthRepository::restoreLocalLogin(QString password, QString phone) {
    Json map = co_await _credentials.read();
    const std::string key = toStdString(OfflineCredentialStore::phoneKey(phone));
    if (!map.contains(key)) co_return false;
    Json record = map[key];
    if (textOf(record, "phone") != phone) co_return false;
    if (record.contains("offline_ready") && record["offline_ready"].is_boolean() &&
        !record["offline_ready"].get<bool>()) {
        co_return false; // the terminal was never prepared after that sign-in
    }
    if (!OfflineCredentialStore::isFresh(record, _c.clock->now())) {
        map.erase(key);
        co_await _credentials.write(map);
        logEvent("auth.login.offline_record_expired");
        co_return false;
    }
    const QString credential = OfflineCredentialStore::credentialText(phone, password);
    auto comparing = compareCountedGuess(record, credential, true);
    const GuessMatch match = co_await std::move(comparing);
    if (match == GuessMatch::wrong) co_return false;
    if (match == GuessMatch::retiredForm) {
        // The retired unsalted form is replaced the first time it proves the password.
        auto hashing = PinHash::bcryptAsync(credential);
        const QString hash = co_await std::move(hashing);
        record.erase("hash");
        record.erase("hash_version");
        record["password_hash"] = hash;
        record["hash_algorithm"] = "bcrypt";
        record["offline_ready"] = true;
        record["migrated_at"] = _c.clock->now().toIsoString();
        map[key] = record;
        co_await _credentials.write(map);
        logEvent("auth.login.offline_record_migrated");
    }
    const QString token = textOf(record, "token");
    if (token.isEmpty()) co_return false;
    co_await persistSession(token, phone);
    client().setAuthToken(token);
    co_await _c.registerContext->restoreEmployeeBootstrap(phone);
    try {
        const std::optional<Json> storeId = co_await _c.registerContext->loadLocalStoreId();
        if (storeId) client().setStoreId(*storeId);
    } catch (const std::exception& error) {
        logEvent("auth.login.offline_context_failed", Field("error", errorDisplayText(error)));
    }
    co_return true;
}

QCoro::Task<bool> AuthRepository::verifyStoredCredential(Json record, QString credential) {
    const QString hash = textOf(record, "password_hash");
    if (!hash.startsWith(QLatin1String("$2"))) co_return false;
    auto verifying = PinHash::verifyAsync(credential, hash);
    co_return co_await std::move(verifying);
}

QCoro::Task<> AuthRepository::persistSession(QString token, QString phone) {
    co_await _c.storage->setSecureString(tokenEntry, token);
    co_await _c.storage->setSecureString(phoneEntry, phone);
    co_await _c.storage->deleteSecureString(retiredPhoneEntry);
}

QCoro::Task<bool> AuthRepository::restoreSession() {
    const std::optional<QString> stored = co_await _c.storage->getSecureString(tokenEntry);
    const std::optional<QString> memory = client().authToken();
    const bool hasStored = stored && !stored->isEmpty();
    const bool freshOnlineSession = hasStored && memory && *stored == *memory;
    logEvent("auth.session.restore", Field("secure", flag(hasStored)),
             Field("memory", flag(memory.has_value())));
    if (!hasStored) co_return false;
    client().setAuthToken(*stored);

    std::optional<Json> storeId;
    bool contextReady = false;
    try {
        storeId = co_await _c.registerContext->loadLocalStoreId();
        contextReady = storeId.has_value();
        if (!contextReady)
            logEvent("auth.session.restore", Field("local_bootstrap", QStringLiteral("missing")));
    } catch (const std::exception& error) {
        logEvent("auth.session.restore", Field("local_bootstrap", QStringLiteral("invalid")),
                 Field("error", errorDisplayText(error)));
    }
    if (!contextReady) {
        if (freshOnlineSession) {
            const bool valid = co_await validateFreshOnlineSession();
            if (valid) {
                logEvent("auth.session.restore", Field("fresh_online_session", QStringLiteral("ready")));
                co_return true;
            }
        }
        co_await discardOrphanedSession();
        co_return false;
    }
    logEvent("auth.session.restore", Field("local_bootstrap", QStringLiteral("ready")));
    const bool authenticated = co_await ensureAuthenticatedApiSession();
    if (!authenticated) co_return false;
    try {
        co_await restoreActivePhone();
    } catch (const std::exception& error) {
        logEvent("auth.session.restore", Field("phone", QStringLiteral("failed")),
                 Field("error", errorDisplayText(error)));
    }
    client().setStoreId(*storeId);
    co_await startPushRegistration();
    co_return true;
}

QCoro::Task<bool> AuthRepository::validateFreshOnlineSession() {
    try {
        auto check = client().validatePosContext();
        co_await std::move(check);
        co_return true;
    } catch (const AppException& error) {
        // An account signed in a moment ago on a terminal that has no register yet: the server knows
        // the token and only asks for the set-up, which needs this very session.
        if (error.statusCode() == 422) {
            logEvent("auth.session.restore", Field("fresh_online_session", QStringLiteral("needs_setup")));
            co_return true;
        }
        logEvent("auth.session.restore", Field("fresh_online_session", QStringLiteral("failed")),
                 Field("type", appExceptionTypeName(error.type())),
                 Field("status",
                       error.statusCode() ? QString::number(*error.statusCode()) : QStringLiteral("null")));
    } catch (const std::exception& error) {
        logEvent("auth.session.restore", Field("fresh_online_session", QStringLiteral("failed")),
                 Field("error", errorDisplayText(error)));
    }
    co_return false;
}

QCoro::Task<> AuthRepository::restoreActivePhone() {
    std::optional<QString> phone = co_await _c.storage->getSecureString(phoneEntry);
    if (!phone || phone->isEmpty()) {
        phone = co_await _c.storage->getSecureString(retiredPhoneEntry);
        if (phone && !phone->isEmpty()) {
            co_await _c.storage->setSecureString(phoneEntry, *phone);
            co_await _c.storage->deleteSecureString(retiredPhoneEntry);
        }
    }
    if (phone && !phone->isEmpty()) co_await _c.store->setMetadata(phoneEntry, Json(*phone));
}

QCoro::Task<bool> AuthRepository::ensureAuthenticatedApiSession() {
    const std::optional<QString> stored = co_await _c.storage->getSecureString(tokenEntry);
    const std::optional<QString> memory = client().authToken();
    const bool hasStored = stored && !stored->trimmed().isEmpty();
    logEvent("auth.session.ensure", Field("secure", flag(hasStored)),
             Field("memory", flag(memory.has_value())));
    QString token;
    if (hasStored) {
        token = stored->trimmed();
    } else {
        if (!memory || memory->trimmed().isEmpty()) {
            logEvent("auth.session.ensure", Field("missing", QStringLiteral("true")));
            co_return false;
        }
        token = memory->trimmed();
        co_await _c.storage->setSecureString(tokenEntry, token);
        logEvent("auth.session.recovered_from_memory");
    }
    client().setAuthToken(token);
    try {
        auto check = client().validatePosContext();
        co_await std::move(check);
        co_return true;
    } catch (const AppException& error) {
        if (error.isUnreachable()) co_return true; // cannot be checked now: keep it
        if (error.type() != AppExceptionType::unauthorized && error.statusCode() != 401) throw;
    }
    co_await discardOrphanedSession();
    co_return false;
}

QCoro::Task<> AuthRepository::discardOrphanedSession() {
    logEvent("auth.session.discard_orphaned");
    client().clearAuthToken();
    client().clearPosContext();
    if (_c.registerContext) _c.registerContext->withdrawServerLoadOffer();
    co_await clearStoredSession(true);
}

QCoro::Task<> AuthRepository::logout() {
    logEvent("auth.session.logout");
    client().clearAuthToken();
    client().clearPosContext();
    if (_c.registerContext) _c.registerContext->withdrawServerLoadOffer();
    co_await clearStoredSession(false);
}

QCoro::Task<std::optional<QString>> AuthRepository::signedInPhone() {
    std::optional<QString> phone = co_await _c.storage->getSecureString(phoneEntry);
    if (!phone || phone->trimmed().isEmpty()) {
        const Json stored = co_await _c.store->getMetadata(phoneEntry);
        if (stored.is_string()) phone = QString::fromStdString(stored.get<std::string>());
    }
    if (!phone || phone->trimmed().isEmpty()) co_return std::nullopt;
    co_return phone->trimmed();
}

QCoro::Task<> AuthRepository::verifyAccountPassword(QString password) {
    using Reason = AccountPasswordException::Reason;
    const TableText wrongText{screenKey("authAccountPasswordWrong")};
    if (password.isEmpty()) throw AccountPasswordException(Reason::wrong, wrongText);
    const std::optional<QString> phone = co_await signedInPhone();
    if (!phone)
        throw AccountPasswordException(Reason::uncheckable, TableText{screenKey("authNoAccountToCheck")});
    try {
        // The sign-in endpoint is the server's check of the account password. Its reply (a fresh
        // token) is not kept: the current session stays as it is.
        const QString deviceId = co_await deviceUuid();
        co_await client().login(deviceId, password, *phone);
        logEvent("auth.password_check.server_accepted");
        co_await _passwordGuesses.clearEmployee(EmployeePinAttemptRepository::accountPasswordKey);
        co_return;
    } catch (const AppException& error) {
        if (!error.isUnreachable()) {
            // Only the answer that the credentials are wrong makes the password wrong; any other
            // refusal (a disabled account, too many tries, a certificate) goes on as it is, so the
            // person hears what happened.
            if (AccountPasswordException::isWrongCredentials(error)) {
                logEvent("auth.password_check.server_refused");
                throw AccountPasswordException(Reason::wrong, wrongText);
            }
            logEvent("auth.password_check.server_failed");
            throw;
        }
    }
    const Json map = co_await _credentials.read();
    const std::string key = toStdString(OfflineCredentialStore::phoneKey(*phone));
    const Json record = map.contains(key) ? map[key] : Json();
    if (!record.is_object() || textOf(record, "phone") != *phone ||
        !textOf(record, "password_hash").startsWith(QLatin1String("$2"))) {
        logEvent("auth.password_check.uncheckable");
        throw AccountPasswordException(Reason::uncheckable,
                                       TableText{screenKey("authPasswordUncheckableOffline")});
    }
    auto comparing =
        compareCountedGuess(record, OfflineCredentialStore::credentialText(*phone, password), false);
    const bool verified = co_await std::move(comparing) == GuessMatch::stored;
    logEvent(verified ? "auth.password_check.local_accepted" : "auth.password_check.local_refused");
    if (!verified) throw AccountPasswordException(Reason::wrong, wrongText);
}

namespace {
AccountPasswordException accountPasswordLocked(std::optional<std::chrono::seconds> remaining) {
    if (!remaining)
        return AccountPasswordException(AccountPasswordException::Reason::locked,
                                        TableText{screenKey("authAccountPasswordLockedForAWhile")});
    return AccountPasswordException(AccountPasswordException::Reason::locked,
                                    TableText{screenKey("authAccountPasswordLockedFor"),
                                              {{"{seconds}", QString::number(remaining->count())}}});
}
} // namespace

QCoro::Task<AuthRepository::GuessMatch> AuthRepository::compareCountedGuess(Json record, QString credential,
                                                                            bool retiredFormToo) {
    const QString key = EmployeePinAttemptRepository::accountPasswordKey;
    auto turn = _passwordGuesses.beginAttempt(key);
    const std::optional<EmployeePinAttemptRepository::Refusal> refused = co_await std::move(turn);
    if (refused) {
        logEvent("auth.password_check.locked",
                 Field("seconds", refused->remaining ? QString::number(refused->remaining->count())
                                                     : QStringLiteral("unknown")));
        throw accountPasswordLocked(refused->remaining);
    }
    GuessMatch match = GuessMatch::wrong;
    std::exception_ptr broken;
    try {
        auto verifying = verifyStoredCredential(record, credential);
        if (co_await std::move(verifying)) {
            match = GuessMatch::stored;
        } else if (retiredFormToo) {
            const QString retired = textOf(record, "hash");
            if (!retired.isEmpty() && retired == OfflineCredentialStore::retiredHash(credential))
                match = GuessMatch::retiredForm;
        }
    } catch (...) {
        broken = std::current_exception();
    }
    if (broken) {
        // Nothing judged the guess: its place is given back.
        co_await _passwordGuesses.attemptAbandoned(key);
        std::rethrow_exception(broken);
    }
    if (match != GuessMatch::wrong) {
        co_await _passwordGuesses.attemptPassed(key);
        co_return match;
    }
    // The pause this guess starts is said at once rather than at the next guess.
    const std::optional<EmployeePinAttemptRepository::Refusal> pause =
        co_await _passwordGuesses.attemptFailed(key);
    if (pause) throw accountPasswordLocked(pause->remaining);
    co_return match;
}

// The offline credentials and the local data stay: the same account may sign in offline again.
QCoro::Task<> AuthRepository::clearStoredSession(bool ignoreFailures) {
    std::exception_ptr failure;
    const auto keep = [&](std::exception_ptr error) {
        if (!failure) failure = error;
    };
    try {
        co_await _c.storage->deleteSecureString(tokenEntry);
    } catch (...) {
        keep(std::current_exception());
    }
    try {
        co_await _c.storage->deleteSecureString(phoneEntry);
        co_await _c.storage->deleteSecureString(retiredPhoneEntry);
    } catch (...) {
        keep(std::current_exception());
    }
    try {
        co_await _c.store->setMetadata(phoneEntry, Json());
    } catch (...) {
        keep(std::current_exception());
    }
    if (failure && !ignoreFailures) std::rethrow_exception(failure);
}

QCoro::Task<int> AuthRepository::unsyncedOperationCount() {
    const QString collection = QStringLiteral("sync_queue");
    const std::vector<Json> records = co_await _c.store->getAll(collection);
    int count = 0;
    for (const Json& record : records) {
        try {
            if (OfflineQueueEntry::fromJson(record).status != SyncStatus::synced) ++count;
        } catch (const std::exception&) {
            ++count; // an unreadable entry is not known to be on the server
        }
    }
    co_return count;
}

QCoro::Task<> AuthRepository::startPushRegistration() {
    try {
        PushNotificationService push(_c.client, _c.storage, _c.pushMessaging, _c.clock);
        auto initialization = push.initialize();
        co_await std::move(initialization);
    } catch (const std::exception& error) {
        logEvent("auth.push.failed", Field("error", errorDisplayText(error)));
    }
}

} // namespace tpos
