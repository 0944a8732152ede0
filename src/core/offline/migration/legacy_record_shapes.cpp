#include "core/offline/migration/legacy_record_shapes.h"

#include "core/offline/migration/legacy_record_reader.h"
#include "core/utils/json_read.h"

#include <QHash>
#include <QUrl>

#include <algorithm>

namespace tpos::LegacyRecordShapes {

using namespace LegacyRecordReader;

namespace {

QString mapped(const std::optional<QString>& status, const QHash<QString, QString>& table,
               const QString& fallback) {
    if (!status) return fallback;
    return table.value(status->toLower(), fallback);
}

QString queueStatus(const Json& record) {
    static const QHash<QString, QString> table{
        {"processing", "syncing"}, {"sending", "syncing"},     {"complete", "synced"},
        {"completed", "synced"},   {"success", "synced"},      {"processed", "synced"},
        {"error", "failed"},       {"retry_failed", "failed"}, {"conflicted", "conflict"},
        {"pending", "pending"},    {"syncing", "syncing"},     {"synced", "synced"},
        {"failed", "failed"},      {"conflict", "conflict"}};
    // "blocked" and anything unknown start over as pending.
    return mapped(firstText(record, {"status"}), table, QStringLiteral("pending"));
}

QString printStatus(const Json& record) {
    static const QHash<QString, QString> table{
        {"processing", "printing"}, {"sending", "printing"},    {"submitted", "pending"},
        {"complete", "completed"},  {"completed", "completed"}, {"success", "completed"},
        {"printed", "completed"},   {"error", "failed"},        {"queued", "queued"},
        {"pending", "pending"},     {"printing", "printing"},   {"failed", "failed"},
        {"cancelled", "cancelled"}};
    return mapped(firstText(record, {"status"}), table, QStringLiteral("pending"));
}

void modifierMoney(Json& modifier) {
    fillFils(modifier,
             {{"price", "price_fils"}, {"price_delta", "price_fils"}, {"additional_price", "price_fils"}});
}

Json modifiersOf(const Json& line) {
    return objectList(pick(line, {"modifiers"}), QStringLiteral("modifiers"), modifierMoney);
}

void invoiceLineMoney(Json& line) {
    fillFils(line,
             {{"unit_price", "unit_price_fils"}, {"total_amount", "total_fils"}, {"total", "total_fils"}});
    line["modifiers"] = modifiersOf(line);
}

void cartLineMoney(Json& line) {
    fillFils(line, {{"unit_price", "unit_price_fils"}, {"price", "unit_price_fils"}});
    line["modifiers"] = modifiersOf(line);
}

void paymentMoney(Json& payment) {
    fillFils(payment,
             {{"amount", "amount_fils"}, {"cash_received", "cash_received_fils"}, {"change", "change_fils"}});
}

Json cartMoney(Json cart) {
    // The plain key first here, the reverse of the invoice order.
    fillFils(cart, {{"discount", "discount_fils"},
                    {"discount_amount", "discount_fils"},
                    {"coupon_discount", "coupon_discount_fils"},
                    {"coupon_discount_amount", "coupon_discount_fils"},
                    {"tax", "tax_fils"},
                    {"tax_amount", "tax_fils"}});
    cart["items"] = objectList(pick(cart, {"items"}), QStringLiteral("items"), cartLineMoney);
    return cart;
}

// A URI with a scheme, read tolerantly: Windows printer names hold blanks.
std::optional<QUrl> uriOf(const QString& text) {
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

QString wholeText(const std::optional<std::int64_t>& number) {
    return number ? QString::number(*number) : QString();
}

} // namespace

Json queueEntry(Json record, UtcTime now) {
    record["id"] = JsonRead::textOrNull(firstText(record, {"id", "uuid", "local_offline_uuid"}));
    const auto localUuid = firstText(record, {"local_offline_uuid", "entity_uuid", "uuid"});
    record["local_offline_uuid"] = JsonRead::textOrNull(localUuid);
    auto entityUuid = firstText(record, {"entity_uuid"});
    if (!entityUuid) entityUuid = localUuid;
    record["entity_uuid"] = JsonRead::textOrNull(entityUuid);
    const QString entityType = firstText(record, {"entity_type", "type"}).value_or(QStringLiteral("entity"));
    record["entity_type"] = entityType;
    const QString operation = firstText(record, {"operation", "action"}).value_or(QStringLiteral("sync"));
    record["operation"] = operation;
    record["idempotency_key"] = firstText(record, {"idempotency_key"})
                                    .value_or(entityType + QLatin1Char(':') + operation + QLatin1Char(':') +
                                              localUuid.value_or(QStringLiteral("null")));
    record["status"] = queueStatus(record);
    record["attempts"] = wholeNumber(pick(record, {"attempts", "retry_count"})).value_or(0);
    record["payload"] = object(pick(record, {"payload", "payload_json"}));
    record["created_at"] = time(pick(record, {"created_at"})).value_or(now.toIsoString());
    return record;
}

std::optional<QString> queueEntryKey(const Json& record) {
    return firstText(record, {"id", "uuid"});
}

Json invoice(Json record) {
    fillFils(record, {{"subtotal", "subtotal_fils"},
                      {"discount_amount", "discount_fils"},
                      {"discount", "discount_fils"},
                      {"coupon_discount_amount", "coupon_discount_fils"},
                      {"coupon_discount", "coupon_discount_fils"},
                      {"tax_amount", "tax_fils"},
                      {"tax", "tax_fils"},
                      {"service_fee", "service_fee_fils"},
                      {"total_amount", "total_fils"},
                      {"total", "total_fils"},
                      {"paid_amount", "paid_amount_fils"},
                      {"change_due", "change_due_fils"},
                      {"refunded_amount", "refunded_amount_fils"}});
    record["items"] = objectList(pick(record, {"items"}), QStringLiteral("items"), invoiceLineMoney);
    Json payments =
        objectList(pick(record, {"payments", "payment_methods"}), QStringLiteral("payments"), paymentMoney);
    record["payments"] = payments;
    record["payment_methods"] = std::move(payments);
    return record;
}

std::optional<QString> invoiceKey(const Json& record) {
    return firstText(record, {"local_offline_uuid", "id"});
}

Json activeCart(Json record) {
    return cartMoney(std::move(record));
}

Json heldCart(Json record) {
    record["cart"] = cartMoney(object(pick(record, {"cart"})));
    return record;
}

Json shift(Json record) {
    fillFils(record, {{"opening_cash", "opening_cash_fils"},
                      {"closing_cash", "closing_cash_fils"},
                      {"expected_cash", "expected_cash_fils"},
                      {"cash_difference", "cash_difference_fils"}});
    return record;
}

Json cashMovement(Json record) {
    fillFils(record, {{"amount", "amount_fils"}});
    return record;
}

std::optional<QString> localIdKey(const Json& record) {
    return firstText(record, {"local_id", "uuid", "id"});
}

std::optional<QString> printerAddress(const Json& record) {
    const auto given = text(pick(record, {"connection_uri", "connectionUri"}));
    if (given) {
        if (const auto uri = uriOf(*given); uri && !uri->scheme().isEmpty()) return given;
    }
    const QString type = text(pick(record, {"printer_type", "type"})).value_or(QString()).toLower();
    const auto host = text(pick(record, {"host", "ip_address", "ip"}));
    if (host || type == QLatin1String("network") || type == QLatin1String("tcp")) {
        if (!host) return given;
        const auto port = wholeNumber(pick(record, {"port"})).value_or(9100);
        return QStringLiteral("tcp://") + *host + QLatin1Char(':') + QString::number(port);
    }
    const auto mac = text(pick(record, {"mac_address", "bluetooth_address"}));
    if (mac || type == QLatin1String("bluetooth") || type == QLatin1String("bt")) {
        if (!mac) return given;
        return QStringLiteral("bluetooth://") + *mac;
    }
    const auto vendor = wholeNumber(pick(record, {"vendor_id", "usb_vendor_id"}));
    const auto product = wholeNumber(pick(record, {"product_id", "usb_product_id"}));
    if (!vendor && !product && type != QLatin1String("usb")) return given;
    return QStringLiteral("usb://") + wholeText(vendor) + QLatin1Char(':') + wholeText(product);
}

Json printer(Json record) {
    record["settings_json"] = object(pick(record, {"settings_json", "settings"}));
    const auto address = printerAddress(record);
    record["connection_uri"] = JsonRead::textOrNull(address);
    if (const auto type = firstText(record, {"printer_type", "type"})) {
        record["printer_type"] = *type;
    } else if (!address) {
        record["printer_type"] = "";
    } else if (const auto uri = uriOf(*address)) {
        record["printer_type"] = uri->scheme();
    } else {
        record["printer_type"] = nullptr;
    }
    record["is_active"] = flag(pick(record, {"is_active", "active"}));
    return record;
}

Json printJob(Json record, UtcTime now) {
    record["payload"] = object(pick(record, {"payload"}));
    record["status"] = printStatus(record);
    record["created_at"] = time(pick(record, {"created_at"})).value_or(now.toIsoString());
    record["attempt_count"] = std::clamp<std::int64_t>(
        wholeNumber(pick(record, {"attempt_count", "attempts"})).value_or(0), 0, 1000000);
    record["copy_count"] =
        std::clamp<std::int64_t>(wholeNumber(pick(record, {"copy_count", "copies"})).value_or(1), 1, 100);
    for (const char* key : {"last_attempt_at", "completed_at", "claimed_at"})
        record[key] = JsonRead::textOrNull(time(pick(record, {key})));
    record["claim_token"] = JsonRead::textOrNull(text(pick(record, {"claim_token"})));
    return record;
}

Json conflict(Json record) {
    record["client_payload"] = object(pick(record, {"client_payload", "client_payload_json"}));
    record["server_payload"] = object(pick(record, {"server_payload", "server_payload_json"}));
    record["status"] = firstText(record, {"status"}).value_or(QStringLiteral("open"));
    record["entity_type"] = firstText(record, {"entity_type", "type"}).value_or(QStringLiteral("entity"));
    return record;
}

std::optional<QString> conflictKey(const Json& record) {
    return firstText(record, {"id", "uuid", "entity_uuid"});
}

Json stockMovement(Json record) {
    const std::int64_t delta = wholeNumber(pick(record, {"quantity_delta"})).value_or(0);
    const auto before = wholeNumber(pick(record, {"before_quantity"}));
    const auto after = wholeNumber(pick(record, {"after_quantity"}));
    record["before_quantity"] = before ? *before : after.value_or(0) - delta;
    record["after_quantity"] = after ? *after : before.value_or(0) + delta;
    const auto applied = record.find("applied");
    record["applied"] = applied == record.end() || (applied->is_boolean() && applied->get<bool>());
    const auto synced = record.find("synced");
    record["synced"] = synced != record.end() && synced->is_boolean() && synced->get<bool>();
    return record;
}

Json couponVerification(Json record) {
    const auto isTrue = [&record](const char* key) {
        const auto it = record.find(key);
        return it != record.end() && it->is_boolean() && it->get<bool>();
    };
    record["offline_redemption_allowed"] =
        isTrue("offline_redemption_allowed") || isTrue("allow_offline_redemption");
    record["offline_authorized_until"] =
        JsonRead::textOrNull(time(pick(record, {"offline_authorized_until"})));
    return record;
}

std::optional<QString> idKey(const Json& record) {
    return firstText(record, {"id"});
}
std::optional<QString> codeKey(const Json& record) {
    return firstText(record, {"code"});
}

} // namespace tpos::LegacyRecordShapes
