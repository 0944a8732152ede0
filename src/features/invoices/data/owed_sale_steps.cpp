#include "features/invoices/data/owed_sale_steps.h"

#include "core/errors/app_logger.h"
#include "core/utils/json_read.h"

#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace tpos {

const Provider<OwedSaleSteps> owedSaleStepsProvider{"owedSaleSteps", [](ProviderContainer& container) {
                                                        return std::make_shared<OwedSaleSteps>(
                                                            container.read(offlineStoreProvider));
                                                    }};

namespace {

// A notice kept by a settled step; none for a step still owed. Its key names the sale, whatever the
// record says: the key is what settles, shows and removes it.
std::optional<SaleRecoveryNotice> noticeOf(const OfflineStoreEntry& entry) {
    const auto found = entry.value.find("notice");
    if (found == entry.value.end() || !found->is_object()) return std::nullopt;
    SaleRecoveryNotice notice = SaleRecoveryNotice::fromJson(*found);
    notice.invoiceUuid = entry.key;
    return notice;
}

// A notice of the earlier collection, which kept two flags where the ledger keeps the receipt's
// state: queued again after the restart, gone to the printer before the stop, or not queued at all.
SaleRecoveryNotice earlierNoticeOf(const OfflineStoreEntry& entry) {
    SaleRecoveryNotice notice;
    notice.invoiceUuid = entry.key;
    notice.order = JsonRead::text(entry.value, {"order"});
    const bool queued = JsonRead::boolean(entry.value, {"receipt_queued"}).value_or(true);
    const bool sentBeforeStop = JsonRead::boolean(entry.value, {"receipt_sent_before_stop"}).value_or(false);
    notice.receipt = queued           ? PaperState::printsByItself
                     : sentBeforeStop ? PaperState::mayHavePrinted
                                      : PaperState::waitsForSomeone;
    notice.createdAt = JsonRead::time(entry.value, {"created_at"}).value_or(UtcTime());
    return notice;
}

} // namespace

SaleRecoveryNotice SaleRecoveryNotice::fromJson(const Json& record) {
    SaleRecoveryNotice notice;
    notice.invoiceUuid = JsonRead::text(record, {"invoice_uuid"}).value_or(QString());
    notice.order = JsonRead::text(record, {"order"});
    notice.kitchenNotQueued = JsonRead::boolean(record, {"kitchen_not_queued"}).value_or(false);
    // The states an earlier version stored: one no reader knows is told as the one that asks for a
    // look at the paper; a receipt stored as null was told on a line of its own.
    if (const std::optional<QString> receipt = JsonRead::text(record, {"receipt"}))
        notice.receipt = paperStateFromName(*receipt).value_or(PaperState::mayHavePrinted);
    if (const std::optional<QString> kitchen = JsonRead::text(record, {"kitchen"}))
        notice.kitchen = paperStateFromName(*kitchen).value_or(PaperState::mayHavePrinted);
    notice.createdAt = JsonRead::time(record, {"created_at"}).value_or(UtcTime());
    return notice;
}

Json SaleRecoveryNotice::toJson() const {
    Json record = Json::object();
    record["invoice_uuid"] = invoiceUuid;
    record["order"] = JsonRead::textOrNull(order);
    record["kitchen_not_queued"] = kitchenNotQueued;
    // Where the paper stands is read when the notice is told; a state is kept only where one was
    // given (a notice of an earlier version's form).
    if (receipt) record["receipt"] = paperStateName(*receipt);
    if (kitchen) record["kitchen"] = paperStateName(*kitchen);
    record["created_at"] = createdAt.toIsoString();
    return record;
}

