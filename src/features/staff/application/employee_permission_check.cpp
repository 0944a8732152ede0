#include "features/staff/application/employee_permission_check.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "features/staff/application/employee_session_controller.h"

namespace tpos {

ActiveEmployeeSource activeEmployeeSource(ProviderContainer& container) {
    // Read on the first question, not here: start-up builds some services before the session.
    auto session = std::make_shared<std::shared_ptr<EmployeeSessionController>>();
    ProviderContainer* source = &container;
    return [session, source] {
        if (!*session) *session = source->read(activeEmployeeProvider);
        return (*session)->current();
    };
}

void requireEmployeePermission(const ActiveEmployeeSource& activeEmployee, EmployeePermission permission,
                               const QString& code, const char* textKey) {
    const std::optional<Employee> employee = activeEmployee ? activeEmployee() : std::nullopt;
    if (employee && employeeHasPermission(*employee, permission)) return;
    throw AppException(TableText{textKey}, AppExceptionType::forbidden, std::nullopt, code);
}

} // namespace tpos
