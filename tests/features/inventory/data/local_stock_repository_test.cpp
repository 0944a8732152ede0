#include "features/inventory/data/local_stock_repository.h"

#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/storage/secure_store.h"
#include "features/cart/models/cart_item.h"
#include "features/inventory/models/local_stock_movement.h"
#include "features/invoices/models/pos_invoice.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tpos;
using tpos::testing::FailingOfflineStore;
using namespace std::chrono_literals;

namespace {

const UtcTime kStockNow = UtcTime::fromMillis(1'760'000'000'000);

CartItem tracked(QString productId, std::int64_t quantity, std::optional<QString> variant = std::nullopt,
                 std::optional<std::int64_t> stock = std::nullopt) {
    CartItem line;
    line.productId = std::move(productId);
    line.productVariantId = std::move(variant);
    line.quantity = quantity;
    line.stockQuantity = stock;
    line.trackInventory = true;
    return line;
}

PosInvoice invoiceOf(QString uuid, std::vector<CartItem> lines, PosMode mode = PosMode::retailScanner) {
    PosInvoice invoice;
    invoice.localOfflineUuid = std::move(uuid);
    invoice.posMode = mode;
    invoice.items = std::move(lines);
    return invoice;
}

} // namespace

class LocalStockRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<FailingOfflineStore> store = std::make_shared<FailingOfflineStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStockNow);
    LocalStockRepository stock{store, clock};

    void setBalance(const QString& key, std::int64_t quantity,
                    std::optional<std::int64_t> server = std::nullopt) {
        Json balance = Json{{"stock_key", key}, {"product_id", key}, {"quantity", quantity}};
        if (server) balance["server_quantity"] = *server;
        await(store->put(LocalStockRepository::balances, key, balance));
    }
    Json balance(const QString& key) {
        return await(store->get(LocalStockRepository::balances, key)).value_or(Json());
    }
    std::optional<Json> movement(const QString& id) {
        return await(store->get(LocalStockRepository::ledger, id));
    }
    std::size_t ledgerSize() { return await(store->getAllEntries(LocalStockRepository::ledger)).size(); }
};

TEST_F(LocalStockRepositoryTest, StockKeys) {
    EXPECT_EQ(LocalStockRepository::stockKey("9", QString("12")), "9:12");
    EXPECT_EQ(LocalStockRepository::stockKey("9", QString("   ")), "9") << "blank variant: product level";
    EXPECT_EQ(LocalStockRepository::stockKey("9", std::nullopt), "9");
    EXPECT_EQ(tracked("9", 1, QString("12")).stockKey(), LocalStockRepository::stockKey("9", QString("12")));
}

TEST_F(LocalStockRepositoryTest, OnlyTheRetailModeMovesStock) {
    setBalance("5", 1);
    for (PosMode mode : {PosMode::restaurantCafe, PosMode::hybrid}) {
        const PosInvoice invoice = invoiceOf("inv", {tracked("5", 3, std::nullopt, 20)}, mode);
        await(stock.applySale(invoice.stockSale()));
        await(stock.reverseSaleForVoid(invoice.stockSale()));
        EXPECT_TRUE(await(stock.applyRefund(invoice.stockSale(), "r1")).empty());
        EXPECT_TRUE(await(stock.canSellItems(stockLines(invoice.items), mode)));
    }
    EXPECT_EQ(ledgerSize(), 0u);
    EXPECT_EQ(balance("5").at("quantity"), 1);
    EXPECT_FALSE(await(stock.canSellItems(stockLines({tracked("5", 3)}), PosMode::retailScanner)));
}

