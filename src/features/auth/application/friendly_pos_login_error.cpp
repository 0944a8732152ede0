#include "features/auth/application/friendly_pos_login_error.h"

#include "core/errors/app_exception.h"
#include "features/auth/data/auth_repository.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"

#include <QHash>
#include <QStringList>

namespace tpos {

namespace {

// A row of the table's sign-in failures block.
using Texts = const char*;

const Texts invalidCredentials = screenKey("loginErrorInvalidCredentials");
const Texts notAllowed = screenKey("loginErrorNotAllowed");

const QHash<QString, Texts>& codeTexts() {
    static const QHash<QString, Texts> table{
        {QStringLiteral("invalid_credentials"), invalidCredentials},
        {QStringLiteral("account_password_invalid"), invalidCredentials},
        {QStringLiteral("too_many_requests"), screenKey("loginErrorTooManyRequests")},
        {QStringLiteral("account_inactive"), screenKey("loginErrorAccountInactive")},
        {QStringLiteral("pos_store_not_linked"), screenKey("loginErrorPosStoreNotLinked")},
        {QStringLiteral("pos_store_type_unsupported"), screenKey("loginErrorPosStoreTypeUnsupported")},
        {QStringLiteral("pos_not_enabled"), screenKey("loginErrorPosNotEnabled")},
        {QStringLiteral("pos_store_pending"), screenKey("loginErrorPosStorePending")},
        {QStringLiteral("pos_store_rejected"), screenKey("loginErrorPosStoreRejected")},
        {QStringLiteral("pos_store_suspended"), screenKey("loginErrorPosStoreSuspended")},
        {QStringLiteral("pos_store_inactive"), screenKey("loginErrorPosStoreInactive")},
        {QStringLiteral("pos_access_denied"), notAllowed},
        {QStringLiteral("forbidden"), notAllowed},
        {QStringLiteral("permission_denied"), notAllowed},
        {QStringLiteral("store_not_found"), screenKey("loginErrorStoreNotFound")},
        {QStringLiteral("store_unavailable"), screenKey("loginErrorStoreUnavailable")},
        {QStringLiteral("pos_initial_sync_failed"), screenKey("loginErrorPosInitialSyncFailed")},
        {QStringLiteral("pos_employee_cache_incomplete"), screenKey("loginErrorPosEmployeeCacheIncomplete")},
    };
    return table;
}

QString pick(Texts key, bool arabic) {
    return TranslationTable::screenText(
        key, QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english));
}

// Codes whose server message is written for the shop's staff.
bool isUserFacingCode(const QString& code) {
    static const QStringList codes{QStringLiteral("account_inactive"), QStringLiteral("store_not_found"),
                                   QStringLiteral("store_unavailable"), QStringLiteral("forbidden"),
                                   QStringLiteral("permission_denied")};
    return code.startsWith(QLatin1String("pos_")) || codes.contains(code);
}

QString fallbackText(const QString& textForm, bool arabic) {
    const QString lower = textForm.toLower();
    for (const char* word : {"socketexception", "connection", "network", "timeout"}) {
        if (lower.contains(QLatin1String(word))) {
            return pick(screenKey("loginErrorNoStableConnection"), arabic);
        }
    }
    return pick(screenKey("loginErrorGeneric"), arabic);
}

QString textForType(const AppException& error, bool arabic) {
    switch (error.type()) {
    case AppExceptionType::offline: return pick(screenKey("loginErrorOffline"), arabic);
    case AppExceptionType::timeout: return pick(screenKey("loginErrorTimeout"), arabic);
    case AppExceptionType::unauthorized: return pick(invalidCredentials, arabic);
    case AppExceptionType::forbidden: return pick(notAllowed, arabic);
    case AppExceptionType::validation: return pick(screenKey("loginErrorValidation"), arabic);
    case AppExceptionType::conflict: return pick(screenKey("loginErrorConflict"), arabic);
    case AppExceptionType::server: return pick(screenKey("loginErrorServer"), arabic);
    case AppExceptionType::invalidResponse: return pick(screenKey("loginErrorInvalidResponse"), arabic);
    case AppExceptionType::unknown: break;
    }
    if (isSafeServerMessage(error.message())) return error.message().trimmed();
    return fallbackText(error.toString(), arabic);
}

} // namespace

bool isSafeServerMessage(const QString& message) {
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 240) return false;
    const QString lower = trimmed.toLower();
    for (const char* marker :
         {"<html", "stack trace", "exception at", "sqlstate", "/var/www", "api request failed"}) {
        if (lower.contains(QLatin1String(marker))) return false;
    }
    return true;
}

QString friendlyPosLoginError(std::exception_ptr error, bool arabic) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const PhoneFormatException&) {
        return pick(screenKey("loginErrorPhoneFormat"), arabic);
    } catch (const AccountPasswordException& refusal) {
        // Wrong guesses checked on this terminal pause the next ones: the refusal says how long.
        if (refusal.reason() == AccountPasswordException::Reason::locked && refusal.text())
            return refusal.text()->in(QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english));
        return pick(invalidCredentials, arabic);
    } catch (const AppException& app) {
        const QString code = app.code().value_or(QString()).trimmed().toLower();
        if (const auto it = codeTexts().constFind(code); it != codeTexts().constEnd())
            return pick(*it, arabic);
        if (isUserFacingCode(code) && isSafeServerMessage(app.message())) return app.message().trimmed();
        return textForType(app, arabic);
    } catch (const std::exception& other) {
        return fallbackText(QString::fromUtf8(other.what()), arabic);
    } catch (...) {
    }
    return fallbackText(QString(), arabic);
}

} // namespace tpos
