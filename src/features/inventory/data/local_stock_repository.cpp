#include "features/inventory/data/local_stock_repository.h"

#include "core/utils/background_task.h"
#include "features/inventory/models/local_stock_movement.h"
#include "features/inventory/models/stock_key.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tpos {

const Provider<LocalStockRepository> localStockRepositoryProvider{
    "localStockRepository", [](ProviderContainer& container) {
        return std::make_shared<LocalStockRepository>(container.read(offlineStoreProvider));
    }};

namespace {

// How long seeding the balances of one catalogue holds the UI thread before the screen gets a turn.
constexpr std::chrono::milliseconds kSeedSlice{16};
// How many seeded balances go to the store in one write: a few hundred, so that writing a batch
// never stretches a slice much.
constexpr std::size_t kSeedsPerWrite = 256;

const QString& balances() {
    return LocalStockRepository::balances;
}
const QString& ledger() {
    return LocalStockRepository::ledger;
}

struct Seed {
    QString productId;
    std::optional<QString> variantId;
    std::int64_t quantity = 0;
};

Json balanceWith(Json stored, const QString& productId, const std::optional<QString>& variantId) {
    if (!stored.is_object()) stored = Json::object();
    stored["stock_key"] = StockKey::of(productId, variantId);
    stored["product_id"] = productId;
    stored["product_variant_id"] =
        variantId && !variantId->trimmed().isEmpty() ? Json(*variantId) : Json(nullptr);
    return stored;
}

// Whether a movement written to the ledger reached the balance. A balance names the movement that
// wrote it last, and a movement that writes a balance first marks the one it overwrites as applied
// (`markLastWriterApplied`), so a movement not applied reached the balance exactly when the balance
// still names it, whatever moved the figure since (the pull of server stock keeps the name). A
// balance written before balances named their writer is judged by its figure.
bool movementReachedBalance(const LocalStockMovement& movement, const std::optional<Json>& balance) {
    if (movement.applied) return true;
    if (!balance) return false;
    const Json lastWriter = balance->value("last_movement_id", Json());
    if (lastWriter.is_string()) return toQString(lastWriter.get<std::string>()) == movement.id;
    return movement.afterQuantity == StockKey::quantity(*balance, "quantity").value_or(0);
}

// The links of the chain are free functions taking everything by value: their frames own what
// they use while they wait for the store.

// Before a movement overwrites a balance, the movement that wrote it last is marked applied: its
// write reached the balance, and once the balance names another writer nothing else would tell.
QCoro::Task<> markLastWriterApplied(std::shared_ptr<OfflineStore> store, std::optional<Json> balance,
                                    QString writer) {
    const Json lastWriter = balance ? balance->value("last_movement_id", Json()) : Json();
    if (!lastWriter.is_string()) co_return;
    const QString lastId = toQString(lastWriter.get<std::string>());
    if (lastId == writer) co_return;
    std::optional<Json> last = co_await store->get(ledger(), lastId);
    if (!last || !last->is_object() || last->value("applied", Json(true)) == Json(true)) co_return;
    // The stored map keeps any key this reader does not know.
    (*last)["applied"] = true;
    co_await store->put(ledger(), lastId, std::move(*last));
}

// Finishes a movement from wherever an earlier run of it stopped (written, balance written, done).
// A movement written but never applied whose balance has moved since (another movement, the pull
// of server stock) is a recovery conflict, unless `rebase`: then it moves the balance by its own
// change from where the balance stands now (an inventory entry: waste of 2 is 2 off the shelf,
// whatever was sold in between).
QCoro::Task<> applyMovement(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                            LocalStockMovement fresh, bool rebase) {
    const QString key = fresh.stockKey();
    const std::optional<Json> balance = co_await store->get(balances(), key);
    const std::int64_t current = balance ? StockKey::quantity(*balance, "quantity").value_or(0) : 0;
    const std::optional<Json> stored = co_await store->get(ledger(), fresh.id);

    LocalStockMovement movement;
    if (!stored) {
        movement = fresh;
        movement.createdAt = clock->now();
        movement.beforeQuantity = current;
        movement.afterQuantity = current + fresh.quantityDelta;
        movement.applied = false;
        movement.synced = false;
        auto write = store->put(ledger(), movement.id, movement.toJson());
        co_await std::move(write);
    } else {
        movement = LocalStockMovement::fromJson(*stored, clock->now());
        if (movement.applied) co_return;
        // The balance was written before the stop when it still names this movement as its writer.
        if (movementReachedBalance(movement, balance)) {
            movement.applied = true;
            co_await store->put(ledger(), movement.id, movement.toJson());
            co_return;
        }
        if (movement.beforeQuantity != current) {
            if (!rebase) {
                throw LocalStockConflictError(
                    ("Local stock recovery conflict for movement " + movement.id + ".").toStdString());
            }
            movement.beforeQuantity = current;
            movement.afterQuantity = current + movement.quantityDelta;
        }
    }
    auto settleLast = markLastWriterApplied(store, balance, movement.id);
    co_await std::move(settleLast);
    Json written =
        balanceWith(balance.value_or(Json::object()), movement.productId, movement.productVariantId);
    written["quantity"] = movement.afterQuantity;
    written["last_movement_id"] = movement.id;
    written["updated_at"] = clock->now().toIsoString();
    co_await store->put(balances(), key, std::move(written));
    movement.applied = true;
    co_await store->put(ledger(), movement.id, movement.toJson());
}

QCoro::Task<std::optional<std::int64_t>> ledgerBalanceOf(std::shared_ptr<OfflineStore> store, QString key) {
    const std::optional<Json> balance = co_await store->get(balances(), key);
    if (!balance) co_return std::nullopt;
    co_return StockKey::quantity(*balance, "quantity");
}

// Takes an inventory entry's movement back: one that never reached the balance is removed from the
// ledger; one that did is put back by an opposite movement (which a stop in between leaves to be
// finished by the next withdrawal).
QCoro::Task<> withdrawMovement(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                               QString movementId, LocalStockMovement reversal) {
    const std::optional<Json> stored = co_await store->get(ledger(), movementId);
    if (!stored) co_return;
    const LocalStockMovement movement = LocalStockMovement::fromJson(*stored, clock->now());
    const std::optional<Json> balance = co_await store->get(balances(), movement.stockKey());
    const bool reversalWritten = (co_await store->get(ledger(), reversal.id)).has_value();
    if (!reversalWritten && !movementReachedBalance(movement, balance)) {
        auto forget = store->remove(ledger(), movementId);
        co_await std::move(forget);
        co_return;
    }
    reversal.productId = movement.productId;
    reversal.productVariantId = movement.productVariantId;
    reversal.quantityDelta = -movement.quantityDelta;
    auto putBack = applyMovement(store, clock, std::move(reversal), true);
    co_await std::move(putBack);
}

// Writes a balance for each seed, none of which is stored and no key twice. A catalogue of tens
// of thousands of products: balances are written a batch at a time, and the screen gets a turn
// between slices.
QCoro::Task<> writeSeeds(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                         std::vector<Seed> seeds) {
    QElapsedTimer slice;
    slice.start();
    std::vector<OfflineStoreEntry> batch;
    const QString updatedAt = clock->now().toIsoString();
    for (const Seed& seed : seeds) {
        if (batch.size() >= kSeedsPerWrite) {
            auto write = store->putAll(balances(), std::exchange(batch, {}));
            co_await std::move(write);
        }
        if (slice.elapsed() >= kSeedSlice.count()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            slice.restart();
        }
        Json balance = balanceWith(Json::object(), seed.productId, seed.variantId);
        balance["quantity"] = seed.quantity;
        balance["server_quantity"] = seed.quantity;
        balance["updated_at"] = updatedAt;
        batch.push_back({StockKey::of(seed.productId, seed.variantId), std::move(balance)});
    }
    if (!batch.empty()) co_await store->putAll(balances(), std::move(batch));
}

// Seeds the balances of a sale's lines that are not stored yet; a key listed twice is seeded by its
// first line.
QCoro::Task<> seedBalances(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                           std::vector<Seed> seeds) {
    std::vector<Seed> missing;
    QSet<QString> taken;
    for (Seed& seed : seeds) {
        const QString key = StockKey::of(seed.productId, seed.variantId);
        if (taken.contains(key)) continue;
        taken.insert(key);
        const std::optional<Json> existing = co_await store->get(balances(), key);
        if (!existing) missing.push_back(std::move(seed));
    }
    if (missing.empty()) co_return;
    auto writing = writeSeeds(store, clock, std::move(missing));
    co_await std::move(writing);
}

// The seeds of a catalogue's tracked products and their active variants.
std::shared_ptr<std::vector<Seed>> catalogueSeeds(const QList<PosProduct>& products) {
    auto seeds = std::make_shared<std::vector<Seed>>();
    for (const PosProduct& product : products) {
        if (!product.trackInventory()) continue;
        seeds->push_back({product.id(), std::nullopt, product.stockQuantity().value_or(0)});
        for (const PosProductVariant& variant : product.activeVariants())
            seeds->push_back({product.id(), variant.id, variant.stockQuantity.value_or(0)});
    }
    return seeds;
}

// The seeds whose balance is not among the stored ones (`stored`: key, text pairs); a product
// listed twice is seeded by its first row.
std::shared_ptr<std::vector<Seed>> unstoredSeeds(const QList<PosProduct>& products,
                                                 const OfflineStore::TextList& stored) {
    std::shared_ptr<std::vector<Seed>> seeds = catalogueSeeds(products);
    std::unordered_set<std::string_view> storedKeys;
    storedKeys.reserve(stored.size());
    for (const auto& [key, text] : stored)
        storedKeys.insert(key);
    std::unordered_set<std::string> seeded;
    seeded.reserve(seeds->size());
    std::erase_if(*seeds, [&](const Seed& seed) {
        std::string key = toStdString(StockKey::of(seed.productId, seed.variantId));
        return storedKeys.contains(key) || !seeded.insert(std::move(key)).second;
    });
    return seeds;
}

QCoro::Task<> seedCatalogue(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                            QList<PosProduct> products) {
    // A real catalogue has a hundred thousand rows: they are looked through on a worker, within this
    // link's turn so that stock operations called later still come after the seeding. Balances
    // already stored are passed over there (every balance is written in this chain), so a second
    // catalogue seeds only what it adds.
    auto snapshot = std::make_shared<OfflineStore::TextSnapshot>(co_await store->snapshotTexts(balances()));
    std::shared_ptr<std::vector<Seed>> seeds = co_await runInBackground(
        [products = std::move(products), snapshot] { return unstoredSeeds(products, snapshot->texts); });
    // Holds a reference to each of a hundred thousand values: let go of by a worker.
    releaseInBackground(std::move(snapshot));
    if (seeds->empty()) co_return;
    auto seeding = writeSeeds(store, clock, std::move(*seeds));
    co_await std::move(seeding);
}

QCoro::Task<> markSynced(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                         QString reference) {
    const std::vector<OfflineStoreEntry> entries = co_await store->getAllEntries(ledger());
    for (const OfflineStoreEntry& entry : entries) {
        const LocalStockMovement movement = LocalStockMovement::fromJson(entry.value, clock->now());
        if (movement.invoiceUuid != reference || movement.synced) continue;
        const QString key = movement.stockKey();
        std::optional<Json> balance = co_await store->get(balances(), key);
        if (balance && balance->is_object()) {
            const std::int64_t server =
                StockKey::quantity(*balance, "server_quantity").value_or(movement.beforeQuantity);
            (*balance)["server_quantity"] = server + movement.quantityDelta;
            (*balance)["updated_at"] = clock->now().toIsoString();
            co_await store->put(balances(), key, std::move(*balance));
        }
        // The stored map keeps any key this reader does not know.
        Json updated = entry.value;
        updated["synced"] = true;
        co_await store->put(ledger(), entry.key, std::move(updated));
    }
}

QCoro::Task<ServerStockChange> takeServerQuantity(std::shared_ptr<OfflineStore> store,
                                                  std::shared_ptr<const Clock> clock, QString productId,
                                                  std::optional<QString> variantId, std::int64_t server) {
    ServerStockChange change;
    change.stockKey = StockKey::of(productId, variantId);
    change.previous = co_await store->get(balances(), change.stockKey);
    const Json old = change.previous && change.previous->is_object() ? *change.previous : Json::object();
    const std::int64_t local = StockKey::quantity(old, "quantity").value_or(server);
    const std::int64_t previousServer = StockKey::quantity(old, "server_quantity").value_or(local);
    change.quantity = local + server - previousServer;
    Json written = balanceWith(old, productId, variantId);
    written["quantity"] = change.quantity;
    written["server_quantity"] = server;
    written["updated_at"] = clock->now().toIsoString();
    co_await store->put(balances(), change.stockKey, std::move(written));
    co_return change;
}

} // namespace

