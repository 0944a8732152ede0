#include "features/sync/data/sync_write_back.h"

#include "core/utils/json_read.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"

#include <algorithm>
#include <vector>

namespace tpos {

namespace {

const QString kShiftCollection = QStringLiteral("shift");
const QString kShiftHistory = QStringLiteral("shift_history");
const QString kCustomerCollection = QStringLiteral("pos_customers");
const QString kCouponRedemptions = QStringLiteral("coupon_redemptions");
const QString kCurrentShiftKey = QStringLiteral("current");

QString nonEmptyTextOr(const Json& object, const char* key, const QString& fallback) {
    const auto text = JsonRead::rawText(object, key);
    return text && !text->isEmpty() ? *text : fallback;
}

// The union of two address lists, the first one's order first; an address is known by its "uuid",
// else its first line, and a later one with the same identity takes the earlier one's place.
Json mergedAddresses(const Json& first, const Json& second) {
    std::vector<std::pair<QString, Json>> merged;
    for (const Json* list : {&first, &second}) {
        if (!list->is_array()) continue;
        for (const Json& address : *list) {
            if (!address.is_object()) continue;
            auto identity = JsonRead::rawText(address, "uuid");
            if (!identity) identity = JsonRead::rawText(address, "address_line_1");
            if (!identity) continue;
            auto it = std::find_if(merged.begin(), merged.end(),
                                   [&](const auto& item) { return item.first == *identity; });
            if (it == merged.end())
                merged.emplace_back(*identity, address);
            else
                it->second = address;
        }
    }
    Json result = Json::array();
    for (auto& item : merged)
        result.push_back(std::move(item.second));
    return result;
}

} // namespace

SyncWriteBack::SyncWriteBack(std::shared_ptr<OfflineStore> store,
                             std::shared_ptr<PosInvoiceLocalRepository> invoices,
                             std::shared_ptr<LocalStockRepository> stock, std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _invoices(std::move(invoices)), _stock(std::move(stock)),
      _clock(std::move(clock)) {}

QCoro::Task<> SyncWriteBack::apply(OfflineQueueEntry entry, Json result) {
    if (!result.is_object()) result = Json::object();
    const QString type = entry.entityType;
    if (type == QLatin1String("pos_invoice")) {
        auto task = invoice(std::move(entry), std::move(result));
        co_await std::move(task);
    } else if (type == QLatin1String("pos_shift")) {
        auto task = shift(std::move(entry), std::move(result));
        co_await std::move(task);
    } else if (type == QLatin1String("pos_customer")) {
        auto task = customer(std::move(entry), std::move(result));
        co_await std::move(task);
    } else if (type == QLatin1String("coupon_redemption")) {
        auto task = couponRedemption(std::move(entry), std::move(result));
        co_await std::move(task);
    } else if (type == QLatin1String("inventory_transaction") || type == QLatin1String("stock_movement")) {
        QString reference = entry.payloadText("invoice_uuid").value_or(entry.entityUuid);
        auto task = _stock->markInvoiceSynced(std::move(reference));
        co_await std::move(task);
    }
}

QCoro::Task<> SyncWriteBack::invoice(OfflineQueueEntry entry, Json result) {
    const bool create = entry.operation == QLatin1String("create");
    QString uuid = entry.entityUuid;
    if (!create) {
        uuid = entry.payloadText("invoice_uuid")
                   .value_or(entry.payloadText("local_offline_uuid").value_or(QString()));
    }
    if (uuid.isEmpty()) co_return;
    const QString now = _clock->now().toIsoString();
    // Read and written on the invoice chain: a void or refund saved meanwhile is not overwritten.
    PosInvoiceLocalRepository::RecordChange change = [create, result,
                                                      now](const std::optional<Json>& stored) {
        if (!stored) return std::optional<Json>();
        Json invoice = *stored;
        if (create) {
            const auto serverId = JsonRead::rawText(result, "entity_id");
            if (serverId && !serverId->isEmpty()) invoice["server_id"] = *serverId;
            for (const char* key :
                 {"invoice_number", "queue_number", "queue_business_date", "queue_sequence"}) {
                const auto it = result.find(key);
                if (it != result.end() && !it->is_null()) invoice[key] = *it;
            }
        }
        invoice["sync_status"] = "synced";
        invoice["synced_at"] = now;
        return std::optional<Json>(std::move(invoice));
    };
    auto write = _invoices->updateRecord(uuid, std::move(change));
    const std::optional<Json> written = co_await std::move(write);
    if (!written) co_return;
    auto settle = _stock->markInvoiceSynced(uuid);
    co_await std::move(settle);
}

QCoro::Task<> SyncWriteBack::shift(OfflineQueueEntry entry, Json result) {
    if (entry.operation != QLatin1String("open")) co_return;
    const QString local = entry.entityUuid;
    // Without a number of the server's the shift keeps its local id.
    const QString serverId = JsonRead::rawText(result, "entity_id").value_or(QString()).isEmpty()
                                 ? local
                                 : JsonRead::rawText(result, "entity_id").value_or(QString());
    // The shift takes the server's number and keeps the local id beside it: its sales carry the
    // local id, and the shift screens count them by either.
    const auto numbered = [&serverId, &local](Json record) {
        record["shift_id"] = serverId;
        if (local != serverId && !JsonRead::rawText(record, "local_offline_uuid"))
            record["local_offline_uuid"] = local;
        return record;
    };
    std::optional<Json> current = co_await _store->get(kShiftCollection, kCurrentShiftKey);
    if (current && JsonRead::rawText(*current, "shift_id") == local) {
        // The server has the opening now: nothing of it waits any more.
        Json written = numbered(*current);
        written["sync_pending"] = false;
        co_await _store->put(kShiftCollection, kCurrentShiftKey, written);
    }
    if (local == serverId) co_return;
    std::optional<Json> history = co_await _store->get(kShiftHistory, local);
    if (history) {
        co_await _store->put(kShiftHistory, serverId, numbered(*history));
        co_await _store->remove(kShiftHistory, local);
    }
}

QCoro::Task<> SyncWriteBack::customer(OfflineQueueEntry entry, Json result) {
    const QString local = entry.entityUuid;
    const std::optional<Json> localRecord = co_await _store->get(kCustomerCollection, local);
    if (!localRecord) co_return;
    const QString canonical = nonEmptyTextOr(result, "canonical_entity_uuid", local);
    std::optional<Json> canonicalRecord;
    if (canonical != local) canonicalRecord = co_await _store->get(kCustomerCollection, canonical);

    Json merged = canonicalRecord && canonicalRecord->is_object() ? *canonicalRecord : Json::object();
    for (const auto& [key, value] : localRecord->items())
        merged[key] = value;
    merged["uuid"] = canonical;
    merged["server_id"] = JsonRead::textOrNull(JsonRead::rawText(result, "entity_id"));
    merged["addresses"] =
        mergedAddresses(canonicalRecord ? canonicalRecord->value("addresses", Json()) : Json(),
                        localRecord->value("addresses", Json()));
    merged["sync_status"] = "synced";
    merged["synced_at"] = _clock->now().toIsoString();
    co_await _store->put(kCustomerCollection, canonical, merged);
    if (canonical != local) co_await _store->remove(kCustomerCollection, local);
}

QCoro::Task<> SyncWriteBack::couponRedemption(OfflineQueueEntry entry, Json result) {
    const auto code = entry.payloadText("code");
    const auto invoice = entry.payloadText("invoice_uuid");
    if (!code || !invoice) co_return;
    const QString key = *code + QStringLiteral("::") + *invoice;
    std::optional<Json> record = co_await _store->get(kCouponRedemptions, key);
    if (!record) co_return;
    (*record)["server_id"] = JsonRead::textOrNull(JsonRead::rawText(result, "entity_id"));
    (*record)["sync_status"] = "synced";
    (*record)["synced_at"] = _clock->now().toIsoString();
    co_await _store->put(kCouponRedemptions, key, *record);
}

} // namespace tpos
