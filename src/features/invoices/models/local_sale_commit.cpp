#include "features/invoices/models/local_sale_commit.h"

#include "core/utils/clock.h"
#include "core/utils/json_read.h"

namespace tpos {

namespace {

struct StatusName {
    LocalSaleCommitStatus status;
    const char* name;
};

constexpr StatusName kNames[] = {
    {LocalSaleCommitStatus::prepared, "prepared"},
    {LocalSaleCommitStatus::invoicePersisted, "invoicePersisted"},
    {LocalSaleCommitStatus::localComplete, "localComplete"},
    {LocalSaleCommitStatus::acknowledged, "acknowledged"},
};

} // namespace

QString localSaleCommitStatusName(LocalSaleCommitStatus status) {
    for (const StatusName& entry : kNames)
        if (entry.status == status) return QString::fromLatin1(entry.name);
    return QStringLiteral("prepared");
}

LocalSaleCommitStatus localSaleCommitStatusFromJson(const Json& value) {
    if (!value.is_string()) return LocalSaleCommitStatus::prepared;
    const std::string& text = value.get_ref<const std::string&>();
    for (const StatusName& entry : kNames)
        if (text == entry.name) return entry.status;
    return LocalSaleCommitStatus::prepared;
}

LocalSaleCommit LocalSaleCommit::fromJson(const Json& object, std::optional<UtcTime> now) {
    LocalSaleCommit commit;
    commit.cartSessionId = JsonRead::textOr(object, {"cart_session_id"});
    const auto invoice = object.find("invoice");
    if (invoice == object.end() || invoice->is_null()) {
        commit.invoice = PosInvoice::fromJson(Json::object(), now);
    } else if (invoice->is_object()) {
        commit.invoice = PosInvoice::fromJson(*invoice, now);
    } else {
        throw JsonTypeError("a sale commit's \"invoice\" must be a map");
    }
    commit.status = localSaleCommitStatusFromJson(object.value("status", Json()));
    const std::optional<UtcTime> created = JsonRead::time(object, {"created_at"});
    commit.createdAt = created ? *created : now ? *now : SystemClock().now();
    commit.updatedAt = JsonRead::time(object, {"updated_at"});
    return commit;
}

Json LocalSaleCommit::toJson() const {
    Json json = Json::object();
    json["cart_session_id"] = cartSessionId;
    json["invoice_uuid"] = invoice.localOfflineUuid;
    json["invoice"] = invoice.toJson();
    json["status"] = localSaleCommitStatusName(status);
    json["created_at"] = createdAt.toIsoString();
    json["updated_at"] = updatedAt ? Json(updatedAt->toIsoString()) : Json();
    return json;
}

} // namespace tpos
