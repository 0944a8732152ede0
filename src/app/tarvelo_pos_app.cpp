#include "app/tarvelo_pos_app.h"

#include "app/app_router.h"
#include "app/router/router_view.h"
#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "features/update/presentation/app_update_gate.h"

#include "core/localization/ui_language.h"

#include <QLocale>
#include <QVBoxLayout>

namespace tpos {

QString TarveloPosApp::title() { return QStringLiteral("تارفيلو POS"); }

TarveloPosApp::TarveloPosApp(ProviderContainer& container, QWidget* parent, const QString& languageCode)
    : QWidget(parent), _container(container), _languageCode(languageCode) {
    setObjectName(QStringLiteral("TarveloPosApp"));
    applyLanguage();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _router = new RouterView(AppRouter::router());
    _gate = new AppUpdateGate(container.read(appUpdateServiceProvider), container.read(patchUpdateServiceProvider),
                              _router, this);
    layout->addWidget(_gate);
    _router->go(QStringLiteral("/"));
}

void TarveloPosApp::setLanguageCode(const QString& languageCode) {
    if (languageCode == _languageCode) return;
    _languageCode = languageCode;
    applyLanguage();
    // Pages read the language when they are built.
    if (_router && !_router->location().isEmpty()) _router->go(_router->location());
}

void TarveloPosApp::applyLanguage() {
    // The window too: toasts live on it, and dialogs take their direction from it.
    for (QWidget* widget : {static_cast<QWidget*>(this), window()}) UiLanguage::apply(widget, _languageCode);
}

} // namespace tpos
