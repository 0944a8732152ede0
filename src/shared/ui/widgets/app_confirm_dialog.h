#pragma once

#include <qcorotask.h>

#include <QString>
#include <optional>

class QWidget;

namespace tpos {

struct ConfirmDialogOptions {
    QString confirmLabel; // "Confirm" / "تأكيد" when empty
    QString cancelLabel;  // "Cancel" / "إلغاء" when empty
    bool destructive = false;
};

// The one confirmation dialog of the screens. Completes with true when the user confirmed, false
// when they cancelled, and no value when the dialog was dismissed otherwise (Escape, or closed with
// its window). Callers go ahead only on true. Note the order: the message comes before the title.
QCoro::Task<std::optional<bool>> showAppConfirmDialog(QWidget* context, QString message, QString title,
                                                      ConfirmDialogOptions options = {});

} // namespace tpos
