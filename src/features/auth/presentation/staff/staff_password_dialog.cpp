#include "features/auth/presentation/staff/staff_password_dialog.h"

#include "core/errors/app_exception.h"
#include "core/localization/app_localizations.h"
#include "core/utils/detached_task.h"
#include "features/auth/presentation/staff/employee_management_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_text_field.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/widget_language.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

namespace {

// One attempt with the typed password while the dialog waits: busy buttons, then either the end of
// the dialog or the reason and an empty field.
QCoro::Task<> runStaffPasswordAttempt(AppDialog* dialog, QLineEdit* input, QPushButton* confirm,
                                      QPushButton* cancel, StaffPasswordAttempt attempt) {
    const PageGuard guard(dialog);
    const QString password = input->text();
    const QString language = WidgetLanguage::of(dialog);
    dialog->setDismissible(false);
    cancel->setEnabled(false);
    input->setEnabled(false);
    AppDialog::setActionBusy(confirm, true);
    std::optional<QString> refusal;
    try {
        auto trying = attempt(password);
        refusal = co_await std::move(trying);
    } catch (const std::exception& error) {
        refusal = errorDisplayText(error, language);
    }
    if (!guard) co_return;
    if (!refusal) {
        dialog->finish(QVariant(true));
        co_return;
    }
    AppDialog::setActionBusy(confirm, false);
    dialog->setDismissible(true);
    cancel->setEnabled(true);
    input->setEnabled(true);
    input->clear(); // the confirm button goes off with the text
    dialog->setRefusal(*refusal, input);
}

} // namespace

QCoro::Task<bool> askStaffPassword(QWidget* context, QString title, QString message, QString confirmLabel,
                                   StaffPasswordAttempt attempt) {
    const EmployeeManagementTexts texts = EmployeeManagementTexts(context);
    auto* dialog = new AppDialog(title, context);
    dialog->setObjectName(QStringLiteral("StaffPasswordDialog"));
    QLabel* text = dialog->addText(message);
    text->setObjectName(QStringLiteral("StaffPasswordMessage"));
    QLabel* hint = dialog->addText(texts.confirmWithPassword());
    hint->setProperty("role", "secondary");
    auto* field = new AppTextField(texts.accountPassword(), {}, dialog);
    field->field()->setObjectName(QStringLiteral("StaffPasswordField"));
    field->field()->setEchoMode(QLineEdit::Password);
    field->field()->setMinimumHeight(48);
    dialog->contentLayout()->addWidget(field);

    QPushButton* cancel = dialog->addAction(WidgetLanguage::texts(dialog).cancel(), QStringLiteral("text"));
    cancel->setObjectName(QStringLiteral("StaffPasswordCancel"));
    QPushButton* confirm = dialog->addAction(confirmLabel, QStringLiteral("destructive"));
    confirm->setObjectName(QStringLiteral("StaffPasswordConfirm"));
    confirm->setIcon(AppIcons::glyph(AppGlyph::warning, Qt::white));
    confirm->setEnabled(false);
    QLineEdit* input = field->field();
    QObject::connect(input, &QLineEdit::textChanged, confirm, [confirm, dialog](const QString& typed) {
        confirm->setEnabled(!typed.trimmed().isEmpty());
        if (!typed.isEmpty()) dialog->setRefusal(QString()); // a new try: the old reason goes
    });
    const auto answer = [dialog, input, confirm, cancel, attempt] {
        if (!confirm->isEnabled()) return;
        runDetached(QStringLiteral("staff.password_attempt"), [dialog, input, confirm, cancel, attempt] {
            return runStaffPasswordAttempt(dialog, input, confirm, cancel, attempt);
        });
    };
    QObject::connect(input, &QLineEdit::returnPressed, dialog, answer);
    QObject::connect(confirm, &QPushButton::clicked, dialog, answer);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(std::nullopt); });
    // The panel takes the focus as it opens; the field takes it right after, so typing goes there.
    QTimer::singleShot(0, input, [input] { input->setFocus(Qt::OtherFocusReason); });

    const std::optional<QVariant> result = co_await presentOverlay(dialog);
    co_return result && result->typeId() == QMetaType::Bool && result->toBool();
}

} // namespace tpos
