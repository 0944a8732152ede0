#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

class QWidget;

namespace tpos {

// What a password dialog does with the typed password: none when it was done, or the reason it was
// refused (a wrong password, the server's message), which the dialog shows for another try.
using StaffPasswordAttempt = std::function<QCoro::Task<std::optional<QString>>(QString)>;

// A destructive confirmation that also takes the management account's password: the message, a
// hidden password field and cancel / `confirmLabel`. The confirm button stays disabled while the
// field is blank. Confirming runs `attempt` with the password while the dialog is busy: a refusal
// keeps the dialog open with its reason above the buttons and an empty field, so the manager can try
// again; success closes it. Completes with true after a successful attempt, false on cancel or a
// dismissal. The password lives only in the dialog's field and the attempt.
QCoro::Task<bool> askStaffPassword(QWidget* context, QString title, QString message, QString confirmLabel,
                                   StaffPasswordAttempt attempt);

} // namespace tpos
