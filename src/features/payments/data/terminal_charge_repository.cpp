#include "features/payments/data/terminal_charge_repository.h"

#include "core/utils/json_read.h"

#include <algorithm>
#include <stdexcept>

namespace tpos {

namespace {

TerminalCharge::Status statusFromName(const QString& name) {
    if (name == QLatin1String("approved")) return TerminalCharge::Status::approved;
    if (name == QLatin1String("refused")) return TerminalCharge::Status::refused;
    // Anything else may have charged the card.
    return TerminalCharge::Status::pending;
}

void putOptional(Json& json, const char* key, const std::optional<QString>& value) {
    if (value)
        json[key] = *value;
    else
        json[key] = nullptr;
}

} // namespace

QString terminalChargeStatusName(TerminalCharge::Status status) {
    switch (status) {
    case TerminalCharge::Status::approved: return QStringLiteral("approved");
    case TerminalCharge::Status::refused: return QStringLiteral("refused");
    case TerminalCharge::Status::pending: break;
    }
    return QStringLiteral("pending");
}

QString TerminalCharge::lineKey(const QString& session, const QString& method, Fils amount, int position) {
    return session.trimmed() + QLatin1Char(':') + method + QLatin1Char(':') + QString::number(amount) +
           QLatin1Char(':') + QString::number(position);
}

QString TerminalCharge::idempotencyKey() const {
    const QString key = lineKey();
    return attempt > 0 ? key + QLatin1Char(':') + QString::number(attempt) : key;
}

TerminalCharge TerminalCharge::fromJson(const Json& object) {
    TerminalCharge charge;
    charge.cartSessionId = JsonRead::text(object, {"cart_session_id"}).value_or(QString());
    charge.position = static_cast<int>(JsonRead::integer(object, {"position"}).value_or(0));
    charge.method = JsonRead::text(object, {"method"}).value_or(QString());
    charge.amountFils = JsonRead::integer(object, {"amount_fils"}).value_or(0);
    charge.attempt = static_cast<int>(JsonRead::integer(object, {"attempt"}).value_or(0));
    charge.status = statusFromName(JsonRead::text(object, {"status"}).value_or(QString()));
    charge.deviceId = JsonRead::text(object, {"device_id"}).value_or(QString());
    charge.transactionId = JsonRead::text(object, {"transaction_id"});
    charge.approvalCode = JsonRead::text(object, {"approval_code"});
    charge.last4 = JsonRead::text(object, {"last4"});
    charge.provider = JsonRead::text(object, {"provider"});
    charge.updatedAt = JsonRead::time(object, {"updated_at"}).value_or(UtcTime());
    return charge;
}

Json TerminalCharge::toJson() const {
    Json json = Json::object();
    json["cart_session_id"] = cartSessionId;
    json["position"] = position;
    json["method"] = method;
    json["amount_fils"] = amountFils;
    json["attempt"] = attempt;
    json["idempotency_key"] = idempotencyKey();
    json["status"] = terminalChargeStatusName(status);
    json["device_id"] = deviceId;
    putOptional(json, "transaction_id", transactionId);
    putOptional(json, "approval_code", approvalCode);
    putOptional(json, "last4", last4);
    putOptional(json, "provider", provider);
    json["updated_at"] = updatedAt.toIsoString();
    return json;
}

TerminalChargeRepository::TerminalChargeRepository(std::shared_ptr<OfflineStore> store,
                                                   std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _clock(std::move(clock)) {
    if (!_store) throw std::invalid_argument("TerminalChargeRepository needs a store");
}

QCoro::Task<std::optional<TerminalCharge>> TerminalChargeRepository::find(QString lineKey) {
    const std::optional<Json> stored = co_await _store->get(collection, lineKey);
    if (!stored) co_return std::nullopt;
    co_return TerminalCharge::fromJson(*stored);
}

QCoro::Task<> TerminalChargeRepository::save(TerminalCharge charge) {
    charge.updatedAt = _clock->now();
    auto write = _store->put(collection, charge.lineKey(), charge.toJson());
    co_await std::move(write);
    co_await _store->flush();
}

QCoro::Task<std::vector<TerminalCharge>> TerminalChargeRepository::ofSession(QString cartSessionId) {
    const QString session = cartSessionId.trimmed();
    const std::vector<Json> all = co_await _store->getAll(collection);
    std::vector<TerminalCharge> charges;
    for (const Json& record : all) {
        TerminalCharge charge = TerminalCharge::fromJson(record);
        if (charge.cartSessionId == session) charges.push_back(std::move(charge));
    }
    std::stable_sort(charges.begin(), charges.end(), [](const TerminalCharge& a, const TerminalCharge& b) {
        return a.position < b.position;
    });
    co_return charges;
}

QCoro::Task<std::vector<TerminalCharge>> TerminalChargeRepository::all() {
    const std::vector<Json> stored = co_await _store->getAll(collection);
    std::vector<TerminalCharge> charges;
    charges.reserve(stored.size());
    for (const Json& record : stored)
        charges.push_back(TerminalCharge::fromJson(record));
    co_return charges;
}

QCoro::Task<> TerminalChargeRepository::remove(std::vector<QString> lineKeys) {
    if (lineKeys.empty()) co_return;
    for (const QString& key : lineKeys) {
        auto removing = _store->remove(collection, key);
        co_await std::move(removing);
    }
    co_await _store->flush();
}

const Provider<TerminalChargeRepository> terminalChargeRepositoryProvider{
    "terminalChargeRepository", [](ProviderContainer& container) {
        return std::make_shared<TerminalChargeRepository>(container.read(offlineStoreProvider));
    }};

} // namespace tpos
