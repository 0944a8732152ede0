#include "shared/ui/router/router_view.h"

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
        if (RouterView* router = of(from)) router->go(location);
    });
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
    // The router's own page, in English whatever the language.
    auto* page = new QWidget(_stack);
    page->setObjectName(QStringLiteral("PageNotFound"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(page);
    bar->setProperty("role", "appBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QHBoxLayout(bar);
    auto* title = new QLabel(QStringLiteral("Page Not Found"), bar);
    title->setProperty("role", "appBarTitle");
    title->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(title);
    layout->addWidget(bar);
    layout->addStretch(1);
    auto* message = new QLabel(error, page);
    message->setObjectName(QStringLiteral("PageNotFoundMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* home = new QPushButton(QStringLiteral("Home"), page);
    home->setObjectName(QStringLiteral("PageNotFoundHome"));
    connect(home, &QPushButton::clicked, this, [this] { go(QStringLiteral("/")); });
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return page;
}

} // namespace tpos
