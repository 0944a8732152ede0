#include "features/barcode/presentation/hardware_barcode_scanner.h"

#include "core/utils/detached_task.h"
#include "shared/ui/widgets/overlay_host.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tpos {

HardwareBarcodeScanner::HardwareBarcodeScanner(QWidget* screen, ScanCallback onScan,
                                               std::shared_ptr<const Clock> clock, QWidget* focusTarget)
    : QObject(screen), _screen(screen), _focusTarget(focusTarget), _onScan(std::move(onScan)),
      _buffer(std::move(clock)) {
    if (_screen && !_focusTarget && _screen->focusPolicy() == Qt::NoFocus)
        _screen->setFocusPolicy(Qt::StrongFocus);
    qApp->installEventFilter(this);
    // The scanner's focus is the screen's first focus, so a scan works before anything is touched.
    if (QWidget* target = _focusTarget ? _focusTarget.data() : _screen.data())
        target->setFocus(Qt::OtherFocusReason);
}

HardwareBarcodeScanner::~HardwareBarcodeScanner() {
    *_alive = false;
    _buffer.clear();
}

bool HardwareBarcodeScanner::isTextInputFocused() {
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(widget)) return !line->isReadOnly();
        if (auto* text = qobject_cast<QTextEdit*>(widget)) return !text->isReadOnly();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return !plain->isReadOnly();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable()) return true;
    }
    return false;
}

bool HardwareBarcodeScanner::reachesScreen(QObject* receiver) const {
    if (!_screen || !_screen->isVisible()) return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && (widget == _screen || _screen->isAncestorOf(widget));
}

bool HardwareBarcodeScanner::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !reachesScreen(watched)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat() || _busy || isTextInputFocused()) return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    if (OverlayHost::isModalOpen(_screen) || (_pausedWhen && _pausedWhen())) return false;
    const QString text = key->text();
    const std::optional<QString> character = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    const std::optional<QString> code = _buffer.accept(character, key->key());
    if (!code) {
        // Characters belong to the scanner; keys without one go on to the screen's shortcuts.
        return character.has_value() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }
    _busy = true;
    runDetached(QStringLiteral("barcode.scan"), [this, code = *code] { return deliver(code); });
    return true;
}

QCoro::Task<> HardwareBarcodeScanner::deliver(QString code) {
    std::shared_ptr<bool> alive = _alive;
    try {
        // A callback that throws at once fails its task like one that fails later.
        auto scan = _onScan(std::move(code));
        co_await std::move(scan);
    } catch (...) {
        // The callback reports its own failures; a failure only ends the busy time.
    }
    if (!*alive) co_return;
    _busy = false;
    refocus();
}

void HardwareBarcodeScanner::refocus() {
    QWidget* target = _focusTarget ? _focusTarget.data() : _screen.data();
    if (target && target->isVisible() && !isTextInputFocused()) target->setFocus(Qt::OtherFocusReason);
}

} // namespace tpos
