#include "features/staff/application/employee_session_controller.h"

#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"

namespace tpos {

const Provider<EmployeeSessionController> activeEmployeeProvider{
    "activeEmployee", [](ProviderContainer& container) {
        auto controller = std::make_shared<EmployeeSessionController>(
            container.read(offlineStoreProvider), container.read(employeeLocalRepositoryProvider));
        std::weak_ptr<EmployeeSessionController> weak = controller;
        runDetached(QStringLiteral("employee.session.build"), [weak]() -> QCoro::Task<> {
            if (auto self = weak.lock()) co_await self->build();
        });
        return controller;
    }};

namespace {
const QString keyId = QStringLiteral("active_employee_id");
const QString keyName = QStringLiteral("active_employee_name");
const QString keyRole = QStringLiteral("active_employee_role");
} // namespace

EmployeeSessionController::EmployeeSessionController(std::shared_ptr<OfflineStore> store,
                                                     std::shared_ptr<EmployeeLocalRepository> staff)
    : StateNotifier(ActiveEmployeeState::loading()), _store(std::move(store)), _staff(std::move(staff)) {}

std::optional<Employee> EmployeeSessionController::current() const {
    if (state().kind() != ActiveEmployeeState::Kind::data || !state().value()) return std::nullopt;
    return *state().value();
}

QCoro::Task<> EmployeeSessionController::build() {
    try {
        const Json stored = co_await _store->getMetadata(keyId);
        const QString id = JsonRead::asRawText(stored).value_or(QString());
        std::optional<Employee> employee;
        if (!stored.is_null() && !id.isEmpty()) employee = co_await _staff->find(id);
        _activatedThisRun = false;
        setState(ActiveEmployeeState::data(std::move(employee)));
    } catch (const std::exception& error) {
        setState(ActiveEmployeeState::error(errorDisplayText(error)));
    }
}

QCoro::Task<> EmployeeSessionController::activate(Employee employee) {
    const std::pair<QString, Json> values[] = {
        {keyId, Json(employee.id)}, {keyName, Json(employee.name)}, {keyRole, Json(employee.role)}};
    for (const auto& [key, value] : values) {
        auto write = _store->setMetadata(key, value);
        co_await std::move(write);
    }
    _activatedThisRun = true;
    setState(ActiveEmployeeState::data(std::move(employee)));
}

QCoro::Task<> EmployeeSessionController::clear() {
    const QString keys[] = {keyId, keyName, keyRole};
    for (const QString& key : keys) {
        auto write = _store->setMetadata(key, Json(nullptr));
        co_await std::move(write);
    }
    _activatedThisRun = false;
    setState(ActiveEmployeeState::data(std::nullopt));
}

} // namespace tpos