LocalStockRepository::LocalStockRepository(std::shared_ptr<OfflineStore> store,
                                           std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _clock(std::move(clock)) {
    if (!_store || !_clock) throw std::invalid_argument("LocalStockRepository needs a store and a clock");
}

SerialChain& LocalStockRepository::chain() {
    static SerialChain chain;
    return chain;
}

QString LocalStockRepository::stockKey(const QString& productId, const std::optional<QString>& variantId) {
    return StockKey::of(productId, variantId);
}

std::vector<LocalStockGroup> LocalStockRepository::groups(const std::vector<LocalStockLine>& lines) {
    std::vector<LocalStockGroup> result;
    for (const LocalStockLine& line : lines) {
        if (!line.trackInventory) continue;
        const QString key = line.stockKey();
        auto it = std::find_if(result.begin(), result.end(),
                               [&](const LocalStockGroup& group) { return group.stockKey == key; });
        if (it == result.end()) {
            result.push_back({key, line.productId, line.productVariantId, line.quantity});
        } else {
            it->quantity += line.quantity;
        }
    }
    return result;
}

QCoro::Task<> LocalStockRepository::runMovement(Movement request) {
    LocalStockMovement movement;
    movement.id = request.id;
    movement.productId = request.productId;
    movement.productVariantId = request.productVariantId;
    movement.quantityDelta = request.delta;
    movement.reason = request.reason;
    movement.invoiceUuid = request.reference;
    // The task is made before it is awaited (GCC 12 mishandles a capturing lambda inside co_await).
    auto link = [store = _store, clock = _clock, movement = std::move(movement), rebase = request.rebase] {
        return applyMovement(store, clock, movement, rebase);
    };
    auto task = chain().run(std::move(link));
    co_await std::move(task);
}

QCoro::Task<std::optional<bool>> LocalStockRepository::movementApplied(QString id) {
    const std::optional<Json> stored = co_await _store->get(ledger, id);
    if (!stored) co_return std::nullopt;
    co_return LocalStockMovement::fromJson(*stored, _clock->now()).applied;
}

QCoro::Task<bool> LocalStockRepository::saleMoved(QString invoiceUuid, QString stockKey) {
    auto read = movementApplied(QStringLiteral("sale:") + invoiceUuid + QLatin1Char(':') + stockKey);
    const std::optional<bool> applied = co_await std::move(read);
    // An invoice this device did not sell has no sale movement; its stock is the server's to say.
    co_return applied.value_or(true);
}

QCoro::Task<> LocalStockRepository::moveGroups(LocalStockSale sale, QString idPrefix, QString reason,
                                               int sign) {
    const bool selling = sign < 0;
    QStringList conflicts;
    for (const LocalStockGroup& group : groups(sale.lines)) {
        if (!selling) {
            // A reversal puts back only what the sale took: a sale movement left in a recovery
            // conflict never moved the balance. One already written is finished as it was decided.
            auto written = movementApplied(idPrefix + group.stockKey);
            const bool reversalWritten = (co_await std::move(written)).has_value();
            if (!reversalWritten) {
                auto moved = saleMoved(sale.invoiceUuid, group.stockKey);
                if (!co_await std::move(moved)) continue;
            }
        }
        Movement movement;
        movement.id = idPrefix + group.stockKey;
        movement.reference = sale.invoiceUuid;
        movement.productId = group.productId;
        movement.productVariantId = group.productVariantId;
        movement.delta = sign * group.quantity;
        movement.reason = reason;
        auto task = runMovement(std::move(movement));
        if (!selling) {
            co_await std::move(task);
            continue;
        }
        // The customer has paid: a conflict on one product must not keep the others unmoved.
        try {
            co_await std::move(task);
        } catch (const LocalStockConflictError& error) {
            conflicts << QString::fromUtf8(error.what());
        }
    }
    if (!conflicts.isEmpty()) throw LocalStockConflictError(conflicts.join(QLatin1Char(' ')).toStdString());
}

QCoro::Task<> LocalStockRepository::applySale(LocalStockSale sale) {
    if (!PosModeRules::tracksInventory(sale.posMode)) co_return;
    std::vector<Seed> seeds;
    for (const LocalStockLine& line : sale.lines) {
        if (line.trackInventory && line.stockQuantity)
            seeds.push_back({line.productId, line.productVariantId, *line.stockQuantity});
    }
    if (!seeds.empty()) {
        auto link = [store = _store, clock = _clock, seeds = std::move(seeds)] {
            return seedBalances(store, clock, seeds);
        };
        auto task = chain().run(std::move(link));
        co_await std::move(task);
    }
    const QString prefix = QStringLiteral("sale:") + sale.invoiceUuid + QLatin1Char(':');
    const QString reason = QStringLiteral("sale");
    auto task = moveGroups(std::move(sale), prefix, reason, -1);
    co_await std::move(task);
}

QCoro::Task<> LocalStockRepository::reverseSaleForVoid(LocalStockSale sale) {
    if (!PosModeRules::tracksInventory(sale.posMode)) co_return;
    const QString prefix = QStringLiteral("void:") + sale.invoiceUuid + QLatin1Char(':');
    const QString reason = QStringLiteral("void_reverse_sale");
    auto task = moveGroups(std::move(sale), prefix, reason, 1);
    co_await std::move(task);
}

QCoro::Task<std::vector<LocalStockGroup>> LocalStockRepository::applyRefund(LocalStockSale sale,
                                                                            QString refundUuid) {
    std::vector<LocalStockGroup> returned;
    if (!PosModeRules::tracksInventory(sale.posMode)) co_return returned;
    // A refund names no lines and restocks the whole sale, so a second partial refund would put
    // the same units back again: each key gets back at most what was sold less what earlier
    // refunds of the invoice already returned.
    auto read = _store->getAllEntries(ledger);
    const std::vector<OfflineStoreEntry> entries = co_await std::move(read);
    const QString prefix = QStringLiteral("refund:") + refundUuid + QLatin1Char(':');
    for (const LocalStockGroup& group : groups(sale.lines)) {
        if (group.quantity <= 0) continue;
        const QString id = prefix + group.stockKey;
        std::int64_t earlier = 0;
        bool written = false;
        for (const OfflineStoreEntry& entry : entries) {
            const LocalStockMovement movement = LocalStockMovement::fromJson(entry.value, _clock->now());
            if (movement.id == id)
                written = true;
            else if (movement.invoiceUuid == sale.invoiceUuid &&
                     movement.reason == QLatin1String("refund_restock") &&
                     movement.stockKey() == group.stockKey)
                earlier += movement.quantityDelta;
        }
        returned.push_back(group);
        std::int64_t sold = group.quantity;
        if (!written) {
            auto moved = saleMoved(sale.invoiceUuid, group.stockKey);
            if (!co_await std::move(moved)) sold = 0;
        }
        const std::int64_t restock = std::min(sold, sold - earlier);
        if (!written && restock <= 0) continue;
        Movement movement;
        movement.id = id;
        movement.reference = sale.invoiceUuid;
        movement.productId = group.productId;
        movement.productVariantId = group.productVariantId;
        movement.delta = restock; // a movement already written keeps its own delta
        movement.reason = QStringLiteral("refund_restock");
        auto task = runMovement(std::move(movement));
        co_await std::move(task);
    }
    co_return returned;
}

QCoro::Task<> LocalStockRepository::applyInventoryAdjustment(QString adjustmentId, QString productId,
                                                             std::int64_t delta, QString reason,
                                                             std::optional<QString> variantId) {
    if (delta == 0) co_return;
    Movement movement;
    movement.id =
        QStringLiteral("inventory:") + adjustmentId + QLatin1Char(':') + stockKey(productId, variantId);
    movement.reference = adjustmentId;
    movement.productId = productId;
    movement.productVariantId = variantId;
    movement.delta = delta;
    movement.reason = reason;
    movement.rebase = true;
    auto task = runMovement(std::move(movement));
    co_await std::move(task);
}

QCoro::Task<std::optional<std::int64_t>>
LocalStockRepository::settledBalance(QString productId, std::optional<QString> variantId) {
    auto link = [store = _store, key = stockKey(productId, variantId)] {
        return ledgerBalanceOf(store, key);
    };
    auto task = chain().run(std::move(link));
    const std::optional<std::int64_t> quantity = co_await std::move(task);
    co_return quantity;
}

QCoro::Task<> LocalStockRepository::withdrawAdjustment(QString adjustmentId, QString productId,
                                                       std::optional<QString> variantId) {
    const QString key = stockKey(productId, variantId);
    LocalStockMovement reversal;
    reversal.id = QStringLiteral("withdrawal:") + adjustmentId + QLatin1Char(':') + key;
    reversal.reason = QStringLiteral("withdrawn");
    reversal.invoiceUuid = adjustmentId;
    auto link = [store = _store, clock = _clock,
                 id = QStringLiteral("inventory:") + adjustmentId + QLatin1Char(':') + key,
                 reversal = std::move(reversal)] { return withdrawMovement(store, clock, id, reversal); };
    auto task = chain().run(std::move(link));
    co_await std::move(task);
}

QCoro::Task<std::optional<std::int64_t>> LocalStockRepository::productBalance(QString productId) {
    auto task = balanceQuantity(stockKey(productId, std::nullopt));
    const std::optional<std::int64_t> quantity = co_await std::move(task);
    co_return quantity;
}

QCoro::Task<std::optional<std::int64_t>> LocalStockRepository::balance(QString productId,
                                                                       std::optional<QString> variantId) {
    auto task = balanceQuantity(stockKey(productId, variantId));
    const std::optional<std::int64_t> quantity = co_await std::move(task);
    co_return quantity;
}

QCoro::Task<QHash<QString, std::int64_t>> LocalStockRepository::quantities() {
    const std::vector<OfflineStoreEntry> entries = co_await _store->getAllEntries(balances);
    QHash<QString, std::int64_t> byKey;
    byKey.reserve(static_cast<qsizetype>(entries.size()));
    for (const OfflineStoreEntry& entry : entries) {
        if (const std::optional<std::int64_t> quantity = StockKey::quantity(entry.value, "quantity"))
            byKey.insert(entry.key, *quantity);
    }
    co_return byKey;
}

QCoro::Task<std::optional<std::int64_t>> LocalStockRepository::balanceQuantity(QString key) {
    auto reading = ledgerBalanceOf(_store, std::move(key));
    co_return co_await std::move(reading);
}

QCoro::Task<bool> LocalStockRepository::canSellItems(std::vector<LocalStockLine> lines, PosMode mode) {
    if (!PosModeRules::tracksInventory(mode)) co_return true;
    for (const LocalStockGroup& group : groups(lines)) {
        const auto first = std::find_if(lines.begin(), lines.end(), [&](const LocalStockLine& line) {
            return line.trackInventory && line.stockKey() == group.stockKey;
        });
        auto task = availableForItem(*first);
        const std::int64_t available = co_await std::move(task);
        if (available < group.quantity) co_return false;
    }
    co_return true;
}

QCoro::Task<std::int64_t> LocalStockRepository::availableForItem(LocalStockLine line) {
    auto task = balanceQuantity(line.stockKey());
    const std::optional<std::int64_t> balance = co_await std::move(task);
    if (balance) co_return *balance;
    co_return line.stockQuantity.value_or(0);
}

QCoro::Task<std::int64_t>
LocalStockRepository::availableForProduct(PosProduct product, std::optional<PosProductVariant> variant) {
    const std::optional<QString> variantId = variant ? std::optional<QString>(variant->id) : std::nullopt;
    auto task = balanceQuantity(stockKey(product.id(), variantId));
    const std::optional<std::int64_t> balance = co_await std::move(task);
    if (balance) co_return *balance;
    if (variant && variant->stockQuantity) co_return *variant->stockQuantity;
    co_return product.stockQuantity().value_or(0);
}

QCoro::Task<> LocalStockRepository::initializeFromBootstrap(QList<PosProduct> products) {
    if (products.isEmpty()) co_return;
    auto link = [store = _store, clock = _clock, products = std::move(products)] {
        return seedCatalogue(store, clock, products);
    };
    auto task = chain().run(std::move(link));
    co_await std::move(task);
}

QCoro::Task<> LocalStockRepository::markInvoiceSynced(QString reference) {
    auto link = [store = _store, clock = _clock, reference = std::move(reference)] {
        return markSynced(store, clock, reference);
    };
    auto task = chain().run(std::move(link));
    co_await std::move(task);
}

QCoro::Task<ServerStockChange> LocalStockRepository::applyServerQuantity(QString productId,
                                                                         std::optional<QString> variantId,
                                                                         std::int64_t serverQuantity) {
    auto link = [store = _store, clock = _clock, productId = std::move(productId),
                 variantId = std::move(variantId), serverQuantity] {
        return takeServerQuantity(store, clock, productId, variantId, serverQuantity);
    };
    auto task = chain().run(std::move(link));
    co_return co_await std::move(task);
}

} // namespace tpos
