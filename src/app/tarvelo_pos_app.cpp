#include "app/tarvelo_pos_app.h"

#include "app/app_router.h"
#include "app/router/router_view.h"
#include "core/api/api_client.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/ui_language.h"
#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "features/update/presentation/app_update_gate.h"
#include "shared/services/printing/print_queue_worker.h"

#include <QVBoxLayout>

namespace tpos {

QString TarveloPosApp::title() {
    return QStringLiteral("تارفيلو POS");
}

TarveloPosApp::TarveloPosApp(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("TarveloPosApp"));
    const std::shared_ptr<LocaleNotifier> locale = container.read(localeStateProvider);
    _languageCode = locale->languageCode();
    applyLanguage();
    LocaleNotifier* notifier = locale.get(); // lives as long as the container
    connect(notifier, &StateNotifierBase::changed, this,
            [this, notifier] { setLanguageCode(notifier->languageCode()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _router = new RouterView(AppRouter::router());
    _gate = new AppUpdateGate(container.read(appUpdateServiceProvider),
                              container.read(patchUpdateServiceProvider), _router, this);
    layout->addWidget(_gate);
    _router->go(QStringLiteral("/"));
    // Automatic printing runs from the first frame for as long as the program runs.
    container.read(autoPrintQueueProvider);
}

void TarveloPosApp::setLanguageCode(const QString& languageCode) {
    if (languageCode == _languageCode) return;
    _languageCode = languageCode;
    applyLanguage();
    // Pages read the language when they are built.
    if (_router && !_router->location().isEmpty()) _router->go(_router->location());
}

void TarveloPosApp::applyLanguage() {
    // The window too: toasts live on it.
    UiLanguage::apply(this, _languageCode);
    if (window() != this) UiLanguage::apply(window(), _languageCode);
    _container.read(apiClientProvider)->setLanguageCode(_languageCode);
}

} // namespace tpos
