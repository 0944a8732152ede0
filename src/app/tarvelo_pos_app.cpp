#include "app/tarvelo_pos_app.h"

#include "app/app_router.h"
#include "app/container_pos_shell.h"
#include "app/print_problem_announcer.h"
#include "core/api/api_client.h"
#include "core/localization/app_localizations.h"
#include "core/localization/locale_notifier.h"
#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "core/utils/detached_task.h"
#include "features/auth/application/auth_session.h"
#include "features/auth/data/auth_repository.h"
#include "features/invoices/application/paid_sale_finisher.h"
#include "features/invoices/data/owed_sale_steps.h"
#include "features/staff/application/employee_permission_check.h"
#include "features/update/presentation/app_update_gate.h"
#include "shared/services/printing/discovery/printer_auto_discovery_service.h"
#include "shared/services/printing/runs/print_cut_off_notices.h"
#include "shared/services/printing/runs/print_queue_worker.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/pos_shell.h"
#include "shared/ui/widgets/print_job_texts.h"
#include "shared/ui/widgets/widget_language.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

QString TarveloPosApp::title(const QString& languageCode) {
    return AppLocalizations(languageCode).appTitle();
}

ProviderContainer* TarveloPosApp::containerOf(const QWidget* widget) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        if (auto* root = qobject_cast<const TarveloPosApp*>(current)) return &root->_container;
    }
    return nullptr;
}

TarveloPosApp::TarveloPosApp(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("TarveloPosApp"));
    installUnauthorizedHandler();
    const std::shared_ptr<LocaleNotifier> locale = container.read(localeStateProvider);
    _languageCode = locale->languageCode();
    applyLanguage();
    LocaleNotifier* notifier = locale.get(); // lives as long as the container
    connect(notifier, &StateNotifierBase::changed, this,
            [this, notifier] { setLanguageCode(notifier->languageCode()); });

    // Toasts, dialogs, sheets and the drawer live on this view's overlay layer; the
    // page frames read the terminal's state through its shell.
    OverlayHost::install(this);
    PosShell::install(this, new ContainerPosShell(container));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _router = new RouterView(AppRouter::router());
    _gate = new AppUpdateGate(container.read(appUpdateServiceProvider),
                              container.read(patchUpdateServiceProvider), _router, this);
    layout->addWidget(_gate);
    // Paper that did not print is said on this window, whatever page shows; what start-up found
    // (jobs a stop cut off, sales it finished) waits for the screen that holds it: the notice board
    // of the staff selection, once the start-up screen has handed over and the staff list shows (a
    // start that hands over elsewhere shows it as toasts).
    // Listening before the queue's worker starts: its first act is to fail what the stop cut off.
    QPointer<RouterView> router(_router);
    ActiveEmployeeSource employee = activeEmployeeSource(container);
    auto* announcer = new PrintProblemAnnouncer(
        container.read(printRunProvider)->events(), this,
        [router, employee] {
            return router && router->table().letsIn(RoutePaths::printers, employee(), false);
        },
        container.read(printCutOffNoticesProvider));
    announcer->hold();
    connect(_router, &RouterView::locationChanged, announcer, [announcer](const QString& location) {
        const QString path = location.section(QLatin1Char('?'), 0, 0);
        // The staff selection's board takes it once its list shows; any other page after the start
        // (the sign-in) gets it as toasts.
        if (path != RoutePaths::root && path != RoutePaths::splash && path != RoutePaths::employeeSelection)
            announcer->release();
    });
    announcer->tellCutOffsNotYetShown();
    tellSalesFinishedAtStart(announcer);
    _router->go(RoutePaths::root);
    // Automatic printing and printer auto-discovery run from the first frame for as long as the
    // program runs (discovery scans the LAN only where TPOS_LAN_SCAN=1 switched scans on).
    container.read(autoPrintQueueProvider);
    container.read(printerAutoDiscoveryProvider);
}

void TarveloPosApp::tellSalesFinishedAtStart(PrintProblemAnnouncer* announcer) {
    QPointer<PrintProblemAnnouncer> to(announcer);
    QPointer<TarveloPosApp> self(this);
    std::shared_ptr<OwedSaleSteps> steps = _container.read(owedSaleStepsProvider);
    std::shared_ptr<PaidSaleFinisher> finisher = _container.read(paidSaleFinisherProvider);
    runDetached(QStringLiteral("startup.sale_notices"), [to, self, steps, finisher]() -> QCoro::Task<> {
        // Each says where its paper stands now, not where it stood when the sale was finished.
        const std::vector<SaleRecoveryNotice> pending = co_await finisher->noticesToTell();
        for (const SaleRecoveryNotice& notice : pending) {
            if (!to || !self) co_return;
            const QString line =
                PrintJobTexts(self.data()).saleFinishedAtStart(notice.order, notice.receipt, notice.kitchen);
            const QString invoice = notice.invoiceUuid;
            // Told once: the notice goes when it is on screen.
            to->tell(line, [steps, invoice] {
                runDetached(QStringLiteral("startup.sale_notice_shown"),
                            [steps, invoice]() -> QCoro::Task<> { co_await steps->shown(invoice); });
            });
        }
    });
}

void TarveloPosApp::installUnauthorizedHandler() {
    QPointer<TarveloPosApp> self(this);
    ApiClient::setUnauthorizedHandler([self](const QString& authorization) {
        if (!self) return; // a root view that is gone signs nothing out
        ++self->_unauthorizedChecks;
        // Later, on its own: the failed request's caller gets its error first.
        QTimer::singleShot(0, self.data(), [self, authorization] {
            if (self) self->signOutIfCurrent(authorization);
        });
    });
}

void TarveloPosApp::signOutIfCurrent(const QString& authorization) {
    QPointer<TarveloPosApp> self(this);
    ProviderContainer* container = &_container;
    runDetached(QStringLiteral("auth.unauthorized_sign_out"), [self, container, authorization]() {
        return signOutAfterUnauthorized(self, container, authorization);
    });
}

// Signs out only when the rejected token is still the one in use: a late 401 for a token that was
// replaced or cleared meanwhile must not end the new session. Sign-out clears the token first, so
// further 401s for the same token find no match.
QCoro::Task<> TarveloPosApp::signOutAfterUnauthorized(QPointer<TarveloPosApp> root,
                                                      ProviderContainer* container, QString authorization) {
    // Counted as ended however it ends: signed out, left alone, or failed.
    const auto ended = qScopeGuard([root] {
        if (root) --root->_unauthorizedChecks;
    });
    const std::shared_ptr<ApiClient> client = container->read(apiClientProvider);
    if (client->authorizationHeader() != authorization) co_return;
    const std::shared_ptr<AuthRepository> repository = container->read(authRepositoryProvider);
    auto signingOut = repository->logout();
    co_await std::move(signingOut);
    container->read(authSessionProvider)->invalidate();
    if (root && root->router()) root->router()->go(RoutePaths::login);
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
    WidgetLanguage::apply(this, _languageCode);
    if (window() != this) {
        WidgetLanguage::apply(window(), _languageCode);
        window()->setWindowTitle(title(_languageCode));
    }
    _container.read(apiClientProvider)->setLanguageCode(_languageCode);
}

} // namespace tpos
