#include "shared/ui/widgets/app_message_bar.h"

#include "shared/ui/widgets/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace tpos {

namespace {
constexpr int barSideInset = 16;
constexpr int barBottomInset = 16;
constexpr int barMaxWidth = 640;

QPointer<AppMessageBar> currentBar;
int barDurationMillis = AppMessageBar::defaultDurationMillis;
} // namespace

QColor AppMessageBar::colorOf(MessageBarTone tone) {
    return AppTheme::color(toneOf(tone));
}

AppTheme::Tone AppMessageBar::toneOf(MessageBarTone tone) {
    switch (tone) {
    case MessageBarTone::success: return AppTheme::Tone::success;
    case MessageBarTone::failure: return AppTheme::Tone::error;
    case MessageBarTone::warning: return AppTheme::Tone::warning;
    case MessageBarTone::neutral: return AppTheme::Tone::graphite;
    }
    return AppTheme::Tone::graphite;
}

void AppMessageBar::show(QWidget* context, const QString& message, MessageBarTone tone) {
    dismissCurrent();
    OverlayHost* host = OverlayHost::of(context);
    if (!host) return;
    currentBar = new AppMessageBar(host->surface(), message, tone);
    host->restack();
}

void AppMessageBar::dismissCurrent() {
    if (currentBar) {
        currentBar->hide();
        currentBar->deleteLater();
    }
    currentBar = nullptr;
}

AppMessageBar* AppMessageBar::current() {
    return currentBar;
}

void AppMessageBar::setDurationMillis(int millis) {
    barDurationMillis = millis;
}

AppMessageBar::AppMessageBar(QWidget* surface, const QString& message, MessageBarTone tone)
    : QFrame(surface), _tone(tone) {
    setObjectName(QStringLiteral("AppMessageBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    AppTheme::setSurface(this, AppTheme::Surface::messageBar);
    AppTheme::setTone(this, toneOf(tone));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    _text = new QLabel(message, this);
    _text->setObjectName(QStringLiteral("AppMessageBarText"));
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(_text, 1);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this] {
        if (currentBar == this) dismissCurrent();
    });
    timer->start(barDurationMillis);
    surface->installEventFilter(this);
    place();
    QFrame::show();
}

QString AppMessageBar::message() const {
    return _text->text();
}

bool AppMessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QFrame::eventFilter(watched, event);
}

void AppMessageBar::place() {
    const QWidget* surface = parentWidget();
    const int width = std::min(barMaxWidth, std::max(0, surface->width() - 2 * barSideInset));
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((surface->width() - width) / 2, surface->height() - barBottomInset - height, width, height);
}

} // namespace tpos
