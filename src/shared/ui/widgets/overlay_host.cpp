#include "shared/ui/widgets/overlay_host.h"

#include "shared/ui/widgets/app_toast.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>

namespace tpos {

namespace {
constexpr const char* hostProperty = "tposOverlayHost";
constexpr int dialogMargin = 24;

// Covers the surface behind a modal panel: paints the scrim and turns a tap outside the panel into
// a dismissal.
class OverlayBarrier final : public QWidget {
public:
    OverlayBarrier(QWidget* surface, OverlayPanel* panel) : QWidget(surface), _panel(panel) {
        setObjectName(QStringLiteral("OverlayBarrier"));
        setGeometry(surface->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!_panel || _panel->barrierColor().alpha() == 0) return;
        QPainter painter(this);
        painter.fillRect(rect(), _panel->barrierColor());
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (_panel && !_panel->geometry().contains(event->position().toPoint())) _panel->dismiss();
    }
    void resizeEvent(QResizeEvent*) override {
        if (_panel) _panel->place();
    }

private:
    QPointer<OverlayPanel> _panel;
};
} // namespace

// Watches the presses and releases that reach the surface (an application event filter, so that it
// sees them whichever widget takes them). A tap that opens or closes a panel is often the first of a
// double tap; the second would land on the new panel's barrier (dismissing it unread) or on the page
// below the closed one (starting another action). Presses within the double-click interval of such
// a tap are taken here, with their releases; the first press after it ends the guard.
class OverlayTapGuard final : public QObject {
public:
    explicit OverlayTapGuard(OverlayHost* host) : QObject(host), _host(host) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // `panel` came onto the layer: the last tap, if it reached neither this panel nor one still
    // open, may have opened it.
    void panelOpened(const OverlayPanel* panel) {
        if (_lastTap && _lastTap->panel != panel) guardFrom(_lastTap->at);
    }

    // `panel` left the layer: the last tap that reached it, if any, may have closed it.
    void panelClosed(const OverlayPanel* panel) {
        if (_lastTap && _lastTap->panel == panel) guardFrom(_lastTap->at);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* surface = _host->surface();
        if (widget != surface && !surface->isAncestorOf(widget)) return false;

        const quint64 at = static_cast<QMouseEvent*>(event)->timestamp();
        if (takes(at, type == QEvent::MouseButtonRelease)) {
            event->accept();
            return true;
        }
        _lastTap = Tap{panelOf(widget), at};
        return false;
    }

private:
    void guardFrom(quint64 at) {
        // An event without a time (a platform that gives none) guards nothing.
        if (at != 0) _guardFrom = at;
        _lastTap.reset();
    }

    bool takes(quint64 at, bool release) {
        if (release && _pressTaken) {
            // The release of a press taken here, whenever it comes: a widget that saw no press
            // must not see a click.
            _pressTaken = false;
            return true;
        }
        if (!_guardFrom) return false;
        const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        if (at >= *_guardFrom && at - *_guardFrom < interval) {
            if (!release) _pressTaken = true;
            return true;
        }
        // The cashier's next tap: the guard is over.
        if (!release) _guardFrom.reset();
        return false;
    }

    // The open panel whose barrier holds `widget`, if any.
    OverlayPanel* panelOf(const QWidget* widget) const {
        for (OverlayPanel* panel : _host->openPanels()) {
            const QWidget* barrier = panel->barrier();
            if (barrier == widget || barrier->isAncestorOf(widget)) return panel;
        }
        return nullptr;
    }

    struct Tap {
        const OverlayPanel* panel; // the open panel it reached, if any; compared only, never followed
        quint64 at;
    };

