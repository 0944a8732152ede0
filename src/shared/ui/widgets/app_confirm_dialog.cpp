#include "shared/ui/widgets/app_confirm_dialog.h"

#include "core/localization/app_localizations.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/widget_language.h"

#include <QPushButton>

namespace tpos {

namespace {
constexpr int confirmed = 1;
constexpr int cancelled = 2;
} // namespace

QCoro::Task<std::optional<bool>> showAppConfirmDialog(QWidget* context, QString message, QString title,
                                                      ConfirmDialogOptions options) {
    auto* dialog = new AppDialog(title, context);
    dialog->setObjectName(QStringLiteral("AppConfirmDialog"));
    dialog->addText(message);
    const QString cancelText =
        options.cancelLabel.isEmpty() ? WidgetLanguage::texts(dialog).cancel() : options.cancelLabel;
    const QString confirmText =
        options.confirmLabel.isEmpty() ? WidgetLanguage::texts(dialog).confirm() : options.confirmLabel;
    QPushButton* cancel = dialog->addAction(cancelText, QStringLiteral("text"));
    cancel->setObjectName(QStringLiteral("ConfirmDialogCancel"));
    QPushButton* confirm =
        dialog->addAction(confirmText, options.destructive ? QStringLiteral("destructive") : QString());
    confirm->setObjectName(QStringLiteral("ConfirmDialogConfirm"));
    confirm->setIcon(
        AppIcons::glyph(options.destructive ? AppGlyph::warning : AppGlyph::checkCircle, Qt::white));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(cancelled); });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(confirmed); });

    // A tap outside or Escape answers nothing: callers treat it like cancel.
    const std::optional<int> result = co_await presentOverlayAs<int>(dialog);
    if (result == confirmed) co_return true;
    if (result == cancelled) co_return false;
    co_return std::nullopt;
}

} // namespace tpos
