#include "shared/ui/widgets/app_text_field.h"

#include "shared/ui/theme/app_theme.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tpos {

AppLabel::AppLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("AppLabel"));
    AppTheme::setShape(this, AppTheme::Shape::fieldLabel);
}

AppTextField::AppTextField(const QString& label, const QString& hint, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AppTextField"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    _label = new AppLabel(label, this);
    layout->addWidget(_label);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("AppTextFieldInput"));
    _field->setPlaceholderText(hint);
    _field->setMinimumHeight(48);
    layout->addWidget(_field);
}

} // namespace tpos
