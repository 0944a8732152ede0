#include "features/startup/presentation/splash_page.h"

#include "core/errors/app_logger.h"
#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "core/utils/detached_task.h"
#include "features/auth/application/auth_session.h"
#include "features/auth/data/auth_repository.h"
#include "features/startup/application/startup_failure.h"
#include "features/startup/application/startup_pos_validation.h"
#include "features/startup/presentation/startup_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_location.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/widget_language.h"

#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

namespace {

// Both restores start at once; a failure of one neither stops the other nor reaches the screen.
QCoro::Task<> restoreQuietly(QString what, std::function<QCoro::Task<>()> restore) {
    if (!restore) co_return;
    try {
        auto restoring = restore();
        co_await std::move(restoring);
    } catch (const std::exception& error) {
        AppLogger::log(what + QStringLiteral(".failed error=") + errorDisplayText(error));
    }
}

QCoro::Task<> restoreBoth(std::function<QCoro::Task<>()> cart, std::function<QCoro::Task<>()> shift) {
    auto cartTask = restoreQuietly(QStringLiteral("startup.restore_cart"), std::move(cart));
    auto shiftTask = restoreQuietly(QStringLiteral("startup.restore_shift"), std::move(shift));
    co_await std::move(cartTask);
    co_await std::move(shiftTask);
}

void logSignOutFailure(const std::exception& error) {
    AppLogger::event(QStringLiteral("startup.sign_out.failed"), {{"error", errorDisplayText(error)}});
}

} // namespace

QCoro::Task<> runStartupValidation(SplashPage* page, std::shared_ptr<StartupPosValidation> validation,
                                   int run) {
    const PageGuard guard(page);
    std::optional<PosBootstrap> context;
    std::exception_ptr failure;
    try {
        auto validating = validation->validate();
        context = co_await std::move(validating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (guard) page->validationFinished(run, std::move(context), failure);
}

// The sign-out goes on when the page is closed meanwhile; only the navigation needs the page. A
// failed sign-out still leads to the sign-in page: the token is already off the client, and signing
// in again replaces what could not be deleted.
QCoro::Task<> endUnusableSession(SplashPage* page, std::shared_ptr<AuthRepository> auth,
                                 std::shared_ptr<AuthSession> session) {
    const PageGuard guard(page);
    try {
        auto signingOut = auth->logout();
        co_await std::move(signingOut);
    } catch (const std::exception& error) {
        logSignOutFailure(error);
    }
    session->invalidate();
    if (guard && page->isShown()) RouterView::of(page)->go(RoutePaths::login);
}

SplashPage::SplashPage(Services services, QWidget* parent) : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("SplashPage"));
    AppTheme::setSurface(this, AppTheme::Surface::page);
    // The progress and the error sit in the page frame like every other page.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("SplashBody"));
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new PosScaffold(body, nullptr, {.hideSidebar = true}, this));

    // Right after this step. A page replaced before then restores nothing: whatever replaced it may
    // already be changing the cart, which a late restore would overwrite.
    QTimer::singleShot(0, this, [this] { restoreLocalState(); });

    connect(_s.session.get(), &StateNotifierBase::changed, this, &SplashPage::followSession);
    followSession();
}

void SplashPage::restoreLocalState() {
    const std::function<QCoro::Task<>()> cart = _s.restoreCart;
    const std::function<QCoro::Task<>()> shift = _s.restoreShift;
    runDetached(QStringLiteral("startup.restore_local_state"),
                [cart, shift] { return restoreBoth(cart, shift); });
}

void SplashPage::followSession() {
    const AsyncValue<bool>& state = _s.session->state();
    if (state.isLoading()) {
        leaveValidation();
        showLoading();
        return;
    }
    if (state.hasError()) {
        leaveValidation();
        const std::shared_ptr<AuthSession> session = _s.session;
        showError(StartupFailure::withoutPrefixes(state.errorMessage()),
                  [session] { session->invalidate(); });
        return;
    }
    if (!state.value().value_or(false)) {
        leaveValidation();
        showLoading();
        if (!_loginQueued) {
            _loginQueued = true;
            afterFrame([this] { RouterView::of(this)->go(RoutePaths::login); });
        }
        return;
    }
    if (!_validationShown) {
        _validationShown = true;
        startValidation();
    }
}

void SplashPage::leaveValidation() {
    _validationShown = false;
    ++_run;
}

void SplashPage::startValidation() {
    const int run = ++_run;
    showLoading(StartupTexts(this).loadingPosData());
    const std::shared_ptr<StartupPosValidation> validation = _s.validation;
    runDetached(QStringLiteral("startup.validate"),
                [this, validation, run]() { return runStartupValidation(this, validation, run); });
}

void SplashPage::validationFinished(int run, std::optional<PosBootstrap> context,
                                    std::exception_ptr failure) {
    if (run != _run || !_validationShown) return;
    if (context) {
        showLoading(StartupTexts(this).openingEmployeeSelection());
        afterFrame([this] {
            RouterView* router = RouterView::of(this);
            if (RouteLocation::parse(router->location()).path() != RoutePaths::employeeSelection)
                router->go(RoutePaths::employeeSelection);
        });
        return;
    }
    if (StartupFailure::isAuthenticationError(failure)) {
        showLoading(StartupTexts(this).sessionEndedOpeningSignIn());
        const std::shared_ptr<AuthRepository> auth = _s.auth;
        const std::shared_ptr<AuthSession> session = _s.session;
        afterFrame([this, auth, session] {
            runDetached(QStringLiteral("startup.sign_out"),
                        [this, auth, session]() { return endUnusableSession(this, auth, session); });
        });
        return;
    }
    showError(StartupFailure::localizedText(failure, isArabic()), [this] { startValidation(); });
}

bool SplashPage::isArabic() const {
    return WidgetLanguage::of(this) == QLatin1String(UiLanguage::arabic);
}

bool SplashPage::isShown() const {
    const RouterView* router = RouterView::of(this);
    return router && router->currentPage() == this;
}

void SplashPage::afterFrame(std::function<void()> action) {
    QTimer::singleShot(0, this, [this, action = std::move(action)] {
        if (isShown()) action();
    });
}

void SplashPage::showLoading(const QString& message) {
    replaceBody(new AppLoading(message, this),
                message.isEmpty() ? WidgetLanguage::texts(this).loading() : message);
}

void SplashPage::showError(const QString& message, std::function<void()> retry) {
    replaceBody(new AppError(message, std::move(retry), this), message);
}

void SplashPage::replaceBody(QWidget* body, const QString& message) {
    while (QLayoutItem* item = _body->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Its retry button may be the caller: taken off the page now, deleted once control left it.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    _body->addWidget(body);
    if (message == _message) return;
    _message = message;
    Q_EMIT messageChanged(_message);
}

} // namespace tpos