OwedSaleSteps::OwedSaleSteps(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _clock(std::move(clock)) {
    if (!_store || !_clock) throw std::invalid_argument("OwedSaleSteps needs a store and a clock");
}

QCoro::Task<bool> OwedSaleSteps::owe(QString invoiceUuid, QString cartSessionId, OwedKitchenLines kitchen) {
    const std::optional<Json> stored = co_await _store->get(collection, invoiceUuid);
    if (stored && noticeOf({invoiceUuid, *stored})) co_return false;
    Json record = Json::object();
    record["invoice_uuid"] = invoiceUuid;
    record["cart_session_id"] = cartSessionId;
    record["unsent_kitchen_lines"] = kitchen.toStored();
    auto writing = _store->put(collection, invoiceUuid, std::move(record));
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<std::vector<OwedSaleStep>> OwedSaleSteps::owed() {
    std::vector<OwedSaleStep> owed;
    for (const OfflineStoreEntry& entry : co_await _store->getAllEntries(collection)) {
        if (noticeOf(entry)) continue;
        OwedSaleStep step;
        // The ledger keeps a step under its sale's local UUID, and settles it under that key: a
        // record that names another sale (damaged, or edited by hand) is the step of its key's sale,
        // run and settled once like any other (the step's first write names its sale again).
        step.invoiceUuid = entry.key;
        const std::optional<QString> named = JsonRead::text(entry.value, {"invoice_uuid"});
        if (named && *named != entry.key)
            AppLogger::event(QStringLiteral("sale_commit.owed_record_misnamed"),
                             {{"key", entry.key}, {"invoice_uuid", *named}});
        step.cartSessionId = JsonRead::text(entry.value, {"cart_session_id"}).value_or(QString());
        const auto kitchen = entry.value.find("unsent_kitchen_lines");
        step.kitchen = OwedKitchenLines::fromStored(kitchen != entry.value.end() ? &*kitchen : nullptr);
        if (!step.invoiceUuid.isEmpty()) owed.push_back(std::move(step));
    }
    co_return owed;
}

QCoro::Task<> OwedSaleSteps::settle(QString invoiceUuid, std::optional<SaleRecoveryNotice> notice) {
    if (!notice) {
        co_await _store->remove(collection, invoiceUuid);
        co_return;
    }
    notice->createdAt = _clock->now();
    Json record = Json::object();
    record["invoice_uuid"] = invoiceUuid;
    record["notice"] = notice->toJson();
    auto writing = _store->put(collection, invoiceUuid, std::move(record));
    co_await std::move(writing);
}

QCoro::Task<std::vector<SaleRecoveryNotice>> OwedSaleSteps::notices() {
    std::vector<SaleRecoveryNotice> notices;
    QSet<QString> inTheLedger;
    for (const OfflineStoreEntry& entry : co_await _store->getAllEntries(collection)) {
        inTheLedger.insert(entry.key);
        if (std::optional<SaleRecoveryNotice> notice = noticeOf(entry)) notices.push_back(std::move(*notice));
    }
    // An earlier version kept the notice before it settled the step, in a second write: a stop
    // between the two left the sale in both. Its step runs again and settles with a notice of its
    // own, which tells the sale; until then the sale is told by neither (a step still owed has told
    // nothing), so it is told once.
    for (const OfflineStoreEntry& entry : co_await _store->getAllEntries(earlierNoticesCollection))
        if (!inTheLedger.contains(entry.key)) notices.push_back(earlierNoticeOf(entry));
    std::stable_sort(
        notices.begin(), notices.end(),
        [](const SaleRecoveryNotice& a, const SaleRecoveryNotice& b) { return a.createdAt < b.createdAt; });
    co_return notices;
}

QCoro::Task<> OwedSaleSteps::shown(QString invoiceUuid) {
    co_await _store->remove(earlierNoticesCollection, invoiceUuid);
    const std::optional<Json> stored = co_await _store->get(collection, invoiceUuid);
    // Only a told notice goes: a step owed again meanwhile stays owed.
    if (!stored || !noticeOf({invoiceUuid, *stored})) co_return;
    co_await _store->remove(collection, invoiceUuid);
}

} // namespace tpos
