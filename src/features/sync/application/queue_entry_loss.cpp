#include "features/sync/application/queue_entry_loss.h"

#include "core/utils/json_read.h"

namespace tpos {

namespace {

std::optional<Fils> wholeFils(const Json& payload, const char* key) {
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<Fils>();
}

} // namespace

QueueEntryLoss QueueEntryLoss::of(const OfflineQueueEntry& entry) {
    QueueEntryLoss loss;
    if (entry.entityType.trimmed().toLower() != QLatin1String("pos_invoice")) return loss;
    const QString operation = entry.operation.trimmed().toLower();
    const Json& payload = entry.payload.is_object() ? entry.payload : Json::object();
    if (operation == QLatin1String("create")) {
        loss.kind = Kind::sale;
        loss.amountFils = wholeFils(payload, "total_fils");
    } else if (operation == QLatin1String("void")) {
        loss.kind = Kind::voidSale;
    } else if (operation == QLatin1String("refund")) {
        loss.kind = Kind::refund;
        loss.amountFils = wholeFils(payload, "amount_fils");
    } else {
        loss.kind = Kind::paymentChange;
    }
    const QString queueNumber = JsonRead::text(payload, {"queue_number"}).value_or(QString()).trimmed();
    QString local = entry.payloadText("local_offline_uuid")
                        .value_or(entry.payloadText("invoice_uuid").value_or(entry.entityUuid))
                        .trimmed();
    loss.reference = !queueNumber.isEmpty() ? queueNumber : local.left(8);
    return loss;
}

} // namespace tpos
