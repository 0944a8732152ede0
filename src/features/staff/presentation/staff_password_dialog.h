#pragma once

#include <QString>
#include <optional>
#include <qcorotask.h>

class QWidget;

namespace tpos {

// A destructive confirmation that also takes the management account's password: the message, a
// hidden password field and cancel / `confirmLabel`. The confirm button stays disabled while the
// field is blank. Completes with the typed password on confirm, with nothing on cancel or a
// dismissal. The password lives only in the dialog's field and the returned value.
QCoro::Task<std::optional<QString>> askStaffPassword(QWidget* context, QString title, QString message,
                                                     QString confirmLabel);

} // namespace tpos
