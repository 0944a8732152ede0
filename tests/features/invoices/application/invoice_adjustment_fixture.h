#pragma once

#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_queue.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/application/invoice_adjustment_service.h"
#include "features/invoices/data/invoice_adjustment_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/journaling_store.h"

#include <memory>

namespace adjustment_test {

using namespace tpos;

const UtcTime kAdjustmentNow = UtcTime::fromMillis(1'760'000'000'000);

inline Employee employeeWith(std::initializer_list<EmployeeFlag> granted) {
    Employee employee;
    employee.id = QStringLiteral("e-1");
    employee.name = QStringLiteral("Huda");
    for (EmployeeFlag flag : granted)
        employee.permissions[static_cast<std::size_t>(flag)] = true;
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
    invoice.createdAt = kAdjustmentNow;
    return invoice;
}

// One terminal's store and the services over it, the way the process builds them. Writes are
// journaled, and the store can be stopped at a chosen write as if the process were killed there.
struct AdjustmentTerminal {
    std::shared_ptr<tpos::testing::FailingOfflineStore> failing;
    std::shared_ptr<JournalingStore> store;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kAdjustmentNow);
    std::optional<Employee> employee = employeeWith({EmployeeFlag::voidOrders, EmployeeFlag::refund});
    int nextId = 0;
    std::unique_ptr<InvoiceAdjustmentService> service;

    explicit AdjustmentTerminal(std::shared_ptr<OfflineStore> inner = std::make_shared<MemoryOfflineStore>())
        : failing(std::make_shared<tpos::testing::FailingOfflineStore>(std::move(inner))),
          store(std::make_shared<JournalingStore>(failing)) {
        service = std::make_unique<InvoiceAdjustmentService>(
            store, [this] { return employee; }, [this] { return QStringLiteral("op-%1").arg(++nextId); },
            clock);
    }

    void save(const PosInvoice& invoice) { await(PosInvoiceLocalRepository(store).save(invoice)); }
    // The sale as the sale commit leaves it: stored and its stock taken.
    void sell(const PosInvoice& invoice) {
        save(invoice);
        await(LocalStockRepository(store, clock).applySale(invoice.stockSale()));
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