TEST_F(LocalStockRepositoryTest, SaleGroupsLinesSeedsAndMovesOnce) {
    setBalance("5", 10);
    CartItem noted = tracked("9", 3, QString("12"), 40);
    noted.note = QStringLiteral("no sugar");
    CartItem untracked = tracked("8", 4);
    untracked.trackInventory = false;
    const PosInvoice sale =
        invoiceOf("inv-1", {tracked("9", 2, QString("12"), 40), noted, tracked("5", 1, std::nullopt, 20),
                            tracked("7", 2, std::nullopt, 7), untracked});
    await(stock.applySale(sale.stockSale()));
    await(stock.applySale(sale.stockSale())); // a second run finds every movement applied

    const auto grouped = movement("sale:inv-1:9:12");
    ASSERT_TRUE(grouped);
    EXPECT_EQ(grouped->at("quantity_delta"), -5) << "two lines of one key, one movement";
    EXPECT_EQ(grouped->at("reason"), "sale");
    EXPECT_EQ(grouped->at("invoice_uuid"), "inv-1");
    EXPECT_EQ(grouped->at("applied"), true);
    EXPECT_EQ(grouped->at("synced"), false);
    EXPECT_EQ(balance("9:12").at("quantity"), 35);
    EXPECT_EQ(balance("9:12").at("product_variant_id"), "12");
    EXPECT_EQ(balance("5").at("quantity"), 9) << "seeding never overwrites a balance";
    EXPECT_EQ(balance("7").at("quantity"), 5);
    EXPECT_EQ(balance("7").at("server_quantity"), 7) << "seeded from the line's stock";
    EXPECT_FALSE(await(store->get(LocalStockRepository::balances, "8")).has_value());
    EXPECT_EQ(ledgerSize(), 3u);
}

TEST_F(LocalStockRepositoryTest, VoidRefundAndAdjustments) {
    setBalance("5", 10);
    const PosInvoice sale = invoiceOf("inv-1", {tracked("5", 2), tracked("5", 1), tracked("6", 0)});
    await(stock.applySale(sale.stockSale()));
    EXPECT_EQ(balance("5").at("quantity"), 7);

    const auto returned = await(stock.applyRefund(sale.stockSale(), "ref-1"));
    ASSERT_EQ(returned.size(), 1u) << "groups of 0 are not restocked";
    EXPECT_EQ(returned[0].quantity, 3) << "a refund restocks the full sold quantity";
    EXPECT_EQ(movement("refund:ref-1:5")->at("invoice_uuid"), "inv-1");
    EXPECT_EQ(movement("refund:ref-1:5")->at("reason"), "refund_restock");
    await(stock.applyRefund(sale.stockSale(), "ref-1"));
    EXPECT_EQ(balance("5").at("quantity"), 10);
    EXPECT_EQ(await(stock.applyRefund(sale.stockSale(), "ref-2")).size(), 1u);
    EXPECT_EQ(balance("5").at("quantity"), 10) << "a second partial refund restocks nothing more";
    EXPECT_FALSE(movement("refund:ref-2:5"));

    await(stock.reverseSaleForVoid(sale.stockSale()));
    EXPECT_EQ(movement("void:inv-1:5")->at("quantity_delta"), 3);
    EXPECT_EQ(balance("5").at("quantity"), 13);

    const std::size_t before = ledgerSize();
    await(stock.applyInventoryAdjustment("adj-1", "9", 0, "count"));
    EXPECT_EQ(ledgerSize(), before) << "a zero adjustment writes nothing";
    await(stock.applyInventoryAdjustment("adj-1", "9", -2, "waste"));
    await(stock.applyInventoryAdjustment("adj-1", "9", -2, "waste"));
    const auto adjustment = movement("inventory:adj-1:9");
    ASSERT_TRUE(adjustment);
    EXPECT_EQ(adjustment->at("reason"), "waste");
    EXPECT_EQ(adjustment->at("invoice_uuid"), "adj-1");
    EXPECT_EQ(balance("9").at("quantity"), -2) << "may go below zero; applied once";
    EXPECT_FALSE(balance("9").contains("server_quantity")) << "a balance made by a movement has none";
}

