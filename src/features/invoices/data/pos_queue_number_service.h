#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/serial_chain.h"

#include <qcorotask.h>

#include <QString>
#include <QTimeZone>
#include <memory>

namespace tpos {

// One allocated queue number, e.g. 26001-T001-00001 (year, day of the year, ticket slot, sequence).
struct PosQueueNumberAllocation {
    QString queueNumber;
    QString businessDate; // YYYY-MM-DD
    int sequence = 0;     // 1..99999

    friend bool operator==(const PosQueueNumberAllocation&, const PosQueueNumberAllocation&) = default;
};

// Hands out the queue numbers customers are called by: per device and business day, offline, with
// the ticket slot and business time zone the server assigns in the register context's offline
// settings. The last sequence of every day is kept in the offline store's metadata, so a number is
// never handed out twice on one business day, also across restarts. All allocations of the process
// run one after another.
class PosQueueNumberService {
public:
    static constexpr int maxSequence = 99'999;
    static constexpr int maxOffsetMinutes = 840;

    // `localZone` is the device's zone, used only when the settings give no business offset.
    explicit PosQueueNumberService(std::shared_ptr<OfflineStore> store,
                                   std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                                   QTimeZone localZone = QTimeZone::systemTimeZone());

    // Fails with an AppException (validation) coded "pos_device_identity_required",
    // "pos_ticket_slot_required", "pos_device_clock_moved_backwards" or
    // "pos_queue_daily_limit_reached"; none of them changes the stored sequence.
    QCoro::Task<PosQueueNumberAllocation> allocate(QString deviceId);
    // Fails as `allocate` would now, without taking a number or writing anything.
    QCoro::Task<> checkReady(QString deviceId);

private:
    static SerialChain& chain(); // shared by every instance: numbers are per device, not per service

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
    QTimeZone _localZone;
};

extern const Provider<PosQueueNumberService> posQueueNumberServiceProvider;

} // namespace tpos
