#include "features/staff/data/employee_pin_attempt_repository.h"

#include "core/utils/json_read.h"

namespace tpos {

const Provider<EmployeePinAttemptRepository> employeePinAttemptRepositoryProvider{
    "employeePinAttemptRepository", [](ProviderContainer& container) {
        return std::make_shared<EmployeePinAttemptRepository>(container.read(offlineStoreProvider),
                                                              std::make_shared<SystemClock>());
    }};

EmployeePinAttemptRepository::EmployeePinAttemptRepository(std::shared_ptr<OfflineStore> store,
                                                           std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _clock(std::move(clock)) {}

QCoro::Task<> EmployeePinAttemptRepository::clear() {
    co_await _store->setMetadata(QString::fromLatin1(metadataKey), Json(nullptr));
}

QCoro::Task<std::optional<std::chrono::seconds>> EmployeePinAttemptRepository::recordFailure() {
    const Json state = co_await _store->getMetadata(QString::fromLatin1(metadataKey));
    const std::int64_t failures = (state.is_object() ? JsonRead::integerOr(state, {"failures"}, 0) : 0) + 1;
    Json next = Json::object();
    next["failures"] = failures;
    std::optional<std::chrono::seconds> pause;
    if (failures >= failuresBeforeLock) {
        const std::int64_t doublings = std::min<std::int64_t>(failures - failuresBeforeLock, 20);
        pause = std::min(longestPause, firstPause * (std::int64_t{1} << doublings));
        next["locked_until"] = _clock->now().addSeconds(pause->count()).toIsoString();
    }
    co_await _store->setMetadata(QString::fromLatin1(metadataKey), next);
    co_return pause;
}

QCoro::Task<std::optional<std::chrono::seconds>> EmployeePinAttemptRepository::lockRemaining() {
    const Json state = co_await _store->getMetadata(QString::fromLatin1(metadataKey));
    if (!state.is_object()) co_return std::nullopt;
    const std::optional<UtcTime> until = JsonRead::time(state, {"locked_until"});
    if (!until) co_return std::nullopt;
    const std::int64_t leftMicros = until->micros() - _clock->now().micros();
    if (leftMicros <= 0) co_return std::nullopt;
    co_return std::chrono::seconds((leftMicros + 999999) / 1000000);
}

} // namespace tpos
