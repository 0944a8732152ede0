#include "features/staff/data/employee_local_repository.h"

namespace tpos {

const Provider<EmployeeLocalRepository> employeeLocalRepositoryProvider{
    "employeeLocalRepository", [](ProviderContainer& container) {
        return std::make_shared<EmployeeLocalRepository>(container.read(offlineStoreProvider));
    }};

QCoro::Task<std::vector<Employee>> EmployeeLocalRepository::all() {
    std::vector<Employee> employees = co_await allCached();
    std::erase_if(employees,
                  [](const Employee& employee) { return employee.active && !employee.hasHashedPin(); });
    co_return employees;
}

QCoro::Task<std::vector<Employee>> EmployeeLocalRepository::allCached() {
    const std::vector<Json> records = co_await _store->getAll(QString::fromLatin1(collection));
    std::vector<Employee> employees;
    employees.reserve(records.size());
    for (const Json& record : records)
        employees.push_back(Employee::fromJson(record));
    co_return employees;
}

QCoro::Task<std::optional<Employee>> EmployeeLocalRepository::find(QString id) {
    const std::optional<Json> record = co_await _store->get(QString::fromLatin1(collection), id);
    if (!record) co_return std::nullopt;
    co_return Employee::fromJson(*record);
}

QCoro::Task<> EmployeeLocalRepository::save(Employee employee) {
    co_await _store->put(QString::fromLatin1(collection), employee.id, employee.toJson());
}

QCoro::Task<> EmployeeLocalRepository::remove(QString id) {
    co_await _store->remove(QString::fromLatin1(collection), id);
}

} // namespace tpos
