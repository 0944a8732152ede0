#pragma once

#include <qcorotask.h>

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QVariant>
#include <algorithm>
#include <optional>

namespace tpos {

class OverlayPanel;
class OverlayTapGuard;

// The one overlay layer of a root view. Toasts, dialogs, bottom sheets and
// the drawer are children of the surface it serves (the root view, or the window when a widget is
// shown without one), laid over the pages and kept on top of them. Modal panels sit on a barrier
// that covers the surface: a tap on the barrier (outside the panel) or Escape dismisses the top
// panel when it is dismissible. Nothing here runs a nested event loop: callers await the panel.
// A panel opened or closed by a tap takes the rest of that double tap: presses on the surface within
// the system's double-click interval of that tap (by the events' own times, so a busy UI thread
// changes nothing) reach neither the new panel, nor the page below a closed one, nor a panel opened
// in the meantime.
//
//     auto* sheet = new MySheet(this);                       // an OverlayPanel
//     std::optional<QVariant> answer = co_await presentOverlay(sheet);
//     if (!guard) co_return;                                 // the page may be gone by now
class OverlayHost : public QObject {
    Q_OBJECT
public:
    // Makes `surface` the overlay layer of everything below it (the root view does this once).
    static OverlayHost* install(QWidget* surface);
    // The overlay layer for `context`: the nearest installed one above it, else one installed on
    // its window on first use. Null only without a context.
    static OverlayHost* of(const QWidget* context);
    // True while a modal panel (dialog, sheet, drawer, full-screen page) is open over `context`:
    // keyboard shortcuts and the barcode scanner filter pause then.
    static bool isModalOpen(const QWidget* context);

    QWidget* surface() const { return _surface; }
    // Open modal panels, bottom first.
    QList<OverlayPanel*> openPanels() const;
    OverlayPanel* topPanel() const;
    // Raises the panels' barriers, then the toast, over the pages.
    void restack();

Q_SIGNALS:
    // A modal panel opened or the last one closed.
    void modalOpenChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* surface);
    friend class OverlayPanel;
    void attach(OverlayPanel* panel);
    void detach(OverlayPanel* panel);

    QWidget* _surface;
    QList<QPointer<OverlayPanel>> _panels;
    OverlayTapGuard* _tapGuard;
};

// A panel on the overlay layer that answers once: a dialog, a bottom sheet, the drawer or a
// full-screen page. Build it with the widget that asks as `context` (it takes that widget's
// language and direction), fill it, then await `presentOverlay`. It is closed with `finish`
// (a result) or `dismiss` (no result); when `context` is deleted while the panel is open, the panel
// is dismissed too, so a coroutine waiting for it resumes with no result.
class OverlayPanel : public QFrame {
    Q_OBJECT
public:
    enum class Kind {
        dialog,     // centred card, at most `maximumWidth` wide
        sheet,      // across the bottom; content height, or a share of the surface's height
        drawer,     // from the leading edge (the right in Arabic), full height
        fullScreen, // covers the whole surface
    };

    OverlayPanel(Kind kind, QWidget* context);
    ~OverlayPanel() override;

    Kind kind() const { return _kind; }

    // Closes the panel with `result` (none: dismissed). Only the first call counts.
    void finish(std::optional<QVariant> result);
    // Closes without a result when the panel is dismissible.
    void dismiss();
    bool isFinished() const { return _finished; }
    const std::optional<QVariant>& result() const { return _result; }

    // A panel that is not dismissible ignores a tap outside, a drag down and Escape: only its own
    // actions close it. Dismissible by default.
    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    bool isDismissible() const { return _dismissible; }

