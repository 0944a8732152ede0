#pragma once

#include "core/offline/offline_queue.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/uuid.h"
#include "features/customers/models/pos_customer.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// The terminal's customer book in "pos_customers": read, searched and saved here; every save goes
// to the server through the outbound queue.
class PosCustomerRepository {
public:
    static inline const QString collection = QStringLiteral("pos_customers");
    // Set on a stored customer whose queue entry could not be added; holds the operation still owed
    // to the server. The next save of the customer queues it and drops the mark.
    static constexpr const char* queuePendingKey = "queue_pending";

    PosCustomerRepository(std::shared_ptr<OfflineStore> store, std::shared_ptr<OfflineQueue> queue,
                          UuidGenerator newId = uuidV4,
                          std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // Most recently updated first. A record that cannot be read is logged and left out.
    QCoro::Task<std::vector<PosCustomer>> all();
    QCoro::Task<std::optional<PosCustomer>> findByPhone(QString phone);
    // Name, phone (as written and by key) and addresses; a blank query gives every customer.
    QCoro::Task<std::vector<PosCustomer>> search(QString query);
    // Creates or updates the customer with this phone (found by key). Throws std::invalid_argument
    // "Customer phone is required" when the phone has no digit (nothing written), and an
    // AppException when the record was stored but its queue entry could not be added (the record
    // is then marked, so the next save queues it).
    QCoro::Task<PosCustomer> save(QString phone, QString name, QString addressLine, QString addressLabel);
    // Changes the stored customer with this uuid and no other (the customers page's editor): its
    // phone, its name (a blank one keeps the stored name) and the address as `save` merges it.
    // Throws AppException (validation) "customer_phone_taken" when the phone's key belongs to another
    // customer and "customer_not_found" for an unknown uuid, writing nothing; the rest as `save`.
    QCoro::Task<PosCustomer> update(QString uuid, QString phone, QString name, QString addressLine,
                                    QString addressLabel);

private:
    // Stores the customer (marked until its queue entry is added) and queues its create or update.
    QCoro::Task<PosCustomer> store(PosCustomer customer, bool existed);

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<OfflineQueue> _queue;
    UuidGenerator _newId;
    std::shared_ptr<const Clock> _clock;
};

extern const Provider<PosCustomerRepository> posCustomerRepositoryProvider;

} // namespace tpos
