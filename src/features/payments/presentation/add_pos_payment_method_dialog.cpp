#include "features/payments/presentation/add_pos_payment_method_dialog.h"

#include "core/localization/app_localizations.h"
#include "features/payments/presentation/payment_texts.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/widget_language.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

QLabel* errorLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    AppTheme::setTextRole(label, AppTheme::TextRole::caption);
    AppTheme::setTone(label, AppTheme::Tone::onErrorContainer);
    label->hide();
    return label;
}

} // namespace

AddPosPaymentMethodDialog::AddPosPaymentMethodDialog(QWidget* context)
    : AppDialog(PaymentTexts(context).addPaymentMethod(), context) {
    setObjectName(QStringLiteral("AddPosPaymentMethodDialog"));
    const AppLocalizations texts = WidgetLanguage::texts(context);
    auto field = [this](const QString& text, Qt::LayoutDirection direction) {
        auto* label = new QLabel(text, this);
        AppTheme::setWeight(label, AppTheme::Weight::semibold);
        contentLayout()->addWidget(label);
        contentLayout()->addSpacing(6);
        auto* edit = new QLineEdit(this);
        edit->setMinimumHeight(44);
        edit->setMinimumWidth(420);
        edit->setLayoutDirection(direction);
        contentLayout()->addWidget(edit);
        return edit;
    };
    _arabic = field(PaymentTexts(context).arabicName(), Qt::RightToLeft);
    _arabicError = errorLine(this);
    contentLayout()->addWidget(_arabicError);
    contentLayout()->addSpacing(12);
    _english = field(PaymentTexts(context).englishName(), Qt::LeftToRight);
    _englishError = errorLine(this);
    contentLayout()->addWidget(_englishError);

    _cancel = addAction(texts.cancel(), QStringLiteral("text"));
    _add = addAction(texts.add(), QStringLiteral("primary"));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(_add, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(_arabic, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(_english, &QLineEdit::returnPressed, this, [this] { submit(); });
}

QString AddPosPaymentMethodDialog::arabicError() const {
    return _arabicError->isHidden() ? QString() : _arabicError->text();
}

QString AddPosPaymentMethodDialog::englishError() const {
    return _englishError->isHidden() ? QString() : _englishError->text();
}

void AddPosPaymentMethodDialog::submit() {
    const QString required = PaymentTexts(this).requiredField();
    const QString arabic = _arabic->text().trimmed();
    const QString english = _english->text().trimmed();
    _arabicError->setText(required);
    _arabicError->setVisible(arabic.isEmpty());
    _englishError->setText(required);
    _englishError->setVisible(english.isEmpty());
    if (arabic.isEmpty() || english.isEmpty()) return;
    *_result = NewPaymentMethodNames{arabic, english};
    accept();
}

QCoro::Task<std::optional<NewPaymentMethodNames>> showAddPosPaymentMethodDialog(QWidget* context) {
    auto* dialog = new AddPosPaymentMethodDialog(context);
    const std::shared_ptr<std::optional<NewPaymentMethodNames>> result = dialog->resultHolder();
    const int code = co_await awaitDialog(dialog);
    if (code != AppDialog::Accepted) co_return std::nullopt;
    co_return *result;
}

} // namespace tpos
