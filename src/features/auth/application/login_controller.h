#pragma once

#include "core/utils/provider_container.h"
#include "features/auth/data/auth_repository.h"
#include "features/staff/data/employee_local_repository.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

namespace tpos {

// The steps after the store account's credentials were accepted, as the sign-in screen shows them.
enum class LoginProgress {
    preparingData,    // online: the first synchronisation runs
    openingLocalData, // offline: the last safe local data is opened
};

// Signs the store account in and prepares the terminal before anyone picks an employee: a full
// synchronisation after an online sign-in, a staff cache that can check PINs offline, the account's
// credentials marked usable offline, the session and register context evaluated again, the saved
// cart and shift restored. A failure after the account was signed in signs it out again, so the
// terminal is never left signed in but unprepared.
class LoginController {
public:
    struct Collaborators {
        std::shared_ptr<AuthRepository> auth;
        std::shared_ptr<EmployeeLocalRepository> employees;
        // One full synchronisation run; gives the number of items that failed in it.
        std::function<QCoro::Task<int>()> synchronize;
        std::function<QCoro::Task<>()> restoreCart;
        std::function<QCoro::Task<>()> restoreShift;
        // Has the session and the register context evaluated again.
        std::function<void()> invalidateSession;
    };

    explicit LoginController(Collaborators collaborators) : _c(std::move(collaborators)) {}

    // `phoneDigits` are the eight local digits. Raises the failure of whichever step failed (the
    // sign-in's own failure as it is; later ones after signing the account out again).
    QCoro::Task<AuthLoginMode> signIn(QString password, QString phoneDigits,
                                      std::function<void(LoginProgress)> progress);

private:
    QCoro::Task<AuthLoginMode> prepare(AuthLoginMode mode, QString phoneDigits,
                                       std::function<void(LoginProgress)> progress);

    Collaborators _c;
};

extern const Provider<LoginController> loginControllerProvider;

} // namespace tpos
