#include "shared/ui/widgets/app_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tpos {

AppDialog::AppDialog(const QString& title, QWidget* context) : OverlayPanel(Kind::dialog, context) {
    setObjectName(QStringLiteral("AppDialog"));
    setMaximumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("AppDialogTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 800;"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    _content = new QVBoxLayout;
    _content->setSpacing(0);
    layout->addLayout(_content);
    layout->addSpacing(4);
    _actions = new QHBoxLayout;
    _actions->setSpacing(8);
    _actions->addStretch(1);
    layout->addLayout(_actions);
}

QLabel* AppDialog::addText(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setMaximumWidth(520);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    _content->addWidget(label);
    return label;
}

QPushButton* AppDialog::addAction(const QString& label, const QString& variant) {
    auto* button = new QPushButton(label, this);
    if (!variant.isEmpty()) button->setProperty("variant", variant);
    button->setAutoDefault(false);
    button->setMinimumHeight(44);
    _actions->addWidget(button);
    return button;
}

void AppDialog::done(int code) {
    finish(QVariant(code));
}

QCoro::Task<int> awaitDialog(AppDialog* dialog) {
    const std::optional<int> code = co_await presentOverlayAs<int>(dialog);
    co_return code.value_or(AppDialog::Rejected);
}

} // namespace tpos
