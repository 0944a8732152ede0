#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/staff/models/employee.h"

#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// The terminal's copy of the store's staff (collection "employees", key = employee id), PIN hashes
// included, so that PIN sign-in works without the server.
class EmployeeLocalRepository {
public:
    explicit EmployeeLocalRepository(std::shared_ptr<OfflineStore> store) : _store(std::move(store)) {}

    static constexpr const char* collection = "employees";

    // Every cached employee; an active one only when it has a PIN hash (it could not sign in
    // offline otherwise), an inactive one always.
    QCoro::Task<std::vector<Employee>> all();
    // Every cached employee, also the active ones without a PIN hash: what a check of the cache's
    // completeness must look at.
    QCoro::Task<std::vector<Employee>> allCached();
    QCoro::Task<std::optional<Employee>> find(QString id);
    QCoro::Task<> save(Employee employee);
    QCoro::Task<> remove(QString id);

private:
    std::shared_ptr<OfflineStore> _store;
};

extern const Provider<EmployeeLocalRepository> employeeLocalRepositoryProvider;

} // namespace tpos
