#include "shared/ui/router/access_gate.h"

#include "shared/ui/router/route_location.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/pos_scaffold.h"

#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

QWidget* framedGateView(QWidget* body, QWidget* parent) {
    return new PosScaffold(body, nullptr, {}, parent);
}

AccessGate::AccessGate(Decide decide, PageFactory page, QWidget* parent)
    : QWidget(parent), _decide(std::move(decide)), _page(std::move(page)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    reevaluate();
}

void AccessGate::reevaluate() {
    GateDecision decision = _decide();
    // A page already let through stays as it is: rebuilding it would lose what the user typed.
    if (_decided && decision.kind == GateDecision::Kind::show && _shown == GateDecision::Kind::show) return;
    _decided = true;
    _shown = decision.kind;
    switch (decision.kind) {
    case GateDecision::Kind::show: setContent(_page(this)); break;
    case GateDecision::Kind::loading:
        setContent(decision.view ? decision.view(this) : framedGateView(new AppLoading({}, this), this));
        break;
    case GateDecision::Kind::error:
        setContent(
            decision.view
                ? decision.view(this)
                : framedGateView(new AppError(decision.message, std::move(decision.retry), this), this));
        break;
    case GateDecision::Kind::denied: setContent(decision.view(this)); break;
    case GateDecision::Kind::redirect: {
        setContent(decision.view ? decision.view(this) : framedGateView(new AppLoading({}, this), this));
        // After the frame: the gate is then inside the router, and dropped if it is gone by then.
        QTimer::singleShot(0, this, [this, location = decision.location] {
            RouterView* router = RouterView::of(this);
            // A gate whose page was replaced meanwhile waits for its deletion and sends nobody away.
            if (!router || !router->isShowing(this)) return;
            // Already there (a gate on the target page itself): nothing to do.
            if (RouteLocation::parse(router->location()).path() == RouteLocation::parse(location).path())
                return;
            router->go(location);
        });
        break;
    }
    }
}

void AccessGate::setContent(QWidget* content) {
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _content = content;
    content->setParent(this);
    layout()->addWidget(content);
    content->show();
}

} // namespace tpos
