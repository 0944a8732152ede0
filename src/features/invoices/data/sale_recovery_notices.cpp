#include "features/invoices/data/sale_recovery_notices.h"

#include "core/utils/json_read.h"

#include <algorithm>
#include <stdexcept>

namespace tpos {

const Provider<SaleRecoveryNotices> saleRecoveryNoticesProvider{
    "saleRecoveryNotices", [](ProviderContainer& container) {
        return std::make_shared<SaleRecoveryNotices>(container.read(offlineStoreProvider));
    }};

SaleRecoveryNotice SaleRecoveryNotice::fromJson(const Json& record) {
    SaleRecoveryNotice notice;
    notice.invoiceUuid = JsonRead::text(record, {"invoice_uuid"}).value_or(QString());
    notice.order = JsonRead::text(record, {"order"});
    notice.receiptQueued = JsonRead::boolean(record, {"receipt_queued"}).value_or(true);
    notice.receiptSentBeforeStop = JsonRead::boolean(record, {"receipt_sent_before_stop"}).value_or(false);
    notice.createdAt = JsonRead::time(record, {"created_at"}).value_or(UtcTime());
    return notice;
}

Json SaleRecoveryNotice::toJson() const {
    Json record = Json::object();
    record["invoice_uuid"] = invoiceUuid;
    record["order"] = JsonRead::textOrNull(order);
    record["receipt_queued"] = receiptQueued;
    record["receipt_sent_before_stop"] = receiptSentBeforeStop;
    record["created_at"] = createdAt.toIsoString();
    return record;
}

SaleRecoveryNotices::SaleRecoveryNotices(std::shared_ptr<OfflineStore> store,
                                         std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _clock(std::move(clock)) {
    if (!_store || !_clock) throw std::invalid_argument("SaleRecoveryNotices needs a store and a clock");
}

QCoro::Task<> SaleRecoveryNotices::add(PosInvoice invoice, bool receiptQueued, bool receiptSentBeforeStop) {
    SaleRecoveryNotice notice;
    notice.invoiceUuid = invoice.localOfflineUuid;
    notice.order = invoice.displayOrderNumber();
    if (!notice.order) notice.order = invoice.invoiceNumber;
    notice.receiptQueued = receiptQueued;
    notice.receiptSentBeforeStop = !receiptQueued && receiptSentBeforeStop;
    notice.createdAt = _clock->now();
    auto writing = _store->put(collection, notice.invoiceUuid, notice.toJson());
    co_await std::move(writing);
}

QCoro::Task<std::vector<SaleRecoveryNotice>> SaleRecoveryNotices::pending() {
    std::vector<SaleRecoveryNotice> notices;
    for (const OfflineStoreEntry& entry : co_await _store->getAllEntries(collection)) {
        SaleRecoveryNotice notice = SaleRecoveryNotice::fromJson(entry.value);
        if (notice.invoiceUuid.isEmpty()) notice.invoiceUuid = entry.key;
        notices.push_back(std::move(notice));
    }
    std::stable_sort(
        notices.begin(), notices.end(),
        [](const SaleRecoveryNotice& a, const SaleRecoveryNotice& b) { return a.createdAt < b.createdAt; });
    co_return notices;
}

QCoro::Task<> SaleRecoveryNotices::shown(QString invoiceUuid) {
    co_await _store->remove(collection, invoiceUuid);
}

QCoro::Task<> SaleRecoveryNotices::owe(QString invoiceUuid, QString cartSessionId) {
    Json record = Json::object();
    record["invoice_uuid"] = invoiceUuid;
    record["cart_session_id"] = cartSessionId;
    auto writing = _store->put(owedCollection, invoiceUuid, std::move(record));
    co_await std::move(writing);
}

QCoro::Task<std::vector<OwedPostSale>> SaleRecoveryNotices::owed() {
    std::vector<OwedPostSale> owed;
    for (const OfflineStoreEntry& entry : co_await _store->getAllEntries(owedCollection)) {
        OwedPostSale step;
        step.invoiceUuid = JsonRead::text(entry.value, {"invoice_uuid"}).value_or(entry.key);
        step.cartSessionId = JsonRead::text(entry.value, {"cart_session_id"}).value_or(QString());
        if (!step.invoiceUuid.isEmpty()) owed.push_back(std::move(step));
    }
    co_return owed;
}

QCoro::Task<> SaleRecoveryNotices::settled(QString invoiceUuid) {
    co_await _store->remove(owedCollection, invoiceUuid);
}

} // namespace tpos
