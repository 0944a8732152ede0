#include "core/errors/app_exception.h"
#include "features/auth/application/friendly_pos_login_error.h"
#include "features/auth/data/auth_repository.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tpos;

namespace {
std::exception_ptr app(AppExceptionType type, const char* code, const QString& message = QStringLiteral("x"),
                       std::optional<int> status = std::nullopt) {
    return std::make_exception_ptr(AppException(
        message, type, status, code ? std::optional<QString>(QString::fromUtf8(code)) : std::nullopt));
}
} // namespace

TEST(FriendlyPosLoginError, PicksTheFirstMatchingRule) {
    using T = AppExceptionType;
    const QString html = QStringLiteral("<html><body>Whoops</body></html>");
    struct Case {
        std::exception_ptr error;
        bool arabic;
        const char* shown;
        const char* why;
    };
    const Case cases[] = {
        {std::make_exception_ptr(PhoneFormatException(QStringLiteral("bad"))), false,
         "Enter a valid Kuwait phone number: 8 digits after +965.",
         "a mistyped phone, not the validation text"},
        {app(T::validation, "invalid_credentials"), true, "رقم الهاتف أو كلمة سر حساب المتجر غير صحيحة.",
         "known code wins over the type"},
        {std::make_exception_ptr(AccountPasswordException(
             AccountPasswordException::Reason::locked,
             TableText{"authAccountPasswordLockedFor", {{"{seconds}", QStringLiteral("60")}}})),
         false, "The account password is locked after repeated wrong attempts. Try again in 60 seconds.",
         "an offline sign-in paused after wrong guesses says for how long"},
        {app(T::server, "  POS_NOT_ENABLED "), false,
         "POS is not enabled for this store. Enable it in store management or contact administration.",
         "codes are trimmed and lower-cased"},
        {app(T::forbidden, "pos_custom_reason", QStringLiteral("  المتجر مغلق اليوم  ")), true,
         "المتجر مغلق اليوم", "a user-facing code with a plain message shows the message, trimmed"},
        {app(T::forbidden, "pos_custom_reason", html), false, "This account is not allowed to use POS.",
         "an HTML page as message falls back to the type's text"},
        {app(T::validation, "custom_code", QStringLiteral("Plain words")), false,
         "The entered data could not be validated. Check the phone number and password.",
         "a code that is not user-facing never shows its message"},
        {app(T::unauthorized, nullptr, QStringLiteral("Unauthenticated."), 401), false,
         "The phone number or store account password is incorrect.", "a 401 without a code"},
        {app(T::offline, nullptr), true, "لا يوجد اتصال بالإنترنت. اتصل بالشبكة ثم أعد المحاولة.", "offline"},
        {app(T::timeout, nullptr), false,
         "The server took too long to respond. Check the network and try again.", "time-out"},
        {app(T::conflict, "unsynced_operations"), false,
         "There is a conflict in the store or POS device settings. Refresh and try again.", "conflict"},
        {app(T::unknown, nullptr, QStringLiteral("Store closed for inventory")), false,
         "Store closed for inventory", "unknown type with a safe message"},
        {app(T::unknown, nullptr, QStringLiteral("SQLSTATE[42S02] connection lost")), false,
         "No stable internet connection. Try again.", "unsafe message mentioning the connection"},
        {app(T::unknown, nullptr, QString(241, QLatin1Char('a'))), true,
         "تعذر تسجيل الدخول أو تجهيز بيانات نقطة البيع. حاول مرة أخرى.", "too long to show"},
        {std::make_exception_ptr(std::runtime_error("SocketException: refused")), false,
         "No stable internet connection. Try again.", "a foreign error about the network"},
        {std::make_exception_ptr(std::runtime_error("vector::at")), false,
         "Could not sign in or prepare POS data. Try again.", "any other foreign error"},
        {std::make_exception_ptr(42), false, "Could not sign in or prepare POS data. Try again.",
         "not even an exception"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(friendlyPosLoginError(c.error, c.arabic), QString::fromUtf8(c.shown)) << c.why;
    }
}

TEST(FriendlyPosLoginError, ServerMessageSafetyRule) {
    struct Case {
        QString message;
        bool safe;
    };
    const Case cases[] = {
        {QStringLiteral("Store suspended"), true},
        {QStringLiteral("   "), false},
        {QString(240, QLatin1Char('a')), true},
        {QString(241, QLatin1Char('a')), false},
        {QStringLiteral("  ") + QString(240, QLatin1Char('a')) + QStringLiteral("  "), true},
        {QStringLiteral("Error <HTML> page"), false},
        {QStringLiteral("Stack trace: #0"), false},
        {QStringLiteral("Exception at line 3"), false},
        {QStringLiteral("in /var/www/app.php"), false},
        {QStringLiteral("API request failed"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSafeServerMessage(c.message), c.safe) << c.message.toStdString();
}
