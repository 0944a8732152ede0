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
    const QString line = addressLine.trimmed();
    const QString label = addressLabel.trimmed();
    if (!line.isEmpty()) {
        auto found = std::find_if(
            customer.addresses.begin(), customer.addresses.end(), [&](const PosCustomerAddress& address) {
                return address.addressLine1.trimmed().compare(line, Qt::CaseInsensitive) == 0;
            });
        if (found != customer.addresses.end()) {
            found->title = label.isEmpty() ? found->title : label;
            found->addressLine1 = line;
            found->updatedAt = now;
        } else {
            customer.addresses.push_back({_newId(), label, line, now});
        }
    }
    customer.uuid = existing ? existing->uuid : _newId();
    const QString trimmedName = name.trimmed();
    customer.name = !trimmedName.isEmpty() ? trimmedName : existing ? existing->name : QString();
    customer.phone = phone;
    customer.updatedAt = now;

    // A create that never reached the queue is still owed to the server, whatever came since.
    QString operation = existing ? QStringLiteral("update") : QStringLiteral("create");
    if (existing) {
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
        throw AppException(QStringLiteral("Customer saved on this device but not queued for the server: ") +
                               QString::fromUtf8(error.what()),
                           AppExceptionType::unknown, std::nullopt, QStringLiteral("customer_not_queued"));
    }

    auto writeClean = _store->put(collection, customer.uuid, customer.toJson());
    co_await std::move(writeClean);
    co_return customer;
}

} // namespace tpos
