#include "features/staff/application/employee_controller.h"

#include "core/errors/app_exception.h"

#include <QSet>

namespace tpos {

EmployeeController::EmployeeController(std::shared_ptr<EmployeeRemoteRepository> remote,
                                       std::shared_ptr<EmployeeLocalRepository> local,
                                       ContextReloader reloadContext)
    : StateNotifier(EmployeeListState::loading()), _remote(std::move(remote)), _local(std::move(local)),
      _reloadContext(std::move(reloadContext)) {}

std::vector<Employee> EmployeeController::sorted(std::vector<Employee> employees) {
    std::stable_sort(employees.begin(), employees.end(), [](const Employee& a, const Employee& b) {
        if (a.active != b.active) return a.active;
        return a.name.toLower() < b.name.toLower();
    });
    return employees;
}

QCoro::Task<std::vector<Employee>> EmployeeController::loadServerFirst() {
    const std::vector<Employee> local = co_await _local->all();
    try {
        std::vector<Employee> server = co_await _remote->all();
        // A server list without PIN hashes keeps the cached ones, so offline sign-in still works.
        for (Employee& employee : server) {
            if (employee.hasHashedPin()) continue;
            for (const Employee& cached : local) {
                if (cached.id == employee.id && cached.hasHashedPin())
                    employee = employee.copyWith(cached.pinHash);
            }
        }
        QSet<QString> serverIds;
        for (const Employee& employee : server)
            serverIds.insert(employee.id);
        for (const Employee& cached : local) {
            if (!serverIds.contains(cached.id)) co_await _local->remove(cached.id);
        }
        for (const Employee& employee : server)
            co_await _local->save(employee);
        co_return sorted(std::move(server));
    } catch (...) {
        if (local.empty()) throw;
    }
    co_return sorted(local);
}

QCoro::Task<> EmployeeController::build() {
    co_await refreshFromServer();
}

QCoro::Task<> EmployeeController::refreshFromServer() {
    setState(EmployeeListState::loading(state().value()));
    try {
        std::vector<Employee> employees = co_await loadServerFirst();
        setState(EmployeeListState::data(std::move(employees)));
    } catch (const std::exception& error) {
        setState(EmployeeListState::error(errorDisplayText(error)));
    }
}

QCoro::Task<> EmployeeController::fullSync() {
    const std::vector<Employee> previous = currentList();
    try {
        if (_reloadContext) co_await _reloadContext();
        std::vector<Employee> employees = co_await loadServerFirst();
        setState(EmployeeListState::data(std::move(employees)));
    } catch (...) {
        setState(EmployeeListState::data(previous));
        throw;
    }
}

QCoro::Task<> EmployeeController::saveEmployee(Employee employee, QString accountPassword) {
    const std::vector<Employee> remembered = currentList();
    setState(EmployeeListState::loading(remembered));
    try {
        const QString givenId = employee.id;
        const Employee saved = co_await _remote->save(std::move(employee), accountPassword);
        if (!givenId.isEmpty() && saved.id != givenId) co_await _local->remove(givenId);
        co_await _local->save(saved);
        std::vector<Employee> next;
        for (const Employee& other : remembered) {
            if (other.id != givenId && other.id != saved.id) next.push_back(other);
        }
        next.push_back(saved);
        setState(EmployeeListState::data(sorted(std::move(next))));
    } catch (...) {
        setState(EmployeeListState::data(remembered));
        throw;
    }
}

QCoro::Task<> EmployeeController::deleteEmployee(QString id, QString accountPassword) {
    const std::vector<Employee> remembered = currentList();
    setState(EmployeeListState::loading(remembered));
    try {
        co_await _remote->remove(id, std::move(accountPassword));
        co_await _local->remove(id);
        std::vector<Employee> next;
        for (const Employee& other : remembered) {
            if (other.id != id) next.push_back(other);
        }
        setState(EmployeeListState::data(std::move(next)));
    } catch (...) {
        setState(EmployeeListState::data(remembered));
        throw;
    }
}

} // namespace tpos
