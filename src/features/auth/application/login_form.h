#pragma once

#include <QString>
#include <optional>

namespace tpos {

// The sign-in form's input rules: what the phone field keeps of what is typed or pasted, the local
// digits sent for sign-in, and the checks made before anything is sent.
class LoginForm {
public:
    static constexpr int phoneDigits = 8;

    // The phone field's rule, applied to every edit and to the text sent for sign-in: ASCII digits
    // only; a "965" in front of more than eight digits is dropped, then anything past eight.
    // Pasting "+965 1234 5678" leaves "12345678".
    static QString localPhoneDigits(const QString& fieldText);
    // The first failed check's message in the page's language, or none when the form may be sent.
    // A password counts when it has any character at all, blanks included.
    static std::optional<QString> validate(const QString& phoneFieldText, const QString& password,
                                           bool arabic);
};

} // namespace tpos
