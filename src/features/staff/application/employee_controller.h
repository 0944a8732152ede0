#pragma once

#include "core/utils/async_value.h"
#include "core/utils/provider_container.h"
#include "core/utils/state_notifier.h"
#include "features/staff/data/employee_local_repository.h"
#include "features/staff/data/employee_remote_repository.h"

#include <functional>
#include <memory>
#include <vector>

namespace tpos {

using EmployeeListState = AsyncValue<std::vector<Employee>>;

// The staff list the employee screens watch: the server's list when it answers (cached locally,
// PIN hashes kept), else the cached one. Sorted: active employees first, then by name.
class EmployeeController : public StateNotifier<EmployeeListState> {
public:
    // Reloads the register context (which also brings the staff records of the register).
    using ContextReloader = std::function<QCoro::Task<>()>;

    EmployeeController(std::shared_ptr<EmployeeRemoteRepository> remote,
                       std::shared_ptr<EmployeeLocalRepository> local, ContextReloader reloadContext = {});

    QCoro::Task<> build();
    QCoro::Task<> refreshFromServer();
    QCoro::Task<> fullSync();
    QCoro::Task<> saveEmployee(Employee employee, QString accountPassword);
    QCoro::Task<> deleteEmployee(QString id, QString accountPassword);

    static std::vector<Employee> sorted(std::vector<Employee> employees);

private:
    QCoro::Task<std::vector<Employee>> loadServerFirst();
    std::vector<Employee> currentList() const { return state().value().value_or(std::vector<Employee>{}); }

    std::shared_ptr<EmployeeRemoteRepository> _remote;
    std::shared_ptr<EmployeeLocalRepository> _local;
    ContextReloader _reloadContext;
};

// Defined by the composition root (app/): its reloader reads the register context.
extern const Provider<EmployeeController> employeeControllerProvider;

} // namespace tpos
