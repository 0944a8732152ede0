#include "features/sync/data/sync_pull.h"

#include "core/api/api_client.h"
#include "core/sync/local_conflict_record.h"
#include "core/utils/background_task.h"
#include "core/utils/json_read.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/sync/data/pulled_register_context.h"
#include "features/sync/data/sync_error_log.h"
#include "features/sync/models/sync_entity_collections.h"

#include <QElapsedTimer>
#include <qcorotimer.h>

#include <exception>

namespace tpos {

namespace {

using SyncEntityCollections::typeIs;

const QString kCustomers = QStringLiteral("pos_customers");

// The first present identifier; an empty text there means none.
QString identifierOf(const Json& change) {
    for (const char* key : {"local_offline_uuid", "entity_uuid", "entity_id", "id"}) {
        if (const auto text = JsonRead::rawText(change, key)) return *text;
    }
    return {};
}

Json payloadOf(const Json& change) {
    for (const char* key : {"payload", "payload_json"}) {
        const auto it = change.find(key);
        if (it != change.end() && !it->is_null()) return *it;
    }
    return Json();
}

bool isFinancialType(const QString& type) {
    static const QStringList financial = {
        QStringLiteral("invoice"),      QStringLiteral("invoices"),     QStringLiteral("pos_invoice"),
        QStringLiteral("pos_invoices"), QStringLiteral("payment"),      QStringLiteral("payments"),
        QStringLiteral("pos_payment"),  QStringLiteral("pos_payments"), QStringLiteral("shift"),
        QStringLiteral("shifts"),       QStringLiteral("pos_shift"),    QStringLiteral("pos_shifts"),
        QStringLiteral("refund"),       QStringLiteral("refunds")};
    return financial.contains(type.toLower());
}

// The context list a type patches, or none.
const char* contextListOf(const QString& type) {
    if (typeIs(type, "product", "product")) return "products";
    if (typeIs(type, "category", "category")) return "categories";
    if (typeIs(type, "printer", "printer")) return "printers";
    if (typeIs(type, "pos_payment_method", "pospaymentmethod")) return "payment_methods";
    return nullptr;
}

// Deletions only recognise the plain type names.
const char* contextListForDeletion(const QString& type) {
    const QString lower = type.toLower();
    if (lower == QLatin1String("product")) return "products";
    if (lower == QLatin1String("category")) return "categories";
    if (lower == QLatin1String("printer")) return "printers";
    if (lower == QLatin1String("pos_payment_method")) return "payment_methods";
    return nullptr;
}

// Longer than this without a turn of the event loop and a person sees the till hang.
constexpr std::chrono::milliseconds kPullSlice{16};

std::optional<QString> variantIdOf(const Json& payload) {
    const auto text = JsonRead::rawText(payload, "product_variant_id");
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("0") || trimmed == QLatin1String("null"))
        return std::nullopt;
    return *text;
}

} // namespace

SyncPull::SyncPull(std::shared_ptr<ApiClient> api, std::shared_ptr<OfflineStore> store,
                   std::shared_ptr<LocalStockRepository> stock, std::shared_ptr<SyncErrorLog> errors,
                   std::shared_ptr<const Clock> clock)
    : _api(std::move(api)), _store(std::move(store)), _stock(std::move(stock)), _errors(std::move(errors)),
      _clock(std::move(clock)) {}

QCoro::Task<int> SyncPull::run() {
    const Json stored = co_await _store->getMetadata(cursorKey);
    std::optional<QString> cursor;
    if (!stored.is_null()) cursor = JsonRead::asRawText(stored);
    auto request = _api->pullPosSync(cursor);
    ApiEnvelope reply = co_await std::move(request);
    const int pulled = static_cast<int>(JsonRead::strictList(reply.data, "changes").size());

    // The reply's changes to the register context are written once, after the last of them, or
    // before the error that ends the pull (the changes before it stay applied).
    PulledRegisterContext context(_store);
    std::exception_ptr failure;
    try {
        auto applying = applyReply(reply, context);
        co_await std::move(applying);
    } catch (...) {
        failure = std::current_exception();
    }
    auto saving = context.save();
    co_await std::move(saving);
    if (failure) std::rethrow_exception(failure);

    const auto next = reply.data.find("cursor");
    Json nextCursor;
    if (next != reply.data.end() && !next->is_null())
        nextCursor = JsonRead::asRawText(*next).value_or(QString());
    co_await _store->setMetadata(cursorKey, nextCursor);
    releaseInBackground(std::move(reply)); // thousands of changes take long to free
    co_return pulled;
}

QCoro::Task<> SyncPull::applyReply(const ApiEnvelope& reply, PulledRegisterContext& context) {
    const Json& changes = JsonRead::strictList(reply.data, "changes");
    const Json& conflicts = JsonRead::strictList(reply.data, "conflicts");
    QElapsedTimer slice;
    slice.start();
    for (const Json& change : changes) {
        if (slice.elapsed() >= kPullSlice.count()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // lets the screen and the keys through
            slice.restart();
        }
        if (!change.is_object()) continue;
        const QString type = JsonRead::rawText(change, "entity_type").value_or(QStringLiteral("entity"));
        const QString identifier = identifierOf(change);
        if (identifier.isEmpty()) continue;
        const auto deleted = change.find("deleted");
        const bool deletion = deleted != change.end() && deleted->is_boolean() && deleted->get<bool>();
        if (deletion) {
            auto task = applyDeletion(type, identifier, change, context);
            co_await std::move(task);
            continue;
        }
        Json payload = payloadOf(change);
        if (!payload.is_object()) continue;
        auto task = applyChange(type, identifier, std::move(payload), context);
        co_await std::move(task);
    }
    for (const Json& conflict : conflicts) {
        if (!conflict.is_object()) continue;
        auto task = storeConflict(conflict);
        co_await std::move(task);
    }
}

