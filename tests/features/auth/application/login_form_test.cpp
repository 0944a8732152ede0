#include "features/auth/application/login_form.h"

#include <gtest/gtest.h>

#include <QString>

using namespace tpos;

TEST(LoginForm, PhoneFieldKeepsAtMostEightLocalDigits) {
    struct Case {
        const char* typed;
        const char* kept;
        const char* why;
    };
    const Case cases[] = {
        {"+965 1234 5678", "12345678", "pasted international form"},
        {"96512345678", "12345678", "country code without '+'"},
        {"9651234", "9651234", "a short number starting with 965 stays as typed"},
        {"965123456789", "12345678", "country code dropped, then the ninth digit"},
        {"123456789", "12345678", "nine digits without the code: the first eight"},
        {"50-00 12a34", "50001234", "separators and letters go"},
        {"٥٠٠٠١٢٣٤", "", "only ASCII digits are kept"},
        {"", "", "empty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoginForm::localPhoneDigits(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept))
            << c.why;
    }
}

TEST(LoginForm, ValidatesPhoneBeforePasswordInThePagesLanguage) {
    struct Case {
        const char* phone;
        const char* password;
        bool arabic;
        const char* message; // nullptr: valid
        const char* why;
    };
    const Case cases[] = {
        {"", "secret", true, "أدخل رقم الهاتف الكويتي بعد نداء الكويت +965.", "no digits"},
        {"", "", false, "Enter the Kuwait phone number after +965.", "the phone is checked first"},
        {"9651234", "secret", false, "Phone number must be exactly 8 digits after +965.", "seven digits"},
        {"9651234", "secret", true, "رقم الهاتف يجب أن يكون 8 أرقام بالضبط بعد +965.",
         "seven digits, Arabic"},
        {"50001234", "", false, "Enter the store account password.", "empty password"},
        {"50001234", "", true, "أدخل كلمة سر حساب المتجر.", "empty password, Arabic"},
        {"50001234", " ", true, nullptr, "a blank is a character"},
        {"+965 5000 1234", "secret", false, nullptr, "a pasted number counts by its local digits"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> message =
            LoginForm::validate(QString::fromUtf8(c.phone), QString::fromUtf8(c.password), c.arabic);
        if (c.message) {
            EXPECT_EQ(message.value_or(QString()), QString::fromUtf8(c.message)) << c.why;
        } else {
            EXPECT_FALSE(message.has_value()) << c.why << ": " << message.value_or(QString()).toStdString();
        }
    }
}
