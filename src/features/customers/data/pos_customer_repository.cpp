#include "features/customers/data/pos_customer_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"

#include <algorithm>
#include <stdexcept>

namespace tpos {

const Provider<PosCustomerRepository> posCustomerRepositoryProvider{
    "posCustomerRepository", [](ProviderContainer& container) {
        auto store = container.read(offlineStoreProvider);
        auto queue = std::make_shared<OfflineQueue>(store);
        return std::make_shared<PosCustomerRepository>(store, queue);
    }};

namespace {

bool contains(const QString& text, const QString& part) {
    return text.toLower().contains(part);
}

bool matches(const PosCustomer& customer, const QString& text, const QString& key) {
    if (!text.isEmpty() && (contains(customer.name, text) || contains(customer.phone, text))) return true;
    if (!key.isEmpty() && PosCustomer::phoneSearchKey(customer.phone).contains(key)) return true;
    if (text.isEmpty()) return false;
    return std::any_of(customer.addresses.begin(), customer.addresses.end(),
                       [&](const PosCustomerAddress& a) {
                           return contains(a.title, text) || contains(a.addressLine1, text);
                       });
}

} // namespace

PosCustomerRepository::PosCustomerRepository(std::shared_ptr<OfflineStore> store,
                                             std::shared_ptr<OfflineQueue> queue, UuidGenerator newId,
                                             std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _queue(std::move(queue)), _newId(std::move(newId)), _clock(std::move(clock)) {
    if (!_store || !_queue || !_newId || !_clock)
        throw std::invalid_argument("PosCustomerRepository needs a store, a queue, an id source and a clock");
}

QCoro::Task<std::vector<PosCustomer>> PosCustomerRepository::all() {
    const std::vector<OfflineStoreEntry> records = co_await _store->getAllEntries(collection);
    std::vector<PosCustomer> customers;
    customers.reserve(records.size());
    for (const OfflineStoreEntry& record : records) {
        try {
            PosCustomer customer = PosCustomer::fromJson(record.value);
            if (!customer.uuid.isEmpty()) customers.push_back(std::move(customer));
        } catch (const std::exception& error) {
            // One damaged record must not empty the customer book.
            AppLogger::event(QStringLiteral("customers.record_skipped"),
                             {{"key", record.key}, {"reason", QString::fromUtf8(error.what())}});
        }
    }
    std::stable_sort(customers.begin(), customers.end(),
                     [](const PosCustomer& a, const PosCustomer& b) { return a.updatedAt > b.updatedAt; });
    co_return customers;
}

QCoro::Task<std::optional<PosCustomer>> PosCustomerRepository::findByPhone(QString phone) {
    const QString key = PosCustomer::phoneSearchKey(phone);
    if (key.isEmpty()) co_return std::nullopt;
    const std::vector<PosCustomer> customers = co_await all();
    for (const PosCustomer& customer : customers) {
        if (PosCustomer::phoneSearchKey(customer.phone) == key) co_return customer;
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<PosCustomer>> PosCustomerRepository::search(QString query) {
    const QString text = query.trimmed().toLower();
    const QString key = PosCustomer::phoneSearchKey(query);
    std::vector<PosCustomer> customers = co_await all();
    if (text.isEmpty() && key.isEmpty()) co_return customers;
    std::erase_if(customers, [&](const PosCustomer& customer) { return !matches(customer, text, key); });
    co_return customers;
}

namespace {

// The stored addresses with a typed one laid over them: a line equal to a stored one (ignoring
// blanks around it and case) replaces it and keeps its uuid, any other line is added.
void mergeAddress(std::vector<PosCustomerAddress>& addresses, const QString& addressLine,
                  const QString& addressLabel, UtcTime now, const UuidGenerator& newId) {
    const QString line = addressLine.trimmed();
    const QString label = addressLabel.trimmed();
    if (line.isEmpty()) return;
    auto found = std::find_if(addresses.begin(), addresses.end(), [&](const PosCustomerAddress& address) {
        return address.addressLine1.trimmed().compare(line, Qt::CaseInsensitive) == 0;
    });
    if (found != addresses.end()) {
        found->title = label.isEmpty() ? found->title : label;
        found->addressLine1 = line;
        found->updatedAt = now;
    } else {
        addresses.push_back({newId(), label, line, now});
    }
}

} // namespace

QCoro::Task<PosCustomer> PosCustomerRepository::save(QString phone, QString name, QString addressLine,
                                                     QString addressLabel) {
    phone = phone.trimmed();
    if (PosCustomer::phoneSearchKey(phone).isEmpty())
        throw std::invalid_argument("Customer phone is required");

    auto lookup = findByPhone(phone);
    const std::optional<PosCustomer> existing = co_await std::move(lookup);
    const UtcTime now = _clock->now();

    PosCustomer customer;
    customer.addresses = existing ? existing->addresses : std::vector<PosCustomerAddress>{};
    mergeAddress(customer.addresses, addressLine, addressLabel, now, _newId);
    customer.uuid = existing ? existing->uuid : _newId();
    const QString trimmedName = name.trimmed();
    customer.name = !trimmedName.isEmpty() ? trimmedName : existing ? existing->name : QString();
    customer.phone = phone;
    customer.updatedAt = now;
    auto storing = store(std::move(customer), existing.has_value());
    co_return co_await std::move(storing);
}

QCoro::Task<PosCustomer> PosCustomerRepository::update(QString uuid, QString phone, QString name,
                                                       QString addressLine, QString addressLabel) {
    phone = phone.trimmed();
    const QString key = PosCustomer::phoneSearchKey(phone);
    if (key.isEmpty()) throw std::invalid_argument("Customer phone is required");

    auto reading = all();
    const std::vector<PosCustomer> customers = co_await std::move(reading);
    const auto edited = std::find_if(customers.begin(), customers.end(),
                                     [&](const PosCustomer& customer) { return customer.uuid == uuid; });
    if (edited == customers.end()) {
        throw AppException(TableText{screenKey("customerServiceNotStored")}, AppExceptionType::validation,
                           std::nullopt, QStringLiteral("customer_not_found"));
    }
    // The phone is how customers are found: one phone, one customer.
    for (const PosCustomer& other : customers) {
        if (other.uuid != uuid && PosCustomer::phoneSearchKey(other.phone) == key) {
            throw AppException(TableText{screenKey("customerServicePhoneTaken"), {{"{name}", other.name}}},
                               AppExceptionType::validation, std::nullopt,
                               QStringLiteral("customer_phone_taken"));
        }
    }
    const UtcTime now = _clock->now();
    PosCustomer customer = *edited;
    mergeAddress(customer.addresses, addressLine, addressLabel, now, _newId);
    const QString trimmedName = name.trimmed();
    if (!trimmedName.isEmpty()) customer.name = trimmedName;
    customer.phone = phone;
    customer.updatedAt = now;
    auto storing = store(std::move(customer), true);
    co_return co_await std::move(storing);
}

QCoro::Task<PosCustomer> PosCustomerRepository::store(PosCustomer customer, bool existed) {
    // A create that never reached the queue is still owed to the server, whatever came since.
    QString operation = existed ? QStringLiteral("update") : QStringLiteral("create");
    if (existed) {
        auto read = _store->get(collection, customer.uuid);
        const std::optional<Json> stored = co_await std::move(read);
        if (stored && stored->value(queuePendingKey, Json()) == "create")
            operation = QStringLiteral("create");
    }

    // Stored marked first: if the queue addition fails, the mark survives and the next save queues.
    Json marked = customer.toJson();
    marked[queuePendingKey] = operation;
    auto writeMarked = _store->put(collection, customer.uuid, std::move(marked));
    co_await std::move(writeMarked);

    const QString idempotencyKey = QStringLiteral("pos_customer:") + customer.uuid + QLatin1Char(':') +
                                   QString::number(customer.updatedAt.micros());
    try {
        auto enqueue = _queue->enqueue(QStringLiteral("pos_customer"), customer.uuid, operation,
                                       customer.toJson(), idempotencyKey);
        co_await std::move(enqueue);
    } catch (const std::exception& error) {
        AppLogger::event(QStringLiteral("customers.queue_failed"),
                         {{"uuid", customer.uuid}, {"reason", QString::fromUtf8(error.what())}});
        throw AppException(
            TableText{screenKey("customerServiceNotQueued"), {{"{error}", QString::fromUtf8(error.what())}}},
            AppExceptionType::unknown, std::nullopt, QStringLiteral("customer_not_queued"));
    }

    auto writeClean = _store->put(collection, customer.uuid, customer.toJson());
    co_await std::move(writeClean);
    co_return customer;
}

} // namespace tpos
