#include "features/auth/application/login_controller.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/utils/detached_task.h"
#include "features/auth/application/auth_session.h"
#include "features/cart/application/cart_controller.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_controller.h"
#include "features/sync/data/sync_service.h"

namespace tpos {

namespace {

// A plain function: braced lists of literals inside coroutine bodies do not compile with our GCC.
void logFailure(const char* event, const std::exception& error) {
    AppLogger::event(QString::fromLatin1(event), {{"error", errorDisplayText(error)}});
}

// The first synchronisation after an online sign-in, with the register context reloaded from the
// server (which also refreshes the staff cache); the context published after the sign-in takes that
// download instead of making another. An error of the run itself counts as one failed item.
QCoro::Task<int> firstSynchronisation(std::shared_ptr<SyncService> sync,
                                      std::shared_ptr<PosBootstrapRepository> context) {
    try {
        context->offerNextServerLoad();
        auto run = sync->synchronize();
        const SyncResult result = co_await std::move(run);
        co_return result.failed;
    } catch (const std::exception& error) {
        logFailure("auth.login.first_sync_failed", error);
    }
    co_return 1;
}

AppException initialSyncFailed(int failed) {
    return AppException(QStringLiteral("Initial POS synchronization failed: %1").arg(failed),
                        AppExceptionType::server, std::nullopt, QStringLiteral("pos_initial_sync_failed"));
}

AppException employeeCacheIncomplete(int withoutPin) {
    return AppException(QStringLiteral("Employee cache is incomplete: %1").arg(withoutPin),
                        AppExceptionType::invalidResponse, std::nullopt,
                        QStringLiteral("pos_employee_cache_incomplete"));
}

} // namespace

const Provider<LoginController> loginControllerProvider{
    "loginController", [](ProviderContainer& container) {
        LoginController::Collaborators c;
        c.auth = container.read(authRepositoryProvider);
        c.employees = container.read(employeeLocalRepositoryProvider);
        std::shared_ptr<SyncService> sync = container.read(syncServiceProvider);
        std::shared_ptr<PosBootstrapRepository> context = container.read(posBootstrapRepositoryProvider);
        c.synchronize = [sync, context]() { return firstSynchronisation(sync, context); };
        std::shared_ptr<CartController> cart = container.read(cartControllerProvider);
        c.restoreCart = [cart]() { return cart->restore(); };
        std::shared_ptr<ShiftStatusController> shift = container.read(shiftStatusControllerProvider);
        c.restoreShift = [shift]() { return shift->restore(); };
        // The container outlives everything it provides.
        ProviderContainer* providers = &container;
        // Nothing to evaluate again for a provider nobody has read yet: its first read evaluates it.
        c.invalidateSession = [providers]() {
            if (providers->exists(authSessionProvider)) providers->read(authSessionProvider)->invalidate();
            // The staff list of the account signed in now (the staff cache was refreshed with it).
            if (providers->exists(employeeControllerProvider)) {
                std::shared_ptr<EmployeeController> staff = providers->read(employeeControllerProvider);
                runDetached(QStringLiteral("staff.list.reload"), [staff]() { return staff->build(); });
            }
            if (!providers->exists(posBootstrapControllerProvider)) return;
            std::shared_ptr<PosBootstrapController> context = providers->read(posBootstrapControllerProvider);
            runDetached(QStringLiteral("register.context.reload"), [context]() { return context->build(); });
        };
        return std::make_shared<LoginController>(std::move(c));
    }};

QCoro::Task<AuthLoginMode> LoginController::signIn(QString password, QString phoneDigits,
                                                   std::function<void(LoginProgress)> progress) {
    // The sign-in's own failures are only passed on: what it stored is its own business.
    auto login = _c.auth->login(std::move(password), phoneDigits);
    const AuthLoginMode mode = co_await std::move(login);

    std::exception_ptr failure;
    try {
        auto preparing = prepare(mode, phoneDigits, std::move(progress));
        co_return co_await std::move(preparing);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        auto signingOut = _c.auth->logout();
        co_await std::move(signingOut);
    } catch (const std::exception& error) {
        logFailure("auth.login.sign_out_failed", error);
    }
    _c.invalidateSession();
    std::rethrow_exception(failure);
}

QCoro::Task<AuthLoginMode> LoginController::prepare(AuthLoginMode mode, QString phoneDigits,
                                                    std::function<void(LoginProgress)> progress) {
    const bool online = mode == AuthLoginMode::online;
    if (online) {
        progress(LoginProgress::preparingData);
        auto syncing = _c.synchronize();
        const int failed = co_await std::move(syncing);
        if (failed > 0) throw initialSyncFailed(failed);
    } else {
        progress(LoginProgress::openingLocalData);
    }

    // Every cached record counts here, also the active employees without a PIN hash that the
    // directory leaves out: they are exactly what would make PIN sign-in fail offline.
    auto reading = _c.employees->allCached();
    const std::vector<Employee> cached = co_await std::move(reading);
    int withoutPin = 0;
    for (const Employee& employee : cached) {
        if (employee.active && !employee.hasHashedPin()) ++withoutPin;
    }
    if (cached.empty() || withoutPin > 0) throw employeeCacheIncomplete(withoutPin);

    if (online) {
        auto marking = _c.auth->markOfflineLoginReady(phoneDigits);
        co_await std::move(marking);
    }
    _c.invalidateSession();
    {
        auto restoring = _c.restoreCart();
        co_await std::move(restoring);
    }
    {
        auto restoring = _c.restoreShift();
        co_await std::move(restoring);
    }
    co_return mode;
}

} // namespace tpos
