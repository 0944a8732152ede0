#pragma once

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
#include "core/offline/offline_store.h"
#include "core/storage/app_storage.h"
#include "core/utils/clock.h"
#include "features/auth/data/auth_register_context.h"
#include "features/auth/data/offline_credential_store.h"
#include "features/push/data/push_messaging_client.h"
#include "features/staff/data/employee_pin_attempt_repository.h"

#include <memory>

namespace tpos {

// A phone that is not "+965" and eight digits. A validation error of its own kind, so the sign-in
// screen can tell a mistyped phone from a server's refusal of the credentials.
class PhoneFormatException : public AppException {
public:
    explicit PhoneFormatException(QString message)
        : AppException(std::move(message), AppExceptionType::validation) {}
    explicit PhoneFormatException(TableText text)
        : AppException(std::move(text), AppExceptionType::validation) {}
};

// The store account's password did not prove itself: wrong, or not checkable without the server
// (no record of an earlier online sign-in on this terminal to compare it with). Any other failure of
// the check (the server refusing the account, a transport failure) is not this exception.
class AccountPasswordException : public AppException {
public:
    enum class Reason {
        wrong,
        uncheckable,
        locked, // too many wrong guesses checked on this terminal: the text says for how long
    };
    AccountPasswordException(Reason reason, TableText text)
        : AppException(std::move(text), AppExceptionType::validation), _reason(reason) {}
    Reason reason() const { return _reason; }
    // The server's answer that the credentials are wrong: a 401, or the codes of a wrong password
    // at the sign-in and at the staff changes.
    static bool isWrongCredentials(const AppException& error) {
        const QString code = error.code().value_or(QString()).trimmed().toLower();
        return error.type() == AppExceptionType::unauthorized || error.statusCode() == 401 ||
               code == QLatin1String("invalid_credentials") ||
               code == QLatin1String("account_password_invalid");
    }

private:
    Reason _reason;
};

enum class AuthLoginMode {
    online,  // the server accepted the credentials
    offline, // the server was unreachable and the stored credentials matched
};

// Signs the store account in and out, keeps its bearer token in the secure store, restores the
// session at start-up, and lets the account sign in without the server for 24 hours after its last
// online sign-in. Passwords and tokens never reach the log.
class AuthRepository {
public:
    struct Collaborators {
        std::shared_ptr<ApiClient> client;
        std::shared_ptr<AppStorage> storage;
        std::shared_ptr<OfflineStore> store;
        std::shared_ptr<AuthRegisterContext> registerContext;
        std::shared_ptr<PushMessagingClient> pushMessaging;
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    };
    explicit AuthRepository(Collaborators collaborators);

    // "+965" and eight digits, white space removed; anything else raises a PhoneFormatException.
    static QString normalizePhone(const QString& phone);

    QCoro::Task<AuthLoginMode> login(QString password, QString phone);
    // True when a usable session exists.
    QCoro::Task<bool> restoreSession();
    // True when the stored token is accepted, or cannot be checked because the server is unreachable.
    QCoro::Task<bool> ensureAuthenticatedApiSession();
    QCoro::Task<> markOfflineLoginReady(QString phone);
    QCoro::Task<> logout();
    // Confirms the signed-in account's password before a protected action (signing out from the
    // staff page): the server decides when it answers; without an answer, the salted hash of the
    // last online sign-in on this terminal. Raises AccountPasswordException when it does not hold.
    // The password is only sent; it is never kept, queued or logged. Where the terminal compares
    // the hash itself (here and at an offline sign-in), wrong guesses pause further ones as wrong
    // PINs do (EmployeePinAttemptRepository, under the account's own key); a password the server
    // accepts, here or at an online sign-in, clears them.
    QCoro::Task<> verifyAccountPassword(QString password);
    // Queue entries the server has not accepted yet.
    QCoro::Task<int> unsyncedOperationCount();

    static constexpr const char* tokenKey = "auth_token";

private:
    QCoro::Task<AuthLoginMode> loginOnline(QString password, QString phone);
    QCoro::Task<QString> deviceUuid();
    QCoro::Task<> clearLocalDataForAccount(QString phone, QString userId);
    QCoro::Task<> saveCredential(QString phone, QString password, QString token);
    QCoro::Task<bool> restoreLocalLogin(QString password, QString phone);
    QCoro::Task<std::optional<QString>> signedInPhone();
    QCoro::Task<bool> verifyStoredCredential(Json record, QString credential);
    // Compares a guess of the account password with the stored record, as `verifyStoredCredential`
    // does (or by the retired form too, for the offline sign-in), in the guess's place among the
    // guesses counted on this terminal. The place is taken before the comparison, so guesses typed
    // together are counted one after another: refused (locked) while a pause runs or while guesses
    // already being compared fill the count up to one; a wrong guess that starts a pause is refused
    // the same way.
    enum class GuessMatch { wrong, stored, retiredForm };
    QCoro::Task<GuessMatch> compareCountedGuess(Json record, QString credential, bool retiredFormToo);
    QCoro::Task<> persistSession(QString token, QString phone);
    QCoro::Task<bool> validateFreshOnlineSession();
    QCoro::Task<> restoreActivePhone();
    QCoro::Task<> discardOrphanedSession();
    QCoro::Task<> clearStoredSession(bool ignoreFailures);
    QCoro::Task<> startPushRegistration();

    ApiClient& client() { return *_c.client; }

    Collaborators _c;
    OfflineCredentialStore _credentials;
    EmployeePinAttemptRepository _passwordGuesses;
};

extern const Provider<AuthRepository> authRepositoryProvider;

} // namespace tpos
