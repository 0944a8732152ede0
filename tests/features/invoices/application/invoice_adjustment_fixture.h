#pragma once

#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_queue.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/application/invoice_adjustment_service.h"
#include "features/invoices/data/invoice_adjustment_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "support/async_test.h"

#include <qcorotimer.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace adjustment_test {

using namespace tpos;

const UtcTime kNow = UtcTime::fromMillis(1'760'000'000'000);

// A store in front of another that can be slow (so overlapping operations really overlap) and
// can refuse its Nth write as if the process had been killed there: the write never happens and
// nothing after it runs.
class FaultingStore final : public OfflineStore {
public:
    explicit FaultingStore(std::shared_ptr<OfflineStore> inner) : _inner(std::move(inner)) {}

    std::chrono::milliseconds delay{0};
    int failAtWrite = 0; // 1-based; 0 never fails
    int writes = 0;

    QCoro::Task<std::optional<Json>> get(QString collection, QString key) override {
        co_await pause();
        auto read = _inner->get(std::move(collection), std::move(key));
        co_return co_await std::move(read);
    }
    QCoro::Task<> put(QString collection, QString key, Json record) override {
        co_await pause();
        countWrite();
        auto write = _inner->put(std::move(collection), std::move(key), std::move(record));
        co_await std::move(write);
    }
    QCoro::Task<> remove(QString collection, QString key) override {
        co_await pause();
        countWrite();
        auto write = _inner->remove(std::move(collection), std::move(key));
        co_await std::move(write);
    }
    QCoro::Task<std::vector<OfflineStoreEntry>> getAllEntries(QString collection) override {
        co_await pause();
        auto read = _inner->getAllEntries(std::move(collection));
        co_return co_await std::move(read);
    }
    QCoro::Task<Json> getMetadata(QString key) override { return _inner->getMetadata(std::move(key)); }
    QCoro::Task<> setMetadata(QString key, Json value) override {
        countWrite();
        return _inner->setMetadata(std::move(key), std::move(value));
    }
    QCoro::Task<> clearAll() override { return _inner->clearAll(); }
    QCoro::Task<> flush() override {
        ++flushes;
        return _inner->flush();
    }

    int flushes = 0;

private:
    void countWrite() {
        ++writes;
        if (failAtWrite > 0 && writes == failAtWrite) throw std::runtime_error("killed at write");
    }
    QCoro::Task<> pause() {
        if (delay.count() > 0) co_await QCoro::sleepFor(delay);
    }

    std::shared_ptr<OfflineStore> _inner;
};

inline Employee employeeWith(std::initializer_list<EmployeePermission> granted) {
    Employee employee;
    employee.id = QStringLiteral("e-1");
    employee.name = QStringLiteral("Huda");
    for (EmployeePermission permission : granted) employee.permissions[static_cast<std::size_t>(permission)] = true;
    return employee;
}

inline CartItem trackedLine(QString productId, std::int64_t quantity, Fils unitPrice = 250) {
    CartItem line;
    line.productId = std::move(productId);
    line.name = line.productId;
    line.nameAr = line.productId; // a stored line reads its names back filled in
    line.nameEn = line.productId;
    line.quantity = quantity;
    line.unitPriceFils = unitPrice;
    line.stockQuantity = 10;
    line.trackInventory = true;
    return line;
}

// A paid retail sale of 3 x A and 1 x B for 1 KWD, paid with one card line with its digits.
inline PosInvoice paidInvoice(QString uuid = QStringLiteral("inv-1"), PosMode mode = PosMode::retailScanner) {
    PosInvoice invoice;
    invoice.localOfflineUuid = std::move(uuid);
    invoice.deviceId = QStringLiteral("12");
    invoice.posMode = mode;
    invoice.items = {trackedLine(QStringLiteral("A"), 3), trackedLine(QStringLiteral("B"), 1)};
    invoice.subtotalFils = 1000;
    invoice.totalFils = 1000;
    invoice.paidAmountFils = 1000;
    invoice.paymentMethod = QStringLiteral("card");
    invoice.manualPaymentLast4 = QStringLiteral("4242");
    invoice.manualPaymentNote = QStringLiteral("slip 7");
    PosPayment card;
    card.method = QStringLiteral("card");
    card.amountFils = 1000;
    card.manualPaymentLast4 = QStringLiteral("4242");
    invoice.payments = {card};
    invoice.createdAt = kNow;
    return invoice;
}

// One terminal's store and the services over it, the way the process builds them.
struct Terminal {
    std::shared_ptr<FaultingStore> store;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kNow);
    std::optional<Employee> employee =
        employeeWith({EmployeePermission::voidOrders, EmployeePermission::refund});
    int nextId = 0;
    std::unique_ptr<InvoiceAdjustmentService> service;

    explicit Terminal(std::shared_ptr<OfflineStore> inner = std::make_shared<MemoryOfflineStore>())
        : store(std::make_shared<FaultingStore>(std::move(inner))) {
        service = std::make_unique<InvoiceAdjustmentService>(
            store, [this] { return employee; },
            [this] { return QStringLiteral("op-%1").arg(++nextId); }, clock);
    }

    void save(const PosInvoice& invoice) { await(PosInvoiceLocalRepository(store).save(invoice)); }
    // The sale as the sale commit leaves it: stored and its stock taken.
    void sell(const PosInvoice& invoice) {
        save(invoice);
        await(LocalStockRepository(store, clock).applySale(invoice));
    }
    std::optional<PosInvoice> stored(const QString& uuid = QStringLiteral("inv-1")) {
        return await(PosInvoiceLocalRepository(store).find(uuid));
    }
    std::vector<OfflineQueueEntry> queue() { return await(OfflineQueue(store).all()); }
    std::size_t pendingAdjustments() {
        return await(store->getAllEntries(InvoiceAdjustmentRepository::collection)).size();
    }
    std::int64_t balance(const QString& key) {
        const auto record = await(store->get(LocalStockRepository::balances, key));
        return record ? record->value("quantity", std::int64_t{-999}) : -999;
    }
};

} // namespace adjustment_test