TEST_F(LocalStockRepositoryTest, RecoveryAfterAStop) {
    // The ledger entry of a sale of 2 at balance 10, written before the stop.
    LocalStockMovement half;
    half.id = "sale:inv-1:5";
    half.productId = "5";
    half.quantityDelta = -2;
    half.reason = "sale";
    half.invoiceUuid = "inv-1";
    half.createdAt = kStockNow;
    half.beforeQuantity = 10;
    half.afterQuantity = 8;
    half.applied = false;
    const PosInvoice sale = invoiceOf("inv-1", {tracked("5", 2)});

    struct Case {
        const char* why;
        std::int64_t balanceAtRestart;
        std::int64_t expectedBalance;
        bool conflict;
    };
    const Case cases[] = {
        {"stopped after the movement: the balance is written now", 10, 8, false},
        {"stopped after the balance: only the flag is set", 8, 8, false},
        {"balance changed by someone else meanwhile: refused", 15, 15, true},
    };
    for (const Case& c : cases) {
        await(store->clearAll());
        setBalance("5", c.balanceAtRestart);
        await(store->put(LocalStockRepository::ledger, half.id, half.toJson()));
        if (c.conflict) {
            try {
                await(stock.applySale(sale.stockSale()));
                ADD_FAILURE() << c.why;
            } catch (const LocalStockConflictError& error) {
                EXPECT_STREQ(error.what(), "Local stock recovery conflict for movement sale:inv-1:5.");
            }
            EXPECT_EQ(movement(half.id)->at("applied"), false) << c.why;
        } else {
            await(stock.applySale(sale.stockSale()));
            EXPECT_EQ(movement(half.id)->at("applied"), true) << c.why;
            EXPECT_EQ(movement(half.id)->at("before_quantity"), 10) << c.why;
        }
        EXPECT_EQ(balance("5").at("quantity"), c.expectedBalance) << c.why;
    }
}

TEST_F(LocalStockRepositoryTest, AHalfDoneMovementIsNotTakenAsDoneWhenAnotherMovementReachedItsFigure) {
    // Sale A of 2 written at 10, stop; sale B of 2 is made before A is run again and brings the
    // balance to 8, A's after figure. A must not be marked done: its 2 units would be lost.
    LocalStockMovement half = LocalStockMovement::fromJson(Json{{"id", "sale:a:5"},
                                                                {"product_id", "5"},
                                                                {"quantity_delta", -2},
                                                                {"reason", "sale"},
                                                                {"invoice_uuid", "a"},
                                                                {"before_quantity", 10},
                                                                {"applied", false}},
                                                           kStockNow);
    setBalance("5", 10);
    await(store->put(LocalStockRepository::ledger, half.id, half.toJson()));
    await(stock.applySale(invoiceOf("b", {tracked("5", 2)}).stockSale()));
    EXPECT_EQ(balance("5").at("quantity"), 8);
    EXPECT_THROW(await(stock.applySale(invoiceOf("a", {tracked("5", 2)}).stockSale())),
                 LocalStockConflictError);
    EXPECT_EQ(movement("sale:a:5")->at("applied"), false);
}

TEST_F(LocalStockRepositoryTest, StorageFailureReachesTheCallerAndTheChainGoesOn) {
    setBalance("5", 10);
    store->failPutsTo(LocalStockRepository::balances);
    EXPECT_THROW(await(stock.applySale(invoiceOf("inv-1", {tracked("5", 2), tracked("6", 1)}).stockSale())),
                 std::runtime_error);
    EXPECT_FALSE(movement("sale:inv-1:6")) << "later movements of the operation are not attempted";
    store->heal();
    await(stock.applySale(invoiceOf("inv-1", {tracked("5", 2), tracked("6", 1)}).stockSale()));
    EXPECT_EQ(balance("5").at("quantity"), 8) << "the run again finishes the half-done movement";
    EXPECT_EQ(balance("6").at("quantity"), -1);
}

