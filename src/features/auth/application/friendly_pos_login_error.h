#pragma once

#include <QString>
#include <exception>

namespace tpos {

// The short text the sign-in screen shows for a failure, in Arabic or English: a mistyped phone, a
// known refusal code, a server's own message when it is plain and short, the failure's type, or a
// general text. Raw exception text never shows unless it passed the safety rule.
QString friendlyPosLoginError(std::exception_ptr error, bool arabic);

// A server message fit to show: 1 to 240 characters after trimming and nothing that looks like an
// HTML page, a stack trace, SQL or a server path.
bool isSafeServerMessage(const QString& message);

} // namespace tpos
