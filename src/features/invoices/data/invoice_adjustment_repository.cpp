#include "features/invoices/data/invoice_adjustment_repository.h"

#include "core/errors/app_logger.h"

#include <algorithm>
#include <stdexcept>

namespace tpos {

InvoiceAdjustmentRepository::InvoiceAdjustmentRepository(std::shared_ptr<OfflineStore> store,
                                                         std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _clock(std::move(clock)) {
    if (!_store || !_clock)
        throw std::invalid_argument("InvoiceAdjustmentRepository needs a store and a clock");
}

QCoro::Task<> InvoiceAdjustmentRepository::put(InvoiceAdjustment adjustment) {
    auto write = _store->put(collection, adjustment.id, adjustment.toJson());
    co_await std::move(write);
}

QCoro::Task<> InvoiceAdjustmentRepository::remove(QString id) {
    auto write = _store->remove(collection, std::move(id));
    co_await std::move(write);
}

QCoro::Task<std::vector<InvoiceAdjustment>> InvoiceAdjustmentRepository::pending() {
    auto read = _store->getAllEntries(collection);
    const std::vector<OfflineStoreEntry> records = co_await std::move(read);
    std::vector<InvoiceAdjustment> adjustments;
    for (const OfflineStoreEntry& record : records) {
        try {
            adjustments.push_back(InvoiceAdjustment::fromJson(record.value, _clock->now()));
        } catch (const std::exception& error) {
            AppLogger::event(QStringLiteral("invoice_adjustments.record_skipped"),
                             {{"key", record.key}, {"reason", QString::fromUtf8(error.what())}});
        }
    }
    std::stable_sort(
        adjustments.begin(), adjustments.end(),
        [](const InvoiceAdjustment& a, const InvoiceAdjustment& b) { return a.createdAt < b.createdAt; });
    co_return adjustments;
}

QCoro::Task<std::vector<InvoiceAdjustment>> InvoiceAdjustmentRepository::pendingFor(QString invoiceUuid) {
    auto read = pending();
    std::vector<InvoiceAdjustment> adjustments = co_await std::move(read);
    std::erase_if(adjustments,
                  [&](const InvoiceAdjustment& adjustment) { return adjustment.invoiceUuid != invoiceUuid; });
    co_return adjustments;
}

} // namespace tpos