    OverlayHost* _host;
    std::optional<Tap> _lastTap;       // the last press or release on the surface
    std::optional<quint64> _guardFrom; // the tap that opened or closed a panel
    bool _pressTaken = false;
};

OverlayHost::OverlayHost(QWidget* surface)
    : QObject(surface), _surface(surface), _tapGuard(new OverlayTapGuard(this)) {
    setObjectName(QStringLiteral("OverlayHost"));
    surface->setProperty(hostProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    surface->installEventFilter(this);
}

OverlayHost* OverlayHost::install(QWidget* surface) {
    if (auto* existing = qobject_cast<OverlayHost*>(surface->property(hostProperty).value<QObject*>()))
        return existing;
    return new OverlayHost(surface);
}

OverlayHost* OverlayHost::of(const QWidget* context) {
    if (!context) return nullptr;
    for (const QWidget* current = context; current; current = current->parentWidget()) {
        if (auto* host = qobject_cast<OverlayHost*>(current->property(hostProperty).value<QObject*>()))
            return host;
    }
    return install(context->window());
}

bool OverlayHost::isModalOpen(const QWidget* context) {
    for (const QWidget* current = context; current; current = current->parentWidget()) {
        if (auto* host = qobject_cast<OverlayHost*>(current->property(hostProperty).value<QObject*>()))
            return host->topPanel() != nullptr;
    }
    return false;
}

QList<OverlayPanel*> OverlayHost::openPanels() const {
    QList<OverlayPanel*> open;
    for (const QPointer<OverlayPanel>& panel : _panels) {
        if (panel && panel->isOpen() && !panel->isFinished()) open << panel.data();
    }
    return open;
}

OverlayPanel* OverlayHost::topPanel() const {
    const QList<OverlayPanel*> open = openPanels();
    return open.isEmpty() ? nullptr : open.last();
}

void OverlayHost::restack() {
    for (OverlayPanel* panel : openPanels())
        panel->barrier()->raise();
    if (AppToast* toast = AppToast::current(); toast && toast->parentWidget() == _surface) toast->raise();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _surface && event->type() == QEvent::Resize) {
        for (OverlayPanel* panel : openPanels())
            panel->barrier()->setGeometry(_surface->rect());
    } else if (watched == _surface && event->type() == QEvent::ChildAdded) {
        // A page added under the layer must not cover it.
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && !openPanels().isEmpty()) {
            QMetaObject::invokeMethod(this, &OverlayHost::restack, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void OverlayHost::attach(OverlayPanel* panel) {
    const bool wasOpen = topPanel() != nullptr;
    _panels.removeAll(nullptr);
    _panels << panel;
    restack();
    _tapGuard->panelOpened(panel);
    if (!wasOpen) Q_EMIT modalOpenChanged(true);
}

void OverlayHost::detach(OverlayPanel* panel) {
    const bool wasOpen = topPanel() != nullptr;
    const bool left = _panels.removeAll(panel) > 0;
    _panels.removeAll(nullptr);
    if (left) _tapGuard->panelClosed(panel);
    if (wasOpen && !topPanel()) Q_EMIT modalOpenChanged(false);
    if (OverlayPanel* top = topPanel(); top && top->takesFocus()) top->setFocus();
}

OverlayPanel::OverlayPanel(Kind kind, QWidget* context)
    : QFrame(context ? OverlayHost::of(context)->surface() : nullptr), _kind(kind), _context(context),
      _host(OverlayHost::of(context)) {
    setObjectName(QStringLiteral("OverlayPanel"));
    setFocusPolicy(Qt::StrongFocus);
    QFrame::hide();
    if (context) {
        setLocale(context->locale());
        setLayoutDirection(context->layoutDirection());
        // The panel belongs to the screen part that opened it: it goes away with it.
        connect(context, &QObject::destroyed, this, [this] { finish(std::nullopt); });
    }
    if (kind == Kind::drawer) _barrierColor = QColor(0, 0, 0, 97); // 38 %
    if (kind == Kind::fullScreen) _barrierColor = Qt::transparent;
}

OverlayPanel::~OverlayPanel() {
    if (_host) _host->detach(this);
}

void OverlayPanel::setHeightFactor(std::optional<double> factor) {
    _heightFactor = factor;
    if (isOpen()) place();
}

void OverlayPanel::setPanelColor(QColor color) {
    _panelColor = color;
    update();
}

void OverlayPanel::open() {
    if (_barrier || _finished) return;
    if (!_host) {
        // Nowhere to show it (no window): it counts as dismissed.
        finish(std::nullopt);
        return;
    }
    _barrier = new OverlayBarrier(_host->surface(), this);
    setParent(_barrier);
    place();
    _barrier->show();
    QFrame::show();
    _host->attach(this);
    if (_takesFocus) setFocus();
    // Centred on what it holds once its looks and layout have settled; from then on it keeps its top.
    QTimer::singleShot(0, this, [this] {
        if (!_barrier) return;
        _keepsTop = false;
        place();
        _keepsTop = true;
    });
}

void OverlayPanel::setTakesFocus(bool takes) {
    _takesFocus = takes;
    setFocusPolicy(takes ? Qt::StrongFocus : Qt::NoFocus);
}

void OverlayPanel::finish(std::optional<QVariant> result) {
    if (_finished) return;
    _finished = true;
    _result = std::move(result);
    if (_host) _host->detach(this);
    if (_barrier) {
        _barrier->hide();
        _barrier->deleteLater(); // takes the panel with it
    } else {
        QFrame::hide();
        deleteLater();
    }
    Q_EMIT finished();
}

void OverlayPanel::dismiss() {
    if (_dismissible) finish(std::nullopt);
}

int OverlayPanel::naturalHeight(int width) const {
    return hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
}

void OverlayPanel::place(KeptEdge edge) {
    if (!_barrier) return;
    const QRect area = _barrier->rect();
    QRect target;
    switch (_kind) {
    case Kind::dialog: {
        const int width = std::min(std::max(sizeHint().width(), 320),
                                   std::min(maximumWidth(), area.width() - 2 * dialogMargin));
        // Once shown, a dialog that grows or shrinks keeps the edge nearer to what changed, so what
        // is under the cashier's finger stays there for the next tap: its top when a message, a total
        // or a section of its content comes or goes, its foot when the refusal above its actions
        // does (it grows upwards, the actions stay). It moves only as far as the window makes it. A
        // new size of the window centres it again.
        const bool kept = _keepsTop && _placedArea == area.size();
        const int height = dialogHeight(width, area.height() - 2 * dialogMargin, kept);
        int top = (area.height() - height) / 2;
        if (kept) {
            top = edge == KeptEdge::foot ? y() + this->height() - height : y();
            top = std::max(dialogMargin, std::min(top, area.height() - dialogMargin - height));
        }
        _placedArea = area.size();
        setGeometry(QRect((area.width() - width) / 2, top, width, height));
        if (!kept) centred();
        return;
    }
    case Kind::sheet: {
        int height = 0;
        if (_heightFactor) {
            height = qRound(area.height() * *_heightFactor);
        } else {
            // A part of the content that changed a moment ago (a line that now wraps) has only asked
            // its own layout to lay it out again, later: its parts are laid out now, innermost first,
            // so the sheet is measured with what it holds, not with what it held.
            const QList<QWidget*> parts = findChildren<QWidget*>();
            for (auto part = parts.crbegin(); part != parts.crend(); ++part)
                if (QLayout* partLayout = (*part)->layout()) partLayout->activate();
            if (layout()) layout()->activate();
            height = std::min(naturalHeight(area.width()), qRound(area.height() * _tallestShare));
        }
        target = QRect(0, area.height() - height, area.width(), height);
        break;
    }
    case Kind::drawer: {
        const int width = std::min(maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : 252, area.width());
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        target = QRect(rightToLeft ? area.width() - width : 0, 0, width, area.height());
        break;
    }
    case Kind::fullScreen: target = area; break;
    }
    setGeometry(target);
}

void OverlayPanel::closeEvent(QCloseEvent* event) {
    // `finish` hides and deletes the panel; a plain close would only hide it.
    event->ignore();
    dismiss();
}

void OverlayPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void OverlayPanel::mousePressEvent(QMouseEvent* event) {
    if (_kind == Kind::sheet && event->button() == Qt::LeftButton)
        _dragStartY = qRound(event->globalPosition().y());
    event->accept();
}

void OverlayPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragStartY || !_barrier) return;
    _dragOffset = std::max(0, qRound(event->globalPosition().y()) - *_dragStartY);
    place();
    move(x(), y() + _dragOffset);
}

void OverlayPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!_dragStartY) return;
    _dragStartY.reset();
    const int offset = _dragOffset;
    _dragOffset = 0;
    event->accept();
    if (_dismissible && offset > std::min(96, height() / 4)) {
        dismiss();
    } else {
        place();
    }
}

void OverlayPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF area = rect();
    switch (_kind) {
    case Kind::dialog: path.addRoundedRect(area, 12, 12); break;
    case Kind::sheet: {
        const qreal r = 16;
        path.moveTo(area.left(), area.bottom() + 1);
        path.lineTo(area.left(), area.top() + r);
        path.quadTo(area.topLeft(), QPointF(area.left() + r, area.top()));
        path.lineTo(area.right() + 1 - r, area.top());
        path.quadTo(QPointF(area.right() + 1, area.top()), QPointF(area.right() + 1, area.top() + r));
        path.lineTo(area.right() + 1, area.bottom() + 1);
        path.closeSubpath();
        break;
    }
    default: path.addRect(area); break;
    }
    painter.fillPath(path, _panelColor);
    QFrame::paintEvent(event);
}

namespace {
struct PanelWait {
    std::coroutine_handle<> handle;
    std::optional<QVariant> result;
    bool settled = false;
};

class PanelAwaiter {
public:
    explicit PanelAwaiter(OverlayPanel* panel) : _panel(panel), _wait(std::make_shared<PanelWait>()) {}

    bool await_ready() const { return _panel.isNull() || _panel->isFinished(); }

    void await_suspend(std::coroutine_handle<> handle) {
        _wait->handle = handle;
        auto wait = _wait;
        QPointer<OverlayPanel> panel = _panel;
        const auto settle = [wait](std::optional<QVariant> result) {
            if (wait->settled) return;
            wait->settled = true;
            wait->result = std::move(result);
            // Resume once the panel has finished closing, never inside its signal.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [wait] { wait->handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(_panel, &OverlayPanel::finished, QCoreApplication::instance(),
                         [settle, panel] { settle(panel ? panel->result() : std::nullopt); });
        QObject::connect(_panel, &QObject::destroyed, QCoreApplication::instance(),
                         [settle] { settle(std::nullopt); });
        _panel->open();
    }

