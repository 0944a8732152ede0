#include "features/staff/presentation/staff_password_dialog.h"

#include "core/localization/app_localizations.h"
#include "features/staff/presentation/employee_management_texts.h"
#include "shared/ui/widgets/widget_language.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_text_field.h"
#include "shared/ui/widgets/overlay_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

QCoro::Task<std::optional<QString>> askStaffPassword(QWidget* context, QString title, QString message,
                                                     QString confirmLabel) {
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
    QObject::connect(field->field(), &QLineEdit::textChanged, confirm,
                     [confirm](const QString& typed) { confirm->setEnabled(!typed.trimmed().isEmpty()); });
    // The answer is the typed password itself; cancel and a dismissal answer nothing.
    QLineEdit* input = field->field();
    const auto answer = [dialog, input, confirm] {
        if (confirm->isEnabled()) dialog->finish(QVariant(input->text()));
    };
    QObject::connect(input, &QLineEdit::returnPressed, dialog, answer);
    QObject::connect(confirm, &QPushButton::clicked, dialog, answer);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->finish(std::nullopt); });
    // The panel takes the focus as it opens; the field takes it right after, so typing goes there.
    QTimer::singleShot(0, input, [input] { input->setFocus(Qt::OtherFocusReason); });

    const std::optional<QVariant> result = co_await presentOverlay(dialog);
    if (!result || result->typeId() != QMetaType::QString) co_return std::nullopt;
    co_return result->toString();
}

} // namespace tpos
