#pragma once

#include <qcorotask.h>

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tpos {

// The one dialog frame of the screens: a title, content at most 520 wide and the actions at the end.
// It is modal to the window that holds `context`, takes its language and direction, and is deleted
// with it (an awaited dialog then counts as dismissed).
// A dialog that is not dismissible ignores Escape and the window's close button: only its own
// actions close it.
class AppDialog : public QDialog {
    Q_OBJECT
public:
    AppDialog(const QString& title, QWidget* context);

    QVBoxLayout* contentLayout() const { return _content; }
    // Adds a content line of text and returns it.
    QLabel* addText(const QString& text);
    // Adds an action at the end of the row; the last added is the primary one.
    QPushButton* addAction(const QString& label, const QString& variant = {});

    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    bool isDismissible() const { return _dismissible; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* _content = nullptr;
    QHBoxLayout* _actions = nullptr;
    bool _dismissible = true;
};

// Opens `dialog` (window-modal, without a nested event loop) and completes with its result when it
// closes; a dialog deleted before it closes counts as rejected. The coroutine resumes after the
// dialog's own close handling has finished. The dialog is deleted afterwards.
QCoro::Task<int> awaitDialog(QDialog* dialog);

} // namespace tpos
