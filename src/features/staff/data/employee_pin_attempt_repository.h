#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"

#include <chrono>
#include <memory>
#include <optional>

namespace tpos {

// Wrong PINs typed on this terminal, kept in the offline store so that a restart does not reset
// them: four digits could otherwise be guessed offline in minutes. After five failures in a row
// every further failure locks PIN entry for a pause that doubles (30 s, 60 s, ... up to an hour).
// Counted for the terminal, not per employee, so cycling through employees gains nothing.
class EmployeePinAttemptRepository {
public:
    static constexpr const char* metadataKey = "employee_pin_attempt_state";
    static constexpr int failuresBeforeLock = 5;
    static constexpr std::chrono::seconds firstPause{30};
    static constexpr std::chrono::seconds longestPause{3600};

    EmployeePinAttemptRepository(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock);

    // Forgets every failure (after a verified PIN, a PIN reset or a deletion).
    QCoro::Task<> clear();
    // Counts one failure; returns the pause it starts, if any.
    QCoro::Task<std::optional<std::chrono::seconds>> recordFailure();
    // The time left before PIN entry opens again; none when it is open.
    QCoro::Task<std::optional<std::chrono::seconds>> lockRemaining();

private:
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
};

extern const Provider<EmployeePinAttemptRepository> employeePinAttemptRepositoryProvider;

} // namespace tpos
