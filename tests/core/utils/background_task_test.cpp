#include "core/errors/app_exception.h"
#include "core/utils/background_task.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tpos;

// Work that fails on a worker fails its awaiter with the very error it threw: the type, the code
// and the message survive the thread pool, so a screen can still say what went wrong.
TEST(BackgroundTask, AFailureOnAWorkerReachesTheAwaiterUnchanged) {
    try {
        await(runInBackground([]() -> int {
            throw AppException(QStringLiteral("the catalogue holds no list"), AppExceptionType::validation,
                               std::nullopt, QStringLiteral("context_products_invalid"));
        }));
        FAIL() << "the work's failure was lost";
    } catch (const AppException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("the catalogue holds no list"));
        EXPECT_EQ(error.code(), std::optional<QString>(QStringLiteral("context_products_invalid")));
        EXPECT_EQ(error.type(), AppExceptionType::validation);
    }

    try {
        await(runInBackground([] { throw std::invalid_argument("\"products\" holds object, not a list"); }));
        FAIL() << "the work's failure was lost";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "\"products\" holds object, not a list");
    }
}