    std::optional<QVariant> await_resume() const {
        if (!_wait->settled && _panel) return _panel->result();
        return _wait->result;
    }

private:
    QPointer<OverlayPanel> _panel;
    std::shared_ptr<PanelWait> _wait;
};
} // namespace

QCoro::Task<std::optional<QVariant>> presentOverlay(OverlayPanel* panel) {
    QPointer<OverlayPanel> guard(panel);
    std::optional<QVariant> result = co_await PanelAwaiter(panel);
    if (guard && !guard->isFinished()) guard->finish(std::nullopt);
    co_return result;
}

BottomSheet::BottomSheet(QWidget* context, std::optional<double> heightFactor)
    : OverlayPanel(Kind::sheet, context) {
    setObjectName(QStringLiteral("BottomSheet"));
    setHeightFactor(heightFactor);
}

OverlayPanel* openDrawer(QWidget* context, const std::function<QWidget*(QWidget* drawer)>& content,
                         int width) {
    closeDrawer(context);
    auto* drawer = new OverlayPanel(OverlayPanel::Kind::drawer, context);
    drawer->setObjectName(QStringLiteral("Drawer"));
    drawer->setMaximumWidth(width);
    auto* layout = new QVBoxLayout(drawer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content(drawer));
    drawer->open();
    return drawer;
}

bool closeDrawer(const QWidget* context) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) return false;
    for (OverlayPanel* panel : host->openPanels()) {
        if (panel->kind() == OverlayPanel::Kind::drawer) {
            panel->finish(std::nullopt);
            return true;
        }
    }
    return false;
}

} // namespace tpos