QCoro::Task<> SyncPull::applyChange(QString type, QString identifier, Json payload,
                                    PulledRegisterContext& context) {
    if (!SyncEntityCollections::isPulledType(type) || SyncEntityCollections::isTerminalOwned(type)) {
        auto refusal = refuse(QStringLiteral("change"), type, identifier);
        co_await std::move(refusal);
        co_return;
    }
    const bool customer = typeIs(type, "pos_customer", "poscustomer");
    const QString collection = customer ? kCustomers : type;
    const QString key = customer ? JsonRead::rawText(payload, "uuid").value_or(identifier) : identifier;
    if (!OfflineStoreKeys::fits(collection, key)) {
        auto skip = skipTooLong(QStringLiteral("change"), type, key);
        co_await std::move(skip);
        co_return;
    }
    if (customer) {
        co_await _store->put(kCustomers, key, payload);
        co_return;
    }
    co_await _store->put(type, identifier, payload);

    if (const char* list = contextListOf(type)) {
        if (JsonRead::rawText(payload, "id").value_or(QString()).isEmpty()) co_return;
        if (co_await context.load()) context.upsert(QString::fromLatin1(list), payload);
    } else if (type.toLower() == QLatin1String("stock_balance")) {
        auto task = applyStockBalance(std::move(payload), context);
        co_await std::move(task);
    } else if (typeIs(type, "pos_store", "store")) {
        if (co_await context.load()) context.mergeStore(payload);
    }
}

QCoro::Task<> SyncPull::refuse(QString what, QString type, QString identifier) {
    const QString message =
        QStringLiteral("%1 refused: entity type \"%2\" is not one this terminal stores (id %3)")
            .arg(what, type, identifier.left(64));
    co_await _errors->record(QStringLiteral("pull"), message);
}

QCoro::Task<> SyncPull::skipTooLong(QString what, QString type, QString identifier) {
    const QString message =
        QStringLiteral(
            "%1 skipped: the storage key of entity type \"%2\" with id %3... is longer than %4 bytes")
            .arg(what, type.left(64), identifier.left(64))
            .arg(OfflineStoreKeys::maxBytes);
    co_await _errors->record(QStringLiteral("pull"), message);
}

QCoro::Task<> SyncPull::applyStockBalance(Json payload, PulledRegisterContext& context) {
    const QString productId = JsonRead::rawText(payload, "product_id").value_or(QString());
    const auto quantityAt = payload.find("quantity");
    std::optional<std::int64_t> serverQuantity;
    if (quantityAt != payload.end())
        serverQuantity = JsonRead::asRoundedInteger(*quantityAt, JsonRead::Rounding::truncate, true);
    if (productId.isEmpty() || !serverQuantity) co_return;
    const std::optional<QString> variantId = variantIdOf(payload);

    // On the stock chain, so a sale's movement cannot slip between the read and the write.
    auto take = _stock->applyServerQuantity(productId, variantId, *serverQuantity);
    const ServerStockChange change = co_await std::move(take);
    if (change.quantity < 0) {
        const Json conflict = LocalConflictRecord::forStockBelowPendingSales(
            change.stockKey, payload, change.previous.value_or(Json::object()), _clock->now());
        co_await _store->put(LocalConflictRecord::collection,
                             LocalConflictRecord::stockBalanceId(change.stockKey), conflict);
    }

    if (co_await context.load()) context.setStock(productId, variantId, change.quantity);
}

QCoro::Task<> SyncPull::applyDeletion(QString type, QString identifier, Json change,
                                      PulledRegisterContext& context) {
    if (isFinancialType(type)) {
        if (!OfflineStoreKeys::fits(LocalConflictRecord::collection,
                                    LocalConflictRecord::serverDeletionId(type, identifier))) {
            auto skip = skipTooLong(QStringLiteral("deletion"), type, identifier);
            co_await std::move(skip);
            co_return;
        }
        // The terminal's record of money taken is never removed by a reply; a manager decides.
        std::optional<Json> local;
        if (!SyncEntityCollections::isTerminalOwned(type)) local = co_await _store->get(type, identifier);
        if (const auto target = SyncEntityCollections::conflictTarget(type); !local && target)
            local = co_await _store->get(target->collection, identifier);
        const Json conflict = LocalConflictRecord::forServerDeletion(
            type, identifier, change, local.value_or(Json::object()), _clock->now());
        co_await _store->put(LocalConflictRecord::collection,
                             LocalConflictRecord::serverDeletionId(type, identifier), conflict);
        co_return;
    }
    if (!SyncEntityCollections::isPulledType(type) || SyncEntityCollections::isTerminalOwned(type)) {
        auto refusal = refuse(QStringLiteral("deletion"), type, identifier);
        co_await std::move(refusal);
        co_return;
    }
    co_await _store->remove(type, identifier);
    const char* list = contextListForDeletion(type);
    if (!list) co_return;
    if (co_await context.load())
        context.remove(QString::fromLatin1(list),
                       JsonRead::rawText(change, "entity_id").value_or(identifier));
}

QCoro::Task<> SyncPull::storeConflict(Json conflict) {
    const QString key = LocalConflictRecord::serverListedId(conflict, _clock->now());
    if (!OfflineStoreKeys::fits(LocalConflictRecord::collection, key)) {
        auto skip = skipTooLong(QStringLiteral("conflict"), QStringLiteral("conflict"), key);
        co_await std::move(skip);
        co_return;
    }
    co_await _store->put(LocalConflictRecord::collection, key,
                         LocalConflictRecord::forServerListed(std::move(conflict)));
}

} // namespace tpos
