#pragma once

#include "shared/ui/widgets/overlay_host.h"

#include <qcorotask.h>

class QAbstractButton;
class QHBoxLayout;
class QIcon;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tpos {

// The one dialog frame of the screens: a card centred on the overlay layer of the window that
// holds `context`, with a title, content at most 520 wide and the actions at the end, in the
// context's language and direction. It goes away with `context` (an awaited dialog then counts as
// dismissed). A tap outside or Escape dismisses it unless it is not dismissible; then only its own
// actions close it.
class AppDialog : public OverlayPanel {
    Q_OBJECT
public:
    enum DialogCode { Rejected = 0, Accepted = 1 };

    AppDialog(const QString& title, QWidget* context);

    QVBoxLayout* contentLayout() const { return _content; }
    // A column inside the content that scrolls when the window is too low for it, so the title and
    // the actions stay in view; the dialog asks for the column's whole height. Made on first use.
    // Once the dialog is shown, what comes and goes around the column (the refusal, a total, a
    // message) takes its room from the column and gives it back: the dialog keeps its height, so
    // neither the column nor the actions move between two taps. The dialog still follows the
    // column's own content as it grows or shrinks, and grows when the column would be left with
    // less than a few lines.
    QVBoxLayout* scrollingContentLayout();
    // Opens the dialog taller by `height`, blank under the scrolling column, for the parts that come
    // and go around it: they take that room first, so the column need not scroll for them.
    void reserveRoomAroundContent(int height);
    QScrollArea* contentScroll() const { return _scroll; }
    // Adds a content line of text and returns it.
    QLabel* addText(const QString& text);
    // Adds a choice to the content: an outlined button across the dialog at touch height, `icon`
    // before its label with the gap of the dialog's actions. Returns it; its click is the caller's.
    QPushButton* addChoice(const QString& label, const QIcon& icon);
    // Adds a choice built by the caller to the content. Choices one under the other stand
    // AppSpacing::choiceGap apart.
    void addChoice(QAbstractButton* choice);
    // Adds an action at the end of the row; the last added is the primary one. `variant` is a
    // button form of the theme ("primary", "outline", "text" for a secondary action such as Cancel).
    QPushButton* addAction(const QString& label, const QString& variant = {});
    // While busy the action takes no clicks and shows a small turning arc in place of its icon;
    // its icon comes back afterwards.
    static void setActionBusy(QPushButton* action, bool busy);
    // Puts `icon` before the title and, after it, a close button (`closeToolTip`) that closes the
    // dialog with Rejected even when it is not dismissible. Returns the button.
    QToolButton* addHeaderIconAndClose(const QIcon& icon, const QString& closeToolTip);
    // Puts `widget` at the end of the title's row, which stays in view however far the content is
    // scrolled.
    void addHeaderWidget(QWidget* widget);
    void setTitle(const QString& title);
    // Why an action of the dialog was refused, shown in red right above the actions, outside the
    // content that scrolls, so it is seen without scrolling; an empty text takes it away. With
    // `field` the content also scrolls to that field and gives it the focus.
    void setRefusal(const QString& text, QWidget* field = nullptr);
    QString refusal() const;

    // Closes with `code`.
    void done(int code);
    void accept() { done(Accepted); }
    // Closes with Rejected, as a "later" action or Escape does; ignored when not dismissible.
    void reject() {
        if (isDismissible()) done(Rejected);
    }

protected:
    int dialogHeight(int width, int most, bool kept) override;
    void centred() override;

private:
    // The height of what stands around the scrolling column at `width`, given the dialog's
    // natural height there.
    int heightAroundContent(int natural) const;

    QHBoxLayout* _header = nullptr;
    QLabel* _heading = nullptr;
    QVBoxLayout* _content = nullptr;
    QHBoxLayout* _actions = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _scrolling = nullptr;
    int _aroundWhenCentred = -1; // what stood around the column when the dialog was centred
};

// Opens `dialog` (without a nested event loop) and completes with its code when it closes; a
// dialog dismissed or deleted before it closes counts as Rejected. The dialog is deleted afterwards.
QCoro::Task<int> awaitDialog(AppDialog* dialog);

} // namespace tpos
