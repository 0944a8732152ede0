#include "shared/ui/router/router_view.h"

#include "shared/ui/router/route_paths.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

namespace {
constexpr int fadeMillis = 200;

void fadeIn(QWidget* page) {
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", page);
    animation->setDuration(fadeMillis);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Drop the effect afterwards: it would otherwise render the page through an offscreen buffer.
    QObject::connect(animation, &QPropertyAnimation::finished, page,
                     [page] { page->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace

RouterView::RouterView(const RouteTable& table, QWidget* parent) : QWidget(parent), _table(table) {
    setObjectName(QStringLiteral("RouterView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    layout->addWidget(_stack);
}

RouterView* RouterView::of(const QWidget* widget) {
    for (QWidget* current = widget ? widget->parentWidget() : nullptr; current;
         current = current->parentWidget()) {
        if (auto* router = qobject_cast<RouterView*>(current)) return router;
    }
    return nullptr;
}

void RouterView::goAfterFrame(QWidget* from, const QString& location) {
    // `from` as the context: the call is dropped when the page is deleted before it runs. The
    // router is looked up then, so a page may ask while it is still being built.
    QTimer::singleShot(0, from, [from, location] {
        RouterView* router = of(from);
        // A page replaced meanwhile waits for its deletion: it must not take the user elsewhere.
        if (router && router->isShowing(from)) router->go(location);
    });
}

bool RouterView::isShowing(const QWidget* widget) const {
    const QWidget* page = currentPage();
    return page && widget && (page == widget || page->isAncestorOf(widget));
}

void RouterView::go(const QString& location) {
    const RouteResolution resolution = _table.resolve(location);
    QWidget* page = nullptr;
    bool fade = false;
    _location = resolution.location;
    if (resolution.found()) {
        page = resolution.route->build(resolution.match, _stack);
        fade = resolution.route->kind == RouteKind::page;
    } else {
        page = buildNotFoundPage(resolution.error);
    }
    replaceStack(page, fade);
    Q_EMIT locationChanged(_location);
}

void RouterView::replaceStack(QWidget* page, bool fade) {
    // Old pages may be the caller of `go`: delete them once control has left them.
    while (_stack->count() > 0) {
        QWidget* old = _stack->widget(_stack->count() - 1);
        _stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    _stack->addWidget(page);
    _stack->setCurrentWidget(page);
    if (fade && _transitions) fadeIn(page);
}

void RouterView::push(QWidget* page) {
    _stack->addWidget(page);
    _stack->setCurrentWidget(page);
}

void RouterView::pop() {
    if (!canPop()) return;
    QWidget* top = _stack->widget(_stack->count() - 1);
    _stack->removeWidget(top);
    top->hide();
    top->deleteLater();
    _stack->setCurrentIndex(_stack->count() - 1);
}

bool RouterView::canPop() const {
    return _stack->count() > 1;
}

QWidget* RouterView::currentPage() const {
    return _stack->currentWidget();
}

QWidget* RouterView::buildNotFoundPage(const QString& error) {
    // The router's own page, in the screen's language, with a way back to the start.
    auto* page = new QWidget(_stack);
    page->setObjectName(QStringLiteral("PageNotFound"));
    AppTheme::setSurface(page, AppTheme::Surface::page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    auto* card = new QFrame(page);
    card->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(28, 28, 28, 28);
    cardLayout->setSpacing(12);
    auto* mark = new QLabel(QStringLiteral("?"), card);
    mark->setAlignment(Qt::AlignCenter);
    // A sign in a light blue circle, drawn as a person's initial is.
    AppTheme::setSurface(mark, AppTheme::Surface::avatar);
    AppTheme::setRound(mark, 64);
    AppTheme::setTextRole(mark, AppTheme::TextRole::markGlyph, AppTheme::Weight::black);
    AppTheme::setTone(mark, AppTheme::Tone::primary);
    cardLayout->addWidget(mark, 0, Qt::AlignHCenter);
    auto* title = new QLabel(KitTexts(page).pageNotFound(), card);
    title->setObjectName(QStringLiteral("PageNotFoundTitle"));
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::headlineSmall);
    cardLayout->addWidget(title);
    auto* hint = new QLabel(KitTexts(page).pageNotFoundHint(), card);
    hint->setProperty("role", "secondary");
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    cardLayout->addWidget(hint);
    // The technical detail, for support: an address reads left to right.
    auto* message = new QLabel(error, card);
    message->setObjectName(QStringLiteral("PageNotFoundMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setLayoutDirection(Qt::LeftToRight);
    AppTheme::setTextRole(message, AppTheme::TextRole::caption);
    AppTheme::setTone(message, AppTheme::Tone::secondary);
    cardLayout->addWidget(message);
    auto* home = new QPushButton(KitTexts(page).backToStart(), card);
    home->setObjectName(QStringLiteral("PageNotFoundHome"));
    home->setMinimumHeight(48);
    connect(home, &QPushButton::clicked, this, [this] { go(RoutePaths::root); });
    cardLayout->addWidget(home);
    PageParts::addCentred(layout, card, 480);
    layout->addStretch(2);
    return page;
}

} // namespace tpos