TEST_F(LocalStockRepositoryTest, AvailabilityAndCanSell) {
    setBalance("5", 4);
    EXPECT_FALSE(
        await(stock.canSellItems(stockLines({tracked("5", 3), tracked("5", 2)}), PosMode::retailScanner)))
        << "3 + 2 of one key against 4";
    EXPECT_TRUE(await(stock.canSellItems(stockLines({tracked("5", 3), tracked("6", 2, std::nullopt, 2)}),
                                         PosMode::retailScanner)));
    EXPECT_EQ(await(stock.availableForItem(tracked("5", 1, std::nullopt, 99).stockLine())), 4)
        << "the balance wins";
    EXPECT_EQ(await(stock.availableForItem(tracked("6", 1, std::nullopt, 3).stockLine())), 3);
    EXPECT_EQ(await(stock.availableForItem(tracked("7", 1).stockLine())), 0);

    const PosProduct product = PosProduct::fromJson(Json::parse(R"({"id": "9", "stock_quantity": 6,
        "track_inventory": true, "variants": [{"id": "12", "stock_quantity": 2}, {"id": "13"}]})"));
    PosProductVariant v12 = product.variants().at(0);
    PosProductVariant v13 = product.variants().at(1);
    EXPECT_EQ(await(stock.availableForProduct(product, v12)), 2);
    EXPECT_EQ(await(stock.availableForProduct(product, v13)), 6) << "variant without stock: the product's";
    setBalance("9:12", 1);
    EXPECT_EQ(await(stock.availableForProduct(product, v12)), 1);
}

TEST_F(LocalStockRepositoryTest, InitializeFromBootstrapNeverOverwrites) {
    setBalance("9", 1);
    const QList<PosProduct> products = {
        PosProduct::fromJson(Json::parse(R"({"id": "9", "stock_quantity": 6, "track_inventory": true,
            "variants": [{"id": "12", "stock_quantity": 2}, {"id": "13", "is_active": false}]})")),
        PosProduct::fromJson(Json::parse(R"({"id": "10", "track_inventory": true})")),
        PosProduct::fromJson(Json::parse(R"({"id": "11", "stock_quantity": 6})")),
    };
    await(stock.initializeFromBootstrap(products));
    EXPECT_EQ(balance("9").at("quantity"), 1);
    EXPECT_EQ(balance("9:12").at("quantity"), 2);
    EXPECT_EQ(balance("9:12").at("server_quantity"), 2);
    EXPECT_TRUE(balance("9:13").is_null()) << "inactive variant";
    EXPECT_EQ(balance("10").at("quantity"), 0);
    EXPECT_TRUE(balance("11").is_null()) << "untracked product";
}

// A catalogue or a sale that lists one product twice seeds its balance once, from the first row.
TEST_F(LocalStockRepositoryTest, AProductListedTwiceIsSeededByItsFirstRow) {
    const QList<PosProduct> products = {
        PosProduct::fromJson(Json::parse(R"({"id": "9", "stock_quantity": 6, "track_inventory": true})")),
        PosProduct::fromJson(Json::parse(R"({"id": "9", "stock_quantity": 2, "track_inventory": true})")),
    };
    await(stock.initializeFromBootstrap(products));
    EXPECT_EQ(balance("9").at("quantity"), 6);

    const PosInvoice sale =
        invoiceOf("inv-1", {tracked("7", 1, std::nullopt, 20), tracked("7", 1, std::nullopt, 5)});
    await(stock.applySale(sale.stockSale()));
    EXPECT_EQ(balance("7").at("server_quantity"), 20);
    EXPECT_EQ(balance("7").at("quantity"), 18);
}

TEST_F(LocalStockRepositoryTest, MarkInvoiceSyncedOnce) {
    setBalance("5", 20, 20);
    await(stock.applySale(invoiceOf("inv-1", {tracked("5", 3)}).stockSale()));
    await(stock.markInvoiceSynced("inv-1"));
    EXPECT_EQ(balance("5").at("server_quantity"), 17);
    EXPECT_EQ(movement("sale:inv-1:5")->at("synced"), true);
    EXPECT_EQ(movement("sale:inv-1:5")->at("applied"), true);
    await(stock.markInvoiceSynced("inv-1"));
    EXPECT_EQ(balance("5").at("server_quantity"), 17);
    EXPECT_EQ(balance("5").at("quantity"), 17);
}

