#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/async_value.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "features/staff/data/employee_local_repository.h"
#include "features/staff/models/employee.h"

#include <memory>
#include <optional>

namespace tpos {

using ActiveEmployeeState = AsyncValue<std::optional<Employee>>;

// The employee working at the terminal: the one who last entered a correct PIN. Kept across
// restarts by id (metadata "active_employee_id") and read back from the staff cache. A session read
// back so was not entered in this run of the program: the staff selection, where a restarted
// terminal starts, ends it without asking anything, so the terminal asks for a PIN again.
class EmployeeSessionController : public StateNotifier<ActiveEmployeeState> {
public:
    EmployeeSessionController(std::shared_ptr<OfflineStore> store,
                              std::shared_ptr<EmployeeLocalRepository> staff);

    // Reads the stored session; an id whose record left the staff cache means nobody is active.
    QCoro::Task<> build();
    // Stores the employee's id, name and role, then makes it the active one.
    QCoro::Task<> activate(Employee employee);
    // Stores nobody, then makes nobody active.
    QCoro::Task<> clear();

    // The active employee; none while loading, failed, or when nobody is active.
    std::optional<Employee> current() const;
    // Whether the active employee entered their PIN in this run (`activate`), rather than being read
    // back from an earlier run.
    bool activatedThisRun() const { return _activatedThisRun; }

private:
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<EmployeeLocalRepository> _staff;
    bool _activatedThisRun = false;
};

extern const Provider<EmployeeSessionController> activeEmployeeProvider;

} // namespace tpos
