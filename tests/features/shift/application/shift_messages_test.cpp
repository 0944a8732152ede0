#include "features/shift/application/shift_messages.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace tpos;

// Every code the shift controller answers with reads as its own sentence in both languages (a code
// whose row were missing would throw, one left out of the list would read as the general failure).
TEST(ShiftMessages, EveryCodeReadsInBothLanguages) {
    const char* codes[] = {"shift_already_open",
                           "shift_register_required",
                           "shift_opening_employee_required",
                           "shift_open_permission_required",
                           "shift_close_permission_required",
                           "shift_open_response_incomplete",
                           "shift_opened_offline",
                           "shift_not_open",
                           "shift_closing_employee_required",
                           "shift_closed_offline",
                           "shift_already_closed",
                           "shift_operation_in_progress",
                           "shift_opened_successfully",
                           "shift_closed_successfully"};
    const QRegularExpression arabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    for (const bool arabic : {true, false}) {
        const QString failure = localizedShiftMessage(QStringLiteral("no_such_code"), arabic);
        EXPECT_EQ(failure.contains(arabicLetter), arabic);
        for (const char* code : codes) {
            const QString text = localizedShiftMessage(QString::fromLatin1(code), arabic);
            EXPECT_NE(text, failure) << code;
            EXPECT_EQ(text.contains(arabicLetter), arabic) << code;
        }
    }
    EXPECT_EQ(localizedShiftMessage(QStringLiteral("shift_not_open"), false),
              QStringLiteral("There is no open shift to close."));
    EXPECT_EQ(localizedShiftMessage(QStringLiteral("shift_already_open"), true),
              QStringLiteral("هناك وردية مفتوحة بالفعل على هذا الصندوق."));
}
