#include "features/auth/presentation/staff/employee_management_texts.h"

#include "core/errors/app_exception.h"
#include "features/auth/application/friendly_pos_login_error.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/staff/employee_management_page.h"

namespace tpos {

QString EmployeeManagementTexts::staffChangeFailure(const std::exception& error) const {
    if (const auto* refusal = dynamic_cast<const AppException*>(&error)) {
        if (AccountPasswordException::isWrongCredentials(*refusal)) return passwordWrong();
        // No answer at all: nothing reached a server that could have changed anything.
        if (!refusal->statusCode() && refusal->isUnreachable()) return serverUnreachable();
        return EmployeeManagementPage::cleanError(errorDisplayText(error, languageCode()));
    }
    return EmployeeManagementPage::cleanError(errorDisplayText(error, languageCode()));
}

QString EmployeeManagementTexts::passwordCheckFailure(std::exception_ptr error) const {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AccountPasswordException& refusal) {
        switch (refusal.reason()) {
        case AccountPasswordException::Reason::wrong: return passwordWrong();
        case AccountPasswordException::Reason::uncheckable: return passwordUncheckable();
        case AccountPasswordException::Reason::locked: return errorDisplayText(refusal, languageCode());
        }
    } catch (...) {
    }
    return friendlyPosLoginError(error, isArabic());
}

} // namespace tpos
