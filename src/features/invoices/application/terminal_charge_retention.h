#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "core/utils/utc_time.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

class SaleCommitRepository;
class TerminalChargeRepository;

// How long a settled terminal charge record stays after its last change.
inline constexpr std::int64_t terminalChargeRetentionDays = 30;

struct TerminalChargeRetentionResult {
    int removed = 0; // records removed
    int kept = 0;    // records left in place (recent, uncertain or not reconciled)

    friend bool operator==(const TerminalChargeRetentionResult&,
                           const TerminalChargeRetentionResult&) = default;
};

// Removes the terminal charge records of cart sessions that are settled, once every record of the
// session is older than the retention period. A session is settled when
// - none of its records is pending (a pending charge may have taken money: it is never removed), and
// - it is not the cart's current session (that cart may still be paid, and a removed refusal would
//   give the next attempt the refused key back), and
// - either nothing was taken (every record refused), or the session's sale is saved
//   (localComplete or later) and its invoice holds every approved charge (method, amount and
//   terminal transaction).
// Anything else stays, whatever its age. An unreadable cart leaves every record in place.
QCoro::Task<TerminalChargeRetentionResult>
pruneSettledTerminalCharges(std::shared_ptr<OfflineStore> store,
                            std::shared_ptr<TerminalChargeRepository> charges,
                            std::shared_ptr<SaleCommitRepository> commits, UtcTime now);

// The start-up step, after the sale recovery: runs the retention on the container's store and
// logs a failure instead of stopping start-up.
void pruneSettledTerminalChargesAtStartup(ProviderContainer& container);

} // namespace tpos
