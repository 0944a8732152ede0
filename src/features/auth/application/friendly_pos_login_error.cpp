#include "features/auth/application/friendly_pos_login_error.h"

#include "core/errors/app_exception.h"
#include "features/auth/data/auth_repository.h"

#include <QHash>
#include <QStringList>
#include <utility>

namespace tpos {

namespace {

using Texts = std::pair<const char*, const char*>; // Arabic, English

const Texts invalidCredentials{"رقم الهاتف أو كلمة سر حساب المتجر غير صحيحة.",
                               "The phone number or store account password is incorrect."};
const Texts notAllowed{"هذا الحساب لا يملك صلاحية استخدام نقطة البيع.",
                       "This account is not allowed to use POS."};

const QHash<QString, Texts>& codeTexts() {
    static const QHash<QString, Texts> table{
        {QStringLiteral("invalid_credentials"), invalidCredentials},
        {QStringLiteral("account_password_invalid"), invalidCredentials},
        {QStringLiteral("too_many_requests"),
         {"تم إجراء محاولات دخول كثيرة. انتظر قليلًا ثم أعد المحاولة.",
          "Too many sign-in attempts. Wait a moment and try again."}},
        {QStringLiteral("account_inactive"),
         {"هذا الحساب محظور أو غير نشط. تواصل مع الإدارة.",
          "This account is blocked or inactive. Contact administration."}},
        {QStringLiteral("pos_store_not_linked"),
         {"هذا الحساب غير مرتبط بأي متجر يمكنه استخدام نقطة البيع.",
          "This account is not linked to a store that can use POS."}},
        {QStringLiteral("pos_store_type_unsupported"),
         {"نوع المتجر المختار لا يدعم تسجيل الدخول إلى نقطة البيع.",
          "The selected store type does not support signing in to POS."}},
        {QStringLiteral("pos_not_enabled"),
         {"نقطة البيع غير مفعلة لهذا المتجر. فعّلها من إدارة المتجر أو تواصل مع الإدارة.",
          "POS is not enabled for this store. Enable it in store management or contact administration."}},
        {QStringLiteral("pos_store_pending"),
         {"لا يمكن تشغيل نقطة البيع لأن المتجر ما زال قيد المراجعة أو يحتاج تعديلات.",
          "POS cannot start because the store is under review or needs changes."}},
        {QStringLiteral("pos_store_rejected"),
         {"لا يمكن تشغيل نقطة البيع لأن طلب المتجر مرفوض. راجع سبب الرفض.",
          "POS cannot start because the store application was rejected. Review the rejection reason."}},
        {QStringLiteral("pos_store_suspended"),
         {"تم إيقاف المتجر، لذلك لا يمكن تسجيل الدخول إلى نقطة البيع. تواصل مع الإدارة.",
          "The store is suspended, so POS sign-in is unavailable. Contact administration."}},
        {QStringLiteral("pos_store_inactive"),
         {"المتجر غير نشط حاليًا. فعّل المتجر قبل استخدام نقطة البيع.",
          "The store is inactive. Activate it before using POS."}},
        {QStringLiteral("pos_access_denied"), notAllowed},
        {QStringLiteral("forbidden"), notAllowed},
        {QStringLiteral("permission_denied"), notAllowed},
        {QStringLiteral("store_not_found"),
         {"المتجر غير موجود أو أن هذا الحساب لا يملك صلاحية الوصول إليه.",
          "The store was not found or this account cannot access it."}},
        {QStringLiteral("store_unavailable"),
         {"المتجر غير متاح للتشغيل حاليًا. يجب اعتماده وتفعيله أولًا.",
          "The store is currently unavailable. It must be approved and activated first."}},
        {QStringLiteral("pos_initial_sync_failed"),
         {"فشلت المزامنة الأولية. تحقق من الإنترنت ثم أعد تسجيل الدخول.",
          "Initial synchronization failed. Check the internet connection and sign in again."}},
        {QStringLiteral("pos_employee_cache_incomplete"),
         {"لم تكتمل مزامنة بيانات الموظفين. تحقق من الاتصال ثم أعد تسجيل الدخول.",
          "Employee data synchronization is incomplete. Check the connection and sign in again."}},
    };
    return table;
}

QString pick(const Texts& texts, bool arabic) {
    return QString::fromUtf8(arabic ? texts.first : texts.second);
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
            return arabic ? QStringLiteral("لا يوجد اتصال مستقر بالإنترنت. حاول مرة أخرى.")
                          : QStringLiteral("No stable internet connection. Try again.");
        }
    }
    return arabic ? QStringLiteral("تعذر تسجيل الدخول أو تجهيز بيانات نقطة البيع. حاول مرة أخرى.")
                  : QStringLiteral("Could not sign in or prepare POS data. Try again.");
}

QString textForType(const AppException& error, bool arabic) {
    switch (error.type()) {
    case AppExceptionType::offline:
        return arabic ? QStringLiteral("لا يوجد اتصال بالإنترنت. اتصل بالشبكة ثم أعد المحاولة.")
                      : QStringLiteral("There is no internet connection. Connect and try again.");
    case AppExceptionType::timeout:
        return arabic
                   ? QStringLiteral("استغرق الاتصال بالسيرفر وقتًا طويلًا. تحقق من الشبكة ثم أعد المحاولة.")
                   : QStringLiteral("The server took too long to respond. Check the network and try again.");
    case AppExceptionType::unauthorized: return pick(invalidCredentials, arabic);
    case AppExceptionType::forbidden: return pick(notAllowed, arabic);
    case AppExceptionType::validation:
        return arabic ? QStringLiteral("تعذر التحقق من البيانات المدخلة. راجع رقم الهاتف وكلمة السر.")
                      : QStringLiteral(
                            "The entered data could not be validated. Check the phone number and password.");
    case AppExceptionType::conflict:
        return arabic
                   ? QStringLiteral(
                         "يوجد تعارض في إعدادات المتجر أو جهاز نقطة البيع. حدّث البيانات ثم أعد المحاولة.")
                   : QStringLiteral(
                         "There is a conflict in the store or POS device settings. Refresh and try again.");
    case AppExceptionType::server:
        return arabic ? QStringLiteral("يوجد خلل مؤقت في السيرفر. أعد المحاولة بعد قليل.")
                      : QStringLiteral("The server is temporarily unavailable. Try again shortly.");
    case AppExceptionType::invalidResponse:
        return arabic ? QStringLiteral("استجابة السيرفر غير مكتملة. حدّث التطبيق أو أعد المحاولة.")
                      : QStringLiteral("The server response is incomplete. Update the app or try again.");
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
        return arabic ? QStringLiteral("أدخل رقم هاتف كويتي صحيح مكون من 8 أرقام بعد +965.")
                      : QStringLiteral("Enter a valid Kuwait phone number: 8 digits after +965.");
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
