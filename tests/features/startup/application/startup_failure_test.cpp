#include "core/errors/app_exception.h"
#include "features/startup/application/startup_failure.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tpos;

namespace {
template <typename E> std::exception_ptr failure(E error) {
    return std::make_exception_ptr(std::move(error));
}
} // namespace

TEST(StartupFailure, TellsAnUnusableSessionFromOtherFailures) {
    struct Case {
        std::exception_ptr failure;
        bool unusable;
        const char* why;
    };
    const Case cases[] = {
        {failure(MissingLocalBootstrapException()), true, "nothing usable stored: sign in again"},
        {failure(AppException(QStringLiteral("Unauthorized device"), AppExceptionType::forbidden, 403)), true,
         "the phrase in any letter case"},
        {failure(AppException(QStringLiteral("HTTP 401"))), true, "the status in the text"},
        {failure(AppException(QStringLiteral("يجب تسجيل الدخول أولاً"))), true, "the Arabic phrase"},
        {failure(std::runtime_error("Authentication is required.")), true, "any error type, by its text"},
        {failure(AppException(QStringLiteral("Register disabled"), AppExceptionType::forbidden, 403)), false,
         "a refusal that says nothing of the sign-in"},
        {failure(StartupContextException(QStringLiteral("يجب ربط هذا الجهاز قبل البيع."),
                                         QStringLiteral("This device must be linked before selling."))),
         false, "an incomplete context is shown, not signed out"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartupFailure::isAuthenticationError(c.failure), c.unusable) << c.why;
}

TEST(StartupFailure, TextIsTheContextCheckInTheScreensLanguageOrTheMessageWithoutItsPrefix) {
    const std::exception_ptr context = failure(
        StartupContextException(QStringLiteral("يجب اختيار صندوق/كاشير قبل البيع."),
                                QStringLiteral("A register/cashier must be selected before selling.")));
    EXPECT_EQ(StartupFailure::localizedText(context, true),
              QStringLiteral("يجب اختيار صندوق/كاشير قبل البيع."));
    EXPECT_EQ(StartupFailure::localizedText(context, false),
              QStringLiteral("A register/cashier must be selected before selling."));

    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"Exception: store closed", "store closed"},
        {"AppException: store closed", "store closed"},
        {"AppException: Exception: store closed", "store closed"},
        {"store closed", "store closed"},
        {"Local POS store data is missing", "Local POS store data is missing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartupFailure::localizedText(failure(AppException(QString::fromUtf8(c.text))), true),
                  QString::fromUtf8(c.shown))
            << c.text;
        EXPECT_EQ(StartupFailure::localizedText(failure(std::runtime_error(c.text)), false),
                  QString::fromUtf8(c.shown))
            << c.text;
    }
}