TEST_F(LocalStockRepositoryTest, MarkingSyncedNeverLosesAConcurrentSale) {
    // On a slow store, the server figure's read-modify-write must not write back a balance read
    // before a sale moved it.
    setBalance("5", 20, 20);
    await(stock.applySale(invoiceOf("inv-1", {tracked("5", 3)}).stockSale()));
    store->delay = 5ms;
    LocalStockRepository other{store, clock}; // another instance shares the chain
    auto marking = stock.markInvoiceSynced("inv-1");
    auto selling = other.applySale(invoiceOf("inv-2", {tracked("5", 4)}).stockSale());
    await(std::move(marking));
    await(std::move(selling));
    EXPECT_EQ(balance("5").at("quantity"), 13);
    EXPECT_EQ(balance("5").at("server_quantity"), 17);
}

TEST_F(LocalStockRepositoryTest, ServerFiguresKeepOfflineSalesAndNeverLoseAConcurrentOne) {
    const struct {
        std::optional<std::int64_t> local;
        std::optional<std::int64_t> server;
        std::int64_t pulled;
        std::int64_t expected;
        const char* why;
    } cases[] = {
        {std::nullopt, std::nullopt, 7, 7, "no balance yet: the server's figure"},
        {2, 10, 5, -3, "8 sold offline stay subtracted from the server's new 5"},
        {4, std::nullopt, 9, 9, "no earlier server figure: the local one stands in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        await(store->clearAll());
        if (c.local) setBalance("5", *c.local, c.server);
        const ServerStockChange change = await(stock.applyServerQuantity("5", std::nullopt, c.pulled));
        EXPECT_EQ(change.quantity, c.expected);
        EXPECT_EQ(change.previous.has_value(), c.local.has_value());
        EXPECT_EQ(balance("5").at("quantity"), c.expected);
        EXPECT_EQ(balance("5").at("server_quantity"), c.pulled);
    }

    // A sale made while the pulled figure is being taken is applied after it, not overwritten.
    setBalance("5", 20, 20);
    store->delay = 5ms;
    LocalStockRepository other{store, clock};
    auto pulling = stock.applyServerQuantity("5", std::nullopt, 25);
    auto selling = other.applySale(invoiceOf("inv-9", {tracked("5", 4)}).stockSale());
    await(std::move(pulling));
    await(std::move(selling));
    EXPECT_EQ(balance("5").at("quantity"), 21);
    EXPECT_EQ(balance("5").at("server_quantity"), 25);
}

TEST_F(LocalStockRepositoryTest, ConcurrentSalesOfOneKeyInterleaveNothing) {
    setBalance("5", 10);
    store->delay = 2ms;
    LocalStockRepository other{store, clock};
    auto first = stock.applySale(invoiceOf("a", {tracked("5", 1)}).stockSale());
    auto second = other.applySale(invoiceOf("b", {tracked("5", 2)}).stockSale());
    auto third = stock.applySale(invoiceOf("a", {tracked("5", 1)}).stockSale()); // the same sale again
    await(std::move(first));
    await(std::move(second));
    await(std::move(third));
    EXPECT_EQ(balance("5").at("quantity"), 7);
}

// What a count is measured against: the balance after every movement already on its way.
TEST_F(LocalStockRepositoryTest, TheSettledBalanceWaitsForTheMovementsStartedBefore) {
    setBalance("9", 10);
    store->delay = 2ms;
    auto sale = stock.applySale(invoiceOf("s", {tracked("9", 3)}).stockSale());
    auto settled = stock.settledBalance("9", std::nullopt);
    auto plain = stock.balance("9", std::nullopt);
    EXPECT_EQ(await(std::move(plain)), 10) << "a plain read does not wait";
    EXPECT_EQ(await(std::move(settled)), 7);
    await(std::move(sale));
    EXPECT_EQ(await(stock.settledBalance("77", std::nullopt)), std::nullopt);
}

// An inventory adjustment of -3 at balance 10 stopped at each of its writes, then a sale of 1 or the
// pull of a server figure moves the balance. Run again, it moves the balance once by its own -3
// from wherever the balance stands (no recovery conflict: waste is off the shelf whatever was sold
// in between); withdrawn instead, the balance ends as if it had never been made. Each is done once.
TEST_F(LocalStockRepositoryTest, AnAdjustmentStoppedPartWayIsFinishedOnceOrWithdrawnCleanly) {
    enum class Between { sale, pull };
    struct Case {
        const char* why;
        int failAtWrite; // of the adjustment's movement: 1 ledger, 2 balance, 3 marked applied; 0 none
        Between between;
        std::int64_t finished;
        std::int64_t withdrawn;
    };
    const Case cases[] = {
        {"nothing written", 1, Between::sale, 6, 9},
        {"written, the balance never moved", 2, Between::sale, 6, 9},
        {"the balance moved, not marked applied, then overwritten by a sale", 3, Between::sale, 6, 9},
        {"the balance moved, not marked applied, then the pull moved it", 3, Between::pull, 20, 23},
        {"done", 0, Between::sale, 6, 9},
    };
    for (const Case& c : cases) {
        for (const bool finish : {true, false}) {
            SCOPED_TRACE(std::string(c.why) + (finish ? ", finished" : ", withdrawn"));
            store = std::make_shared<FailingOfflineStore>();
            LocalStockRepository repository{store, clock};
            setBalance("9", 10);
            if (c.failAtWrite > 0) store->failFromWrite(c.failAtWrite);
            try {
                await(repository.applyInventoryAdjustment("adj", "9", -3, "waste"));
            } catch (const std::runtime_error&) {
            }
            store->heal();
            if (c.between == Between::sale)
                await(repository.applySale(invoiceOf("s", {tracked("9", 1)}).stockSale()));
            else
                await(repository.applyServerQuantity("9", std::nullopt, 20));
            for (int run = 0; run < 2; ++run) {
                if (finish)
                    await(repository.applyInventoryAdjustment("adj", "9", -3, "waste"));
                else
                    await(repository.withdrawAdjustment("adj", "9", std::nullopt));
                EXPECT_EQ(balance("9").at("quantity"), finish ? c.finished : c.withdrawn) << "run " << run;
            }
            // Whatever stands in the ledger is applied, and (without a server figure in between) the
            // balance is the seed plus the movements.
            std::int64_t seedPlusMovements = 10;
            for (const OfflineStoreEntry& entry : await(store->getAllEntries(LocalStockRepository::ledger))) {
                const LocalStockMovement movement = LocalStockMovement::fromJson(entry.value, kStockNow);
                EXPECT_TRUE(movement.applied) << entry.key.toStdString();
                seedPlusMovements += movement.quantityDelta;
            }
            if (c.between == Between::sale) EXPECT_EQ(balance("9").at("quantity"), seedPlusMovements);
        }
    }
}

TEST(LocalStockMovementTest, LenientRead) {
    const LocalStockMovement old = LocalStockMovement::fromJson(
        Json{{"id", "m"}, {"before_quantity", 8}, {"quantity_delta", "-2"}, {"product_variant_id", "0"}},
        kStockNow);
    EXPECT_TRUE(old.applied) << "no \"applied\": applied";
    EXPECT_FALSE(old.synced);
    EXPECT_EQ(old.afterQuantity, 6);
    EXPECT_FALSE(old.productVariantId.has_value()) << "\"0\" is no variant";
    EXPECT_EQ(old.reason, "adjustment");
    EXPECT_EQ(old.createdAt, kStockNow);

    const LocalStockMovement other = LocalStockMovement::fromJson(
        Json{{"after_quantity", 4.7}, {"quantity_delta", 3}, {"applied", "true"}, {"synced", 1}}, kStockNow);
    EXPECT_EQ(other.afterQuantity, 4) << "rounded down";
    EXPECT_EQ(other.beforeQuantity, 1);
    EXPECT_FALSE(other.applied) << "only the value true";
    EXPECT_FALSE(other.synced);
    EXPECT_EQ(LocalStockMovement::fromJson(Json{{"quantity_delta", -1.5}}, kStockNow).quantityDelta, -2);
    EXPECT_EQ(LocalStockMovement::fromJson(Json{{"quantity_delta", 2}}, kStockNow).afterQuantity, 2);
}

TEST(LocalStockBoxTest, EachMovementTakesEffectOnceAcrossReopening) {
    QTemporaryDir dir;
    MemorySecureStore secure;
    const auto open = [&] {
        return std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    };
    const PosInvoice sale =
        invoiceOf("inv-1", {tracked("5", 2, std::nullopt, 10), tracked("6", 1, std::nullopt, 3)});
    {
        auto store = open();
        LocalStockRepository stock{store};
        await(stock.applySale(sale.stockSale()));
        // A stop half-way through the void: its first movement is in the ledger, not in the balance.
        LocalStockMovement half = LocalStockMovement::fromJson(Json{{"id", "void:inv-1:5"},
                                                                    {"product_id", "5"},
                                                                    {"quantity_delta", 2},
                                                                    {"reason", "void_reverse_sale"},
                                                                    {"invoice_uuid", "inv-1"},
                                                                    {"before_quantity", 8},
                                                                    {"applied", false}},
                                                               kStockNow);
        await(store->put(LocalStockRepository::ledger, half.id, half.toJson()));
        await(store->flush());
    }
    {
        auto store = open();
        LocalStockRepository stock{store};
        await(stock.applySale(sale.stockSale()));
        await(stock.reverseSaleForVoid(sale.stockSale()));
        await(stock.reverseSaleForVoid(sale.stockSale()));
        await(store->flush());
    }
    auto store = open();
    EXPECT_EQ(await(store->get(LocalStockRepository::balances, "5"))->at("quantity"), 10);
    EXPECT_EQ(await(store->get(LocalStockRepository::balances, "6"))->at("quantity"), 3);
    EXPECT_EQ(await(store->getAllEntries(LocalStockRepository::ledger)).size(), 4u);
    EXPECT_EQ(await(store->get(LocalStockRepository::ledger, "void:inv-1:5"))->at("applied"), true);
}

// The register context seeds the balances twice on a first sign-in (the account's catalogue, then
// the register's) and again on every reload: on the encrypted store a later catalogue seeds what
// it adds and leaves every stored balance as the sales made it, variants included.
TEST(LocalStockBoxTest, ALaterCatalogueSeedsOnlyWhatItAdds) {
    QTemporaryDir dir;
    MemorySecureStore secure;
    auto store = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    LocalStockRepository stock{store};
    const auto catalogue = [](const char* products) {
        QList<PosProduct> list;
        for (const Json& product : Json::parse(products))
            list.push_back(PosProduct::fromJson(product));
        return list;
    };
    await(
        stock.initializeFromBootstrap(catalogue(R"([{"id": "5", "stock_quantity": 10, "track_inventory": true,
        "variants": [{"id": "s", "stock_quantity": 4}]}])")));
    await(stock.applySale(
        invoiceOf("inv-1", {tracked("5", 2), tracked("5", 1, QStringLiteral("s"))}).stockSale()));

    await(
        stock.initializeFromBootstrap(catalogue(R"([{"id": "5", "stock_quantity": 10, "track_inventory": true,
        "variants": [{"id": "s", "stock_quantity": 4}, {"id": "m", "stock_quantity": 7}]},
        {"id": "6", "stock_quantity": 3, "track_inventory": true}])")));
    const auto quantity = [&](const char* key) {
        const std::optional<Json> balance = await(store->get(LocalStockRepository::balances, key));
        return balance ? balance->at("quantity").get<std::int64_t>() : -1;
    };
    EXPECT_EQ(quantity("5"), 8);
    EXPECT_EQ(quantity("5:s"), 3);
    EXPECT_EQ(quantity("5:m"), 7);
    EXPECT_EQ(quantity("6"), 3);
}
