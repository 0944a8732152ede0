#include "features/staff/data/employee_local_repository.h"

namespace tpos {

const Provider<EmployeeLocalRepository> employeeLocalRepositoryProvider{
    "employeeLocalRepository", [](ProviderContainer& container) {
        return std::make_shared<EmployeeLocalRepository>(container.read(offlineStoreProvider));
    }};

QCoro::Task<std::vector<Employee>> EmployeeLocalRepository::all() {
    const std::vector<Json> records = co_await _store->getAll(QString::fromLatin1(collection));
    std::vector<Employee> employees;
    for (const Json& record : records) {
        Employee employee = Employee::fromJson(record);
        if (!employee.active || employee.hasHashedPin()) employees.push_back(std::move(employee));
    }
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
