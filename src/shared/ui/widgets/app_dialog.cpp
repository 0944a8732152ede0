#include "shared/ui/widgets/app_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>

namespace tpos {

// The dialog belongs to the screen part that opened it and goes away with it.
AppDialog::AppDialog(const QString& title, QWidget* context) : QDialog(context) {
    setObjectName(QStringLiteral("AppDialog"));
    // Inherit the screen's locale, direction, font and palette like any child.
    setAttribute(Qt::WA_WindowPropagation);
    if (context) {
        setLocale(context->locale());
        setLayoutDirection(context->layoutDirection());
    }
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("AppDialogTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 800;"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    _content = new QVBoxLayout;
    _content->setSpacing(0);
    layout->addLayout(_content);
    _actions = new QHBoxLayout;
    _actions->addStretch(1);
    layout->addLayout(_actions);
    setMaximumWidth(560);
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
    _actions->addWidget(button);
    return button;
}

void AppDialog::reject() {
    if (_dismissible) QDialog::reject();
}

void AppDialog::closeEvent(QCloseEvent* event) {
    if (_dismissible) {
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

namespace {
struct DialogWait {
    std::coroutine_handle<> handle;
    int result = QDialog::Rejected;
    bool settled = false;
};

class DialogAwaiter {
public:
    explicit DialogAwaiter(QDialog* dialog) : _dialog(dialog), _wait(std::make_shared<DialogWait>()) {}

    bool await_ready() const { return _dialog.isNull(); }

    void await_suspend(std::coroutine_handle<> handle) {
        _wait->handle = handle;
        auto wait = _wait;
        const auto settle = [wait](int result) {
            if (wait->settled) return;
            wait->settled = true;
            wait->result = result;
            // Resume once the dialog has finished closing, never inside its signal.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [wait] { wait->handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(_dialog, &QDialog::finished, QCoreApplication::instance(), settle);
        QObject::connect(_dialog, &QObject::destroyed, QCoreApplication::instance(),
                         [settle] { settle(QDialog::Rejected); });
        _dialog->open();
    }

    int await_resume() const { return _wait->result; }

private:
    QPointer<QDialog> _dialog;
    std::shared_ptr<DialogWait> _wait;
};
} // namespace

QCoro::Task<int> awaitDialog(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    const int result = co_await DialogAwaiter(dialog);
    if (guard) guard->deleteLater();
    co_return result;
}

} // namespace tpos
