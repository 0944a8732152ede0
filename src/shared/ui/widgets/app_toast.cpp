#include "shared/ui/widgets/app_toast.h"

#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace tpos {

namespace {
constexpr int toastTopInset = 14;
constexpr int toastSideInset = 16;
constexpr int toastMaxWidth = 520;

QPointer<AppToast> currentToast;
int toastDurationMillis = AppToast::defaultDurationMillis;
} // namespace

QColor AppToast::colorOf(ToastKind kind) {
    return AppTheme::color(toneOf(kind));
}

AppTheme::Tone AppToast::toneOf(ToastKind kind) {
    switch (kind) {
    case ToastKind::success: return AppTheme::Tone::successDeep;
    case ToastKind::warning: return AppTheme::Tone::warningDeep;
    case ToastKind::failure: return AppTheme::Tone::errorDeep;
    }
    return AppTheme::Tone::successDeep;
}

void AppToast::show(QWidget* context, const QString& message, ToastKind kind) {
    dismissCurrent();
    OverlayHost* host = OverlayHost::of(context);
    if (!host) return;
    currentToast = new AppToast(host->surface(), message, kind);
    host->restack();
}

void AppToast::dismissCurrent() {
    if (currentToast) {
        currentToast->hide();
        currentToast->deleteLater();
    }
    currentToast = nullptr;
}

AppToast* AppToast::current() {
    return currentToast;
}

void AppToast::setDurationMillis(int millis) {
    toastDurationMillis = millis;
}

AppToast::AppToast(QWidget* window, const QString& message, ToastKind kind) : QFrame(window), _kind(kind) {
    setObjectName(QStringLiteral("AppToast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    AppTheme::setSurface(this, AppTheme::Surface::toast);
    AppTheme::setTone(this, toneOf(kind));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("AppToastIcon"));
    const AppGlyph mark = kind == ToastKind::failure   ? AppGlyph::errorOutline
                          : kind == ToastKind::warning ? AppGlyph::warning
                                                       : AppGlyph::checkCircle;
    icon->setPixmap(AppIcons::glyph(mark, Qt::white).pixmap(21, 21));
    layout->addWidget(icon, 0, Qt::AlignTop);
    _text = new QLabel(message, this);
    _text->setObjectName(QStringLiteral("AppToastText"));
    _text->setWordWrap(true);
    // Start of the line in the screen's direction.
    _text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(_text, 1);

    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] {
        if (currentToast == this) dismissCurrent();
    });
    _timer->start(toastDurationMillis);

    window->installEventFilter(this);
    place();
    raise();
    QFrame::show();
}

int AppToast::remainingMillis() const {
    return _timer->remainingTime();
}

QString AppToast::message() const {
    return _text->text();
}

bool AppToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QFrame::eventFilter(watched, event);
}

void AppToast::place() {
    const QWidget* window = parentWidget();
    const int width = std::min(toastMaxWidth, std::max(0, window->width() - 2 * toastSideInset));
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, toastTopInset, width, height);
}

} // namespace tpos