    // Sheets: the share of the surface's height (0.9 or 0.96 for the tall sheets); none follows the
    // content, at most `tallestShare` of the surface.
    void setHeightFactor(std::optional<double> factor);
    std::optional<double> heightFactor() const { return _heightFactor; }
    // A sheet that follows its content takes at most this share of the surface (0.9: the page shows
    // above it). One whose content must show whole (its parts keep their height, as a keypad's keys)
    // may take up to the whole surface when it needs it.
    void setTallestShare(double share) { _tallestShare = share; }
    // The barrier's colour (black at 54 % by default; transparent for the on-screen keyboard).
    void setBarrierColor(QColor color) { _barrierColor = color; }
    QColor barrierColor() const { return _barrierColor; }
    // Whether the panel takes the keyboard focus when it opens (true by default). The on-screen
    // keyboard does not: the field it types into keeps the focus, cursor and selection.
    void setTakesFocus(bool takes);
    bool takesFocus() const { return _takesFocus; }
    // The panel's own fill (white by default).
    void setPanelColor(QColor color);

    // Shows the panel on its overlay layer (presentOverlay does this).
    void open();
    bool isOpen() const { return _barrier != nullptr; }
    QWidget* barrier() const { return _barrier; }
    // Which edge of a dialog already shown stays where it is when the dialog is placed again.
    enum class KeptEdge {
        top,  // a part of its content grew or shrank under the cashier's finger
        foot, // a part right above its actions (the refusal) came or went: the actions stay put
    };
    // Places the panel on its barrier for the barrier's current size. A dialog already shown keeps
    // `edge` where it was; it moves only as far as the window makes it.
    void place(KeptEdge edge = KeptEdge::top);

Q_SIGNALS:
    void finished();

protected:
    // The height the panel's layout asks for at `width`.
    int naturalHeight(int width) const;
    // The height of a dialog at `width`, at most `most`: the natural height, unless a dialog keeps its
    // own once shown (AppDialog) and is `kept` (placed again in the same window after a part of it
    // came or went).
    virtual int dialogHeight(int width, int most, bool kept) {
        (void)kept;
        return std::min(naturalHeight(width), most);
    }
    // A dialog was centred afresh: on opening, or in a window of a new size.
    virtual void centred() {}
    // Closing the panel as a window is a dismissal (ignored when it is not dismissible).
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Kind _kind;
    QPointer<QWidget> _context;
    QPointer<OverlayHost> _host;
    QWidget* _barrier = nullptr;
    QColor _barrierColor = QColor(0, 0, 0, 138);
    QColor _panelColor = Qt::white;
    std::optional<double> _heightFactor;
    double _tallestShare = 0.9;
    std::optional<QVariant> _result;
    bool _finished = false;
    bool _dismissible = true;
    bool _takesFocus = true;
    bool _keepsTop = false;
    QSize _placedArea;
    std::optional<int> _dragStartY;
    int _dragOffset = 0;
};

// Opens `panel` and completes with its result once it has closed (none when it was dismissed or
// deleted). The panel is deleted afterwards. Resumes after the panel's own close handling.
QCoro::Task<std::optional<QVariant>> presentOverlay(OverlayPanel* panel);

// The same with the result read as T (none when the result is absent or of another type).
template <typename T> QCoro::Task<std::optional<T>> presentOverlayAs(OverlayPanel* panel) {
    const std::optional<QVariant> result = co_await presentOverlay(panel);
    if (!result || !result->canConvert<T>()) co_return std::nullopt;
    co_return result->value<T>();
}

// A bottom sheet: a white panel with rounded top corners across the bottom of the window. A drag
// down on its free area of more than a quarter of its height (or 96 px) dismisses it.
class BottomSheet : public OverlayPanel {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget* context, std::optional<double> heightFactor = std::nullopt);
};

// Opens `content` (built with the drawer as parent, see below) in the drawer: 252 wide from the
// leading edge, over a black barrier at 38 %. A tap outside closes it. Returns the drawer panel.
OverlayPanel* openDrawer(QWidget* context, const std::function<QWidget*(QWidget* drawer)>& content,
                         int width = 252);
// Closes the drawer open over `context`, if any; true when one was open.
bool closeDrawer(const QWidget* context);

} // namespace tpos
