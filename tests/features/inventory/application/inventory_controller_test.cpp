#include "features/inventory/application/inventory_controller.h"

#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/storage/secure_store.h"
#include "features/catalog/models/pos_category_color_registry.h"
#include "features/catalog/models/pos_product_availability_registry.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/sync/data/unsynced_local_work.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"
#include "support/failing_offline_store.h"
#include "support/permission_cases.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tpos;

namespace {
const UtcTime startTime = UtcTime::parse(QStringLiteral("2026-12-14T10:00:00Z")).value();
} // namespace

// The demo store in the retail mode, loaded through the real register-context controller, with the
// stock ledger, queue and adjustments sharing one store, as on a terminal.
class InventoryControllerTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = signedInDemoClient();
        backoffice->state().posMode = "retail_scanner";
        linkTerminalToDemoRegister(*store, QStringLiteral("pos-test-device"));

        PosBootstrapRepository::Hooks hooks;
        hooks.seedStock = [stock = stock](PosBootstrap record) -> QCoro::Task<> {
            auto seeding = stock->initializeFromBootstrap(record.products);
            co_await std::move(seeding);
        };
        contextRepository = std::make_shared<PosBootstrapRepository>(
            api, store, queue, clock, [] { return QStringLiteral("u-1"); }, hooks);
        context = std::make_shared<PosBootstrapController>(contextRepository, clock);
    }
    void TearDown() override {
        PosCategoryColorRegistry::configure(Json::object());
        PosProductAvailabilityRegistry::configure(Json::object());
    }

    void setStock(long long productId, long long quantity) {
        for (auto& product : backoffice->state().products) {
            if (product["id"] == productId) product["stock_quantity"] = quantity;
        }
    }

    std::unique_ptr<InventoryController> makeController(bool withContext = true) {
        InventoryController::Dependencies deps;
        deps.adjustments = adjustments;
        deps.stock = stock;
        deps.queue = queue;
        if (withContext) {
            deps.context = context;
            deps.contextRepository = contextRepository;
        }
        deps.clock = clock;
        deps.newId = [this] { return QStringLiteral("adj-%1").arg(++issued); };
        deps.activeEmployee = [this] { return employee; };
        return std::make_unique<InventoryController>(std::move(deps));
    }

    // The figure the screens show for a product (its first row).
    std::optional<std::int64_t> shownStock(const QString& productId) const {
        const PosBootstrap shown = context->current().value();
        for (const PosProduct& row : shown.products) {
            if (row.id() == productId) return row.stockQuantity();
        }
        return std::nullopt;
    }
    std::optional<std::int64_t> storedContextStock(const QString& productId) {
        const Json stored =
            await(store->get(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey)).value();
        for (const Json& row : stored["products"]) {
            if (row["id"] == productId.toStdString() || row["id"] == productId.toLongLong())
                return row.value("stock_quantity", Json()).get<std::int64_t>();
        }
        return std::nullopt;
    }
    std::optional<std::int64_t> balance(const QString& productId) {
        return await(stock->productBalance(productId));
    }
    std::vector<Json> movements() { return await(store->getAll(LocalStockRepository::ledger)); }
    std::vector<OfflineQueueEntry> queued() { return await(queue->all()); }

    static InventorySubmission entry(const QString& productId, const QString& type, double quantity,
                                     std::optional<double> counted = std::nullopt) {
        InventorySubmission submission;
        submission.productId = productId;
        submission.productName = QStringLiteral("Product ") + productId;
        submission.type = type;
        submission.quantity = quantity;
        submission.unitCostFils = 450;
        submission.countedQuantity = counted;
        return submission;
    }

    std::shared_ptr<OfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<OfflineQueue> queue = std::make_shared<OfflineQueue>(store);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(startTime);
    std::shared_ptr<LocalStockRepository> stock = std::make_shared<LocalStockRepository>(store, clock);
    std::shared_ptr<InventoryLocalRepository> adjustments = std::make_shared<InventoryLocalRepository>(store);
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<PosBootstrapRepository> contextRepository;
    std::shared_ptr<PosBootstrapController> context;
    int issued = 0;
    std::optional<Employee> employee =
        tpos::testing::employeeWith("71", "cashier", EmployeeFlag::manageInventory);
};

TEST_F(InventoryControllerTest, EntriesMoveTheLedgerInWholeUnitsAndTheShownFigureWithinItsRange) {
    setStock(32, 5);
    setStock(33, 5);
    setStock(34, 999996);
    setStock(35, 3);
    await(context->build());
    auto controller = makeController();

    struct Case {
        const char* why;
        QString productId;
        QString type;
        double quantity;
        std::optional<double> counted;
        std::int64_t balance; // ledger afterwards
        std::int64_t shown;   // register context afterwards
    };
    const Case cases[] = {
        {"an adjustment moves the ledger and the screens alike", "32", InventoryAdjustment::adjustment, 3,
         std::nullopt, 8, 8},
        {"the same below zero", "33", InventoryAdjustment::adjustment, -3, std::nullopt, 2, 2},
        {"the shown figure stops at 999999", "34", InventoryAdjustment::adjustment, 5, std::nullopt, 1000001,
         999999},
        {"waste may take the ledger below zero; the screens stop at 0", "35", InventoryAdjustment::waste, -10,
         std::nullopt, -7, 0},
        {"a count lands on the counted figure in both", "33", InventoryAdjustment::stockCount, 6, 8, 8, 8},
    };
    for (const Case& c : cases) {
        clock->advanceSeconds(1);
        await(controller->submitAdjustment(entry(c.productId, c.type, c.quantity, c.counted)));
        ASSERT_EQ(controller->state().kind(), InventoryAdjustmentsState::Kind::data)
            << c.why << ": " << controller->state().errorMessage().toStdString();
        EXPECT_EQ(balance(c.productId), c.balance) << c.why;
        EXPECT_EQ(shownStock(c.productId), c.shown) << c.why;
        EXPECT_EQ(storedContextStock(c.productId), c.shown) << c.why << " (stored copy)";
    }

    const std::vector<InventoryAdjustment> list = *controller->state().value();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.front().productId, "33") << "newest first";
    EXPECT_EQ(list.back().productId, "32");

    // The queue entry carries the change the ledger made, also as "quantity" after the stored form.
    const std::vector<OfflineQueueEntry> entries = queued();
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [](const OfflineQueueEntry& e) { return e.entityUuid == "adj-1"; });
    ASSERT_NE(first, entries.end());
    EXPECT_EQ(first->entityType, "inventory_transaction");
    EXPECT_EQ(first->operation, "create");
    EXPECT_EQ(first->payload["quantity_adjusted"], 3);
    EXPECT_EQ(first->payload["quantity"], 3);
    EXPECT_EQ(first->payload.items().begin().key(), "id");
    EXPECT_EQ((--first->payload.end()).key(), "quantity");
    const Json movement =
        await(store->get(LocalStockRepository::ledger, QStringLiteral("inventory:adj-1:32"))).value();
    EXPECT_EQ(movement["quantity_delta"], 3);
    EXPECT_EQ(movement["reason"], "adjustment");
}

TEST_F(InventoryControllerTest, StockCountLeavesTheCountedFigureAfterOfflineSales) {
    setStock(35, 5);
    await(context->build());
    // Two sold offline: the ledger says 3 while the loaded context still says 5.
    await(stock->applyInventoryAdjustment(QStringLiteral("sale-1"), QStringLiteral("35"), -2,
                                          QStringLiteral("sale")));
    auto controller = makeController();

    // The page works the change out from the context (4 - 5); the shelf holds 4.
    await(controller->submitAdjustment(entry(QStringLiteral("35"), InventoryAdjustment::stockCount, -1, 4)));
    ASSERT_EQ(controller->state().kind(), InventoryAdjustmentsState::Kind::data);
    EXPECT_EQ(balance(QStringLiteral("35")), 4) << "the ledger lands on the count, not on 3 - 1";
    EXPECT_EQ(shownStock(QStringLiteral("35")), 4);
    const InventoryAdjustment recorded = controller->state().value()->front();
    EXPECT_EQ(recorded.quantityAdjusted, 1.0) << "the change against the ledger's 3";
    EXPECT_EQ(recorded.countedQuantity.value_or(-1), 4.0);

    // A count equal to the stock: recorded and queued, nothing moved, the figure kept.
    const std::size_t movementsBefore = movements().size();
    await(controller->submitAdjustment(entry(QStringLiteral("35"), InventoryAdjustment::stockCount, 0, 4)));
    EXPECT_EQ(movements().size(), movementsBefore);
    EXPECT_EQ(shownStock(QStringLiteral("35")), 4);
    EXPECT_EQ(queued().size(), 2u);
}

// A product with two variants on two shelves: counting one changes that variant alone, in the
// ledger, in the register context (shown and stored) and in the entry the server receives.
TEST_F(InventoryControllerTest, ACountOnOneVariantChangesThatVariantAlone) {
    Json sizes = Json::array();
    for (const auto& [id, quantity] : {std::pair{371, 10}, std::pair{372, 3}}) {
        Json variant = Json::object();
        variant["id"] = id;
        variant["name"] = id == 371 ? "A" : "B";
        variant["price_fils"] = 500;
        variant["sku"] = "SKU-V" + std::to_string(id);
        variant["stock_quantity"] = quantity;
        variant["is_active"] = true;
        sizes.push_back(variant);
    }
    Json product = backoffice->state().products.at(1); // tea, tracked
    product["id"] = 37;
    product["barcode"] = "6281000000370";
    product["stock_quantity"] = 13;
    product["variants"] = sizes;
    backoffice->state().products.push_back(product);
    await(context->build());
    auto controller = makeController();
    auto rowStock = [&](const char* variant) -> std::optional<std::int64_t> {
        const PosBootstrap shown = context->current().value();
        for (const PosProduct& row : shown.products) {
            if (row.id() == QLatin1String("37") && row.selectedVariantId() == QString::fromLatin1(variant))
                return row.stockQuantity();
        }
        return std::nullopt;
    };
    ASSERT_EQ(rowStock("371"), 10);
    ASSERT_EQ(rowStock("372"), 3);
    const std::optional<std::int64_t> productLevel = balance(QStringLiteral("37"));

    // The page works the change out from the variant's own figure: 7 - 10.
    InventorySubmission count = entry(QStringLiteral("37"), InventoryAdjustment::stockCount, -3, 7);
    count.productVariantId = QStringLiteral("371");
    await(controller->submitAdjustment(count));
    ASSERT_EQ(controller->state().kind(), InventoryAdjustmentsState::Kind::data)
        << controller->state().errorMessage().toStdString();

    EXPECT_EQ(await(stock->balance(QStringLiteral("37"), QStringLiteral("371"))), 7);
    EXPECT_EQ(await(stock->balance(QStringLiteral("37"), QStringLiteral("372"))), 3) << "variant B untouched";
    EXPECT_EQ(balance(QStringLiteral("37")), productLevel) << "the product's own balance untouched";
    EXPECT_EQ(rowStock("371"), 7);
    EXPECT_EQ(rowStock("372"), 3) << "the other entry keeps its figure";
    const Json stored =
        await(store->get(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey)).value();
    for (const Json& row : stored["products"]) {
        if (row.value("selected_variant_id", Json()) == "372") EXPECT_EQ(row["stock_quantity"], 3);
        if (row.value("selected_variant_id", Json()) == "371") EXPECT_EQ(row["stock_quantity"], 7);
    }

    const Json movement =
        await(store->get(LocalStockRepository::ledger, QStringLiteral("inventory:adj-1:37:371"))).value();
    EXPECT_EQ(movement["quantity_delta"], -3);
    EXPECT_EQ(movement["product_variant_id"], "371");
    const std::vector<OfflineQueueEntry> entries = queued();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].payload["product_id"], "37");
    EXPECT_EQ(entries[0].payload["product_variant_id"], "371");
    EXPECT_EQ(entries[0].payload["quantity"], -3.0);
    EXPECT_EQ(controller->state().value()->front().productVariantId, QStringLiteral("371"));

    // Waste on variant B moves B alone.
    InventorySubmission waste = entry(QStringLiteral("37"), InventoryAdjustment::waste, -2);
    waste.productVariantId = QStringLiteral("372");
    await(controller->submitAdjustment(waste));
    EXPECT_EQ(await(stock->balance(QStringLiteral("37"), QStringLiteral("372"))), 1);
    EXPECT_EQ(await(stock->balance(QStringLiteral("37"), QStringLiteral("371"))), 7);
    EXPECT_EQ(rowStock("372"), 1);
    EXPECT_EQ(rowStock("371"), 7);
}

// An entry the ledger has no balance for (coffee keeps no stock, so nothing seeded it) is counted
// from the figure the page showed: 7 counted on a shown 20 moves -13 everywhere, not +7.
TEST_F(InventoryControllerTest, ACountOnAnEntryWithoutALedgerBalanceStartsFromTheShownFigure) {
    await(context->build());
    auto controller = makeController();
    ASSERT_EQ(await(stock->balance(QStringLiteral("31"), QStringLiteral("311"))), std::nullopt);

    InventorySubmission count = entry(QStringLiteral("31"), InventoryAdjustment::stockCount, -13, 7);
    count.productVariantId = QStringLiteral("311");
    count.recordedStock = 20;
    await(controller->submitAdjustment(count));
    ASSERT_EQ(controller->state().kind(), InventoryAdjustmentsState::Kind::data)
        << controller->state().errorMessage().toStdString();
    EXPECT_EQ(controller->state().value()->front().quantityAdjusted, -13.0);
    EXPECT_EQ(await(stock->balance(QStringLiteral("31"), QStringLiteral("311"))), 7);
    const std::vector<OfflineQueueEntry> entries = queued();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].payload["quantity"], -13.0) << "the server hears the change the page showed";

    // Waste on another such entry starts from its figure too: 20 less 5 leaves 15, not -5.
    InventorySubmission waste = entry(QStringLiteral("31"), InventoryAdjustment::waste, -5);
    waste.productVariantId = QStringLiteral("312");
    waste.recordedStock = 20;
    await(controller->submitAdjustment(waste));
    EXPECT_EQ(await(stock->balance(QStringLiteral("31"), QStringLiteral("312"))), 15);
}

TEST_F(InventoryControllerTest, AvailabilityPassKeepsTheAdjustedFigures) {
    setStock(32, 5);
    await(context->build());
    auto controller = makeController();
    await(controller->submitAdjustment(entry(QStringLiteral("32"), InventoryAdjustment::adjustment, 4)));
    ASSERT_EQ(shownStock(QStringLiteral("32")), 9);

    // Water is switched off: the next pass publishes, and must start from the adjusted record.
    PosProductAvailabilityRegistry::configure(
        Json::parse(R"({"product_availability":{"33":{"manual_available":false}}})"));
    ASSERT_TRUE(context->ticker().tick());
    EXPECT_EQ(shownStock(QStringLiteral("32")), 9);
    const PosBootstrap shown = context->current().value();
    for (const PosProduct& row : shown.products) {
        if (row.id() == QLatin1String("33")) EXPECT_FALSE(row.available());
    }
}

TEST_F(InventoryControllerTest, ModesWithoutStockRefuseAndWriteNothing) {
    for (const char* mode : {"restaurant_cafe", "hybrid"}) {
        backoffice->state().posMode = mode;
        await(context->build());
        auto controller = makeController();
        await(controller->submitAdjustment(entry(QStringLiteral("32"), InventoryAdjustment::waste, -1)));
        ASSERT_TRUE(controller->state().hasError()) << mode;
        EXPECT_EQ(controller->state().errorMessage(), "inventoryNotAvailableForRestaurantMode") << mode;
        EXPECT_TRUE(await(adjustments->all()).empty()) << mode;
        EXPECT_TRUE(movements().empty()) << mode;
        EXPECT_TRUE(queued().empty()) << mode;
    }

    // Also while the context reloads, when the screens still show the last one.
    BackofficeReply slow;
    slow.status = 0;
    slow.delayMs = 300;
    backoffice->script("GET", QStringLiteral("/api/pos/bootstrap"), slow);
    auto reload = context->refresh();
    ASSERT_TRUE(context->state().isLoading());
    auto controller = makeController();
    await(controller->submitAdjustment(entry(QStringLiteral("32"), InventoryAdjustment::waste, -1)));
    EXPECT_EQ(controller->state().errorMessage(), "inventoryNotAvailableForRestaurantMode");
    await(std::move(reload));
    EXPECT_TRUE(movements().empty());
}

TEST_F(InventoryControllerTest, WithoutRegisterContextTheEntryIsStillStoredMovedAndQueued) {
    auto controller = makeController(false);
    await(controller->submitAdjustment(entry(QStringLiteral("32"), InventoryAdjustment::waste, -2)));
    ASSERT_EQ(controller->state().kind(), InventoryAdjustmentsState::Kind::data);
    EXPECT_EQ(controller->state().value()->size(), 1u);
    EXPECT_EQ(balance(QStringLiteral("32")), -2);
    EXPECT_EQ(queued().size(), 1u);
    EXPECT_FALSE(await(store->get(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey)));
}

TEST_F(InventoryControllerTest, BadInputIsRefusedBeforeAnythingIsWritten) {
    auto controller = makeController(false);
    struct Case {
        const char* why;
        InventorySubmission submission;
    };
    InventorySubmission unknownType = entry(QStringLiteral("32"), QStringLiteral("theft"), -1);
    InventorySubmission noProduct = entry(QStringLiteral("  "), InventoryAdjustment::adjustment, 1);
    InventorySubmission notANumber = entry(QStringLiteral("32"), InventoryAdjustment::adjustment,
                                           std::numeric_limits<double>::quiet_NaN());
    InventorySubmission hugeCount = entry(QStringLiteral("32"), InventoryAdjustment::stockCount, 0, 1e300);
    // Stock is kept in whole units: a fraction would reach the server as typed while the ledger
    // moved a rounded figure, so it is refused instead of being split in two.
    InventorySubmission halfAdded = entry(QStringLiteral("32"), InventoryAdjustment::adjustment, 2.5);
    InventorySubmission halfWasted = entry(QStringLiteral("32"), InventoryAdjustment::waste, -0.5);
    InventorySubmission halfCounted = entry(QStringLiteral("32"), InventoryAdjustment::stockCount, 2, 7.5);
    for (const Case& c : {Case{"unknown type", unknownType}, Case{"blank product", noProduct},
                          Case{"NaN quantity", notANumber}, Case{"count out of range", hugeCount},
                          Case{"a fraction added", halfAdded}, Case{"a fraction wasted", halfWasted},
                          Case{"a fraction counted", halfCounted}}) {
        await(controller->submitAdjustment(c.submission));
        EXPECT_TRUE(controller->state().hasError()) << c.why;
    }
    EXPECT_TRUE(await(adjustments->all()).empty());
    EXPECT_TRUE(movements().empty());
    EXPECT_TRUE(queued().empty());
}

// The daily inventory page opens only for an employee who may manage the inventory; the controller
// records nothing for anyone else, whoever calls it: no ledger movement, figure, record or entry.
TEST_F(InventoryControllerTest, OnlyAnEmployeeWhoManagesTheInventoryRecords) {
    setStock(32, 5);
    await(context->build());
    auto controller = makeController();
    std::int64_t expected = 5;
    const std::size_t queuedBefore = queued().size();
    for (const tpos::testing::PermissionCase& c :
         tpos::testing::permissionCases(EmployeeFlag::manageInventory)) {
        SCOPED_TRACE(c.who);
        employee = c.employee;
        clock->advanceSeconds(1);
        await(controller->submitAdjustment(entry(QStringLiteral("32"), InventoryAdjustment::waste, -1)));
        if (c.allowed) {
            --expected;
            EXPECT_EQ(controller->state().kind(), InventoryAdjustmentsState::Kind::data)
                << controller->state().errorMessage().toStdString();
        } else {
            ASSERT_TRUE(controller->state().hasError());
            EXPECT_EQ(controller->state().errorMessage(),
                      QStringLiteral("هذا الموظف لا يملك صلاحية إدارة المخزون."));
        }
        EXPECT_EQ(balance(QStringLiteral("32")), expected);
        EXPECT_EQ(shownStock(QStringLiteral("32")), expected);
        EXPECT_EQ(await(adjustments->all()).size(), static_cast<std::size_t>(5 - expected));
        EXPECT_EQ(queued().size(), queuedBefore + static_cast<std::size_t>(5 - expected));
    }
}

TEST_F(InventoryControllerTest, AnUnreadableStoredEntryTurnsTheListIntoAnError) {
    Json broken = Json::object();
    broken["id"] = "old";
    broken["quantity_adjusted"] = "3"; // written by hand or by an old build: not a number
    broken["created_at"] = "2026-12-01T08:00:00.000Z";
    await(store->put(InventoryLocalRepository::collection, QStringLiteral("old"), broken));
    auto controller = makeController(false);
    await(controller->load());
    EXPECT_TRUE(controller->state().hasError());

    // A new entry is still recorded; only the list stays an error until the record is mended.
    await(controller->submitAdjustment(entry(QStringLiteral("32"), InventoryAdjustment::adjustment, 1)));
    EXPECT_TRUE(controller->state().hasError());
    EXPECT_EQ(balance(QStringLiteral("32")), 1);
    EXPECT_EQ(queued().size(), 1u);
}

// Without the back-office: a terminal's store that can stop at any write, and a restart that runs
// the start-up recovery over what was left.
class InventoryAdjustmentCrashTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryOfflineStore> disk = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<tpos::testing::FailingOfflineStore> store =
        std::make_shared<tpos::testing::FailingOfflineStore>(disk);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(startTime);

    std::unique_ptr<InventoryController> controller() {
        InventoryController::Dependencies deps;
        deps.adjustments = std::make_shared<InventoryLocalRepository>(store);
        deps.stock = std::make_shared<LocalStockRepository>(store, clock);
        deps.queue = std::make_shared<OfflineQueue>(store, uuidV4, clock);
        deps.clock = clock;
        deps.newId = [] { return QStringLiteral("adj-1"); };
        deps.activeEmployee = [] { return tpos::testing::employeeWith("71", "manager", std::nullopt); };
        return std::make_unique<InventoryController>(std::move(deps));
    }
    static InventorySubmission waste() {
        InventorySubmission submission;
        submission.productId = QStringLiteral("32");
        submission.productName = QStringLiteral("Water");
        submission.type = InventoryAdjustment::waste;
        submission.quantity = -2;
        return submission;
    }
    std::vector<Json> queuedOn(MemoryOfflineStore& on) { return await(on.getAll(OfflineQueue::collection)); }
};

TEST_F(InventoryAdjustmentCrashTest, AnAdjustmentStoppedAtAnyWriteIsFinishedAndQueuedByTheNextStart) {
    int writes = 0;
    {
        auto first = controller();
        store->failFromWrite(0);
        await(first->submitAdjustment(waste()));
        ASSERT_FALSE(first->state().hasError());
        writes = store->writesSinceArmed();
    }
    ASSERT_GT(writes, 3);
    for (int stopAt = 1; stopAt <= writes; ++stopAt) {
        const std::string why = "stopped at write " + std::to_string(stopAt);
        disk = std::make_shared<MemoryOfflineStore>();
        store = std::make_shared<tpos::testing::FailingOfflineStore>(disk);
        store->failFromWrite(stopAt);
        auto stopped = controller();
        await(stopped->submitAdjustment(waste()));
        // Once its queue entry is written the entry is recorded: what fails after it only tidies up.
        EXPECT_EQ(stopped->state().hasError(), queuedOn(*disk).empty()) << why;

        store->heal();
        auto restarted = controller();
        const InventoryController::Recovery recovery = await(restarted->recoverPending());
        EXPECT_EQ(recovery.failed, 0) << why;
        const bool recorded = await(disk->get(InventoryLocalRepository::collection, "adj-1")).has_value();
        const auto queued = queuedOn(*disk);
        if (!recorded) {
            // Stopped before the intent was durable: the adjustment never happened.
            EXPECT_TRUE(queued.empty()) << why;
            EXPECT_TRUE(await(disk->getAll(LocalStockRepository::ledger)).empty()) << why;
            continue;
        }
        ASSERT_EQ(queued.size(), 1u) << why << ": the server hears of every stored adjustment";
        EXPECT_EQ(queued[0].at("local_offline_uuid"), "adj-1") << why;
        EXPECT_EQ(queued[0].at("payload").at("quantity"), -2.0) << why;
        const auto balance = await(disk->get(LocalStockRepository::balances, "32"));
        ASSERT_TRUE(balance) << why;
        EXPECT_EQ(balance->at("quantity"), -2) << why << ": stock moved once";
        EXPECT_TRUE(await(disk->getAll(InventoryLocalRepository::openCollection)).empty()) << why;
        EXPECT_EQ(await(restarted->recoverPending()).completed, 0)
            << why << ": nothing left for a second start";
    }
}

// A count moves stock by what it saw when it was recorded: a sale already on its way is in that
// figure, a sale made after it comes off the counted stock.
TEST_F(InventoryAdjustmentCrashTest, ASaleBeforeTheCountIsInItAndASaleAfterItComesOffIt) {
    struct Case {
        const char* why;
        bool saleFirst;
        std::int64_t ledger;
        double queued;
    };
    const Case cases[] = {
        {"a sale already on its way when the count is recorded", true, 7, -2.0},
        {"a sale started while the count is being recorded", false, 6, -3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        disk = std::make_shared<MemoryOfflineStore>();
        store = std::make_shared<tpos::testing::FailingOfflineStore>(disk);
        await(store->put(LocalStockRepository::balances, "32",
                         Json::parse(R"({"stock_key":"32","product_id":"32","quantity":10})")));
        // Every store call yields, so the sale and the count overlap.
        store->delay = std::chrono::milliseconds(1);
        LocalStockRepository stock(store, clock);
        auto counting = controller();
        await(counting->load()); // as the page's controller is loaded when it is made
        InventorySubmission count = waste();
        count.type = InventoryAdjustment::stockCount;
        count.quantity = -3;
        count.countedQuantity = 7;
        std::optional<QCoro::Task<>> sale;
        if (c.saleFirst)
            sale.emplace(stock.applyInventoryAdjustment(QStringLiteral("sale-1"), QStringLiteral("32"), -1,
                                                        QStringLiteral("sale")));
        auto submitted = counting->submitAdjustment(count);
        if (!c.saleFirst)
            sale.emplace(stock.applyInventoryAdjustment(QStringLiteral("sale-1"), QStringLiteral("32"), -1,
                                                        QStringLiteral("sale")));
        await(std::move(*sale));
        await(std::move(submitted));
        ASSERT_FALSE(counting->state().hasError()) << counting->state().errorMessage().toStdString();

        EXPECT_EQ(await(disk->get(LocalStockRepository::balances, "32"))->at("quantity"), c.ledger);
        const auto queued = queuedOn(*disk);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].at("payload").at("quantity"), c.queued);
        EXPECT_EQ(queued[0].at("payload").at("quantity_adjusted"), c.queued);
        EXPECT_EQ(await(disk->get(InventoryLocalRepository::collection, "adj-1"))->at("quantity_adjusted"),
                  c.queued);
    }
}

namespace {

// A terminal's encrypted box files in a temporary folder; each start() is a new process over them,
// with the start-up recovery run as the program runs it.
struct CountedShopDisk {
    QTemporaryDir dir;
    MemorySecureStore secure;
};

struct CountedShopStart {
    std::shared_ptr<tpos::testing::FailingOfflineStore> store;
    std::shared_ptr<LocalStockRepository> stock;
    std::shared_ptr<OfflineQueue> queue;
    std::unique_ptr<InventoryController> controller;
    int issued = 0;

    CountedShopStart(CountedShopDisk& disk, std::shared_ptr<const Clock> clock, QString idPrefix) {
        auto boxes =
            std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(disk.secure, disk.dir.path())));
        store = std::make_shared<tpos::testing::FailingOfflineStore>(boxes);
        stock = std::make_shared<LocalStockRepository>(store, clock);
        queue = std::make_shared<OfflineQueue>(store, uuidV4, clock);
        InventoryController::Dependencies deps;
        deps.adjustments = std::make_shared<InventoryLocalRepository>(store);
        deps.stock = stock;
        deps.queue = queue;
        deps.clock = clock;
        deps.newId = [this, idPrefix] { return idPrefix + QString::number(++issued); };
        deps.activeEmployee = [] { return tpos::testing::employeeWith("71", "manager", std::nullopt); };
        controller = std::make_unique<InventoryController>(std::move(deps));
    }

    // The store refuses the next write into `collection` once, as a full disk would.
    void failNextWriteTo(const QString& collection) {
        store->beforeCall = [this, collection](const tpos::testing::StoreCall& call) {
            if (call.kind != tpos::testing::StoreCall::Kind::put || call.collection != collection) return;
            store->beforeCall = nullptr;
            throw std::runtime_error("disk full");
        };
    }
    // The store refuses the next write into `collection` and every write after it, until healed.
    void failEveryWriteFrom(const QString& collection) {
        auto full = std::make_shared<bool>(false);
        store->beforeCall = [collection, full](const tpos::testing::StoreCall& call) {
            using Kind = tpos::testing::StoreCall::Kind;
            if (call.kind != Kind::put && call.kind != Kind::remove && call.kind != Kind::setMetadata) return;
            if (call.kind == Kind::put && call.collection == collection) *full = true;
            if (*full) throw std::runtime_error("disk full");
        };
    }
    void sellOne(const QString& invoice) {
        LocalStockSale sale;
        sale.invoiceUuid = invoice;
        sale.posMode = PosMode::retailScanner;
        sale.lines.push_back({QStringLiteral("32"), std::nullopt, 1, true, std::nullopt});
        await(stock->applySale(sale));
    }
    std::int64_t ledger() { return await(stock->balance(QStringLiteral("32"), std::nullopt)).value_or(-999); }
    // The entries the inventory page lists.
    std::vector<InventoryAdjustment> listed() {
        await(controller->load());
        EXPECT_TRUE(controller->state().hasValue()) << controller->state().errorMessage().toStdString();
        return controller->state().value().value_or(std::vector<InventoryAdjustment>{});
    }
    // Entries begun and not finished, which a sign-in with another account would refuse to wipe.
    int unfinished() { return await(UnsyncedLocalWork::count(store)).unfinishedOperations; }
    // The changes the server will hear of, in the order they were queued.
    std::vector<double> queuedChanges() {
        std::vector<double> changes;
        for (const OfflineQueueEntry& entry : await(queue->all())) {
            if (entry.entityType == QLatin1String("inventory_transaction"))
                changes.push_back(entry.payload.at("quantity").get<double>());
        }
        return changes;
    }
};

// An entry of -2 on water: a count of 8 on a ledger of 10, a waste of 2 or an adjustment of -2.
InventorySubmission waterEntry(const QString& type) {
    InventorySubmission submission;
    submission.productId = QStringLiteral("32");
    submission.productName = QStringLiteral("Water");
    submission.type = type;
    submission.quantity = -2;
    if (type == InventoryAdjustment::stockCount) submission.countedQuantity = 8;
    return submission;
}

} // namespace

// Ledger 10; an entry of -2 whose write fails once: the page says it failed. The manager types it
// again (or not); one unit is sold afterwards. What the page called failed never happened: typed
// again, the shelf and the ledger hold 7 and the server hears -2 once; not typed again, 9 and
// nothing. The next start finds nothing to finish or take back, and the list agrees.
TEST(InventoryEntryAfterAFailedWrite, IsTakenBackSoTheEntryTypedAgainIsAppliedOnce) {
    struct Failing {
        const char* why;
        QString collection; // where the entry's failed write went
    };
    const Failing writes[] = {
        {"the record's write failed", InventoryLocalRepository::collection},
        {"the movement's write failed", LocalStockRepository::ledger},
        {"the balance's write failed", LocalStockRepository::balances},
        {"the queue entry's write failed (the balance had moved)", OfflineQueue::collection},
    };
    const QString kinds[] = {InventoryAdjustment::waste, InventoryAdjustment::adjustment,
                             InventoryAdjustment::stockCount};
    const auto clock = std::make_shared<ManualClock>(startTime);
    for (const Failing& write : writes) {
        for (const QString& kind : kinds) {
            for (const bool typedAgain : {true, false}) {
                SCOPED_TRACE(std::string(write.why) + ", " + kind.toStdString() +
                             (typedAgain ? ", typed again" : ", not typed again"));
                CountedShopDisk disk;
                {
                    CountedShopStart day(disk, clock, QStringLiteral("day-"));
                    await(day.stock->applyServerQuantity(QStringLiteral("32"), std::nullopt, 10));
                    day.failNextWriteTo(write.collection);
                    await(day.controller->submitAdjustment(waterEntry(kind)));
                    ASSERT_TRUE(day.controller->state().hasError()) << "the page shows the failure";
                    EXPECT_EQ(day.ledger(), 10) << "the failed entry moved nothing";
                    EXPECT_TRUE(day.listed().empty());
                    EXPECT_EQ(day.unfinished(), 0);
                    if (typedAgain) {
                        clock->advanceSeconds(60);
                        await(day.controller->submitAdjustment(waterEntry(kind)));
                        ASSERT_FALSE(day.controller->state().hasError())
                            << day.controller->state().errorMessage().toStdString();
                        EXPECT_EQ(day.ledger(), 8);
                    }
                    clock->advanceSeconds(60);
                    day.sellOne(QStringLiteral("inv-1"));
                }
                CountedShopStart next(disk, clock, QStringLiteral("next-"));
                const InventoryController::Recovery recovery = await(next.controller->recoverPending());
                EXPECT_EQ(recovery.completed + recovery.withdrawn + recovery.failed, 0)
                    << "nothing left open";
                EXPECT_EQ(next.ledger(), typedAgain ? 7 : 9) << "the shelf";
                EXPECT_EQ(next.queuedChanges(),
                          typedAgain ? std::vector<double>{-2.0} : std::vector<double>{})
                    << "the server hears the entry once";
                EXPECT_EQ(next.listed().size(), typedAgain ? 1u : 0u);
                EXPECT_EQ(next.unfinished(), 0);
            }
        }
    }
}

// Ledger 10; a waste of 2 whose balance write fails, and the store takes no write for a while, so
// even taking it back fails at first; one unit is sold. However far the taking back got, the entry
// is finished once as it was made or dropped by the next start, never left open: no later start
// finds it, nothing is owed to the server that it will not hear, and the list says what is held.
TEST(InventoryEntryLeftOpen, IsFinishedOnceOrDroppedAndNoneStaysOpenAcrossStarts) {
    struct Case {
        const char* why;
        std::function<void(CountedShopStart&)> fail;
        std::int64_t shelf; // the ledger after the later starts
        std::vector<double> heard;
    };
    const Case cases[] = {
        {"taking it back works at once",
         [](CountedShopStart& day) { day.failNextWriteTo(LocalStockRepository::balances); },
         9,
         {}},
        {"taking it back is marked, then its writes fail: the next start takes it back",
         [](CountedShopStart& day) {
             auto failedOnce = std::make_shared<bool>(false);
             day.store->beforeCall = [failedOnce](const tpos::testing::StoreCall& call) {
                 using Kind = tpos::testing::StoreCall::Kind;
                 const bool balance = call.is(Kind::put, LocalStockRepository::balances);
                 const bool forget = call.is(Kind::remove, LocalStockRepository::ledger);
                 if (balance && !*failedOnce) {
                     *failedOnce = true;
                     throw std::runtime_error("disk full");
                 }
                 if (forget) throw std::runtime_error("disk full");
             };
         },
         9,
         {}},
        {"not a write is taken until the process ends: the next start finishes it as it was made, "
         "moving the balance by its own -2 after the sale",
         [](CountedShopStart& day) { day.failEveryWriteFrom(LocalStockRepository::balances); },
         7,
         {-2.0}},
    };
    const auto clock = std::make_shared<ManualClock>(startTime);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CountedShopDisk disk;
        {
            CountedShopStart day(disk, clock, QStringLiteral("day-"));
            await(day.stock->applyServerQuantity(QStringLiteral("32"), std::nullopt, 10));
            c.fail(day);
            await(day.controller->submitAdjustment(waterEntry(InventoryAdjustment::waste)));
            ASSERT_TRUE(day.controller->state().hasError()) << "the page shows the failure";
            EXPECT_TRUE(day.listed().empty()) << "what the page called failed is not listed";
            day.store->heal();
            clock->advanceSeconds(60);
            day.sellOne(QStringLiteral("inv-1"));
        }
        for (int start = 2; start <= 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            CountedShopStart later(disk, clock, QStringLiteral("start-%1-").arg(start));
            const InventoryController::Recovery recovery = await(later.controller->recoverPending());
            EXPECT_EQ(recovery.failed, 0);
            EXPECT_EQ(later.ledger(), c.shelf);
            EXPECT_EQ(later.queuedChanges(), c.heard);
            EXPECT_EQ(later.unfinished(), 0) << "nothing begun and left: another account may sign in";
            const std::vector<InventoryAdjustment> list = later.listed();
            ASSERT_EQ(list.size(), c.heard.size()) << "the list shows what the server hears";
            if (!list.empty()) EXPECT_EQ(list.front().quantityAdjusted, -2.0);
        }
    }
}

// Ledger 10; a waste of 2 is recorded (its queue entry written), then the disk fills up as its
// marker is removed: the page says it is recorded. While the disk stays full the entry is shown
// again (a reload, or the next start and its first load) and cannot be finished; once the disk has
// room it is. Recorded, it is never taken back: the ledger keeps the -2 the server hears.
TEST(InventoryEntryRecorded, IsFinishedAndNeverTakenBackOnceItsQueueEntryIsWritten) {
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "the process stops; the next start finds the disk still full"
                               : "the page is shown again while the disk is still full");
        const auto clock = std::make_shared<ManualClock>(startTime);
        CountedShopDisk disk;
        auto day = std::make_unique<CountedShopStart>(disk, clock, QStringLiteral("day-"));
        await(day->stock->applyServerQuantity(QStringLiteral("32"), std::nullopt, 10));
        auto full = std::make_shared<bool>(false);
        const auto fillsAtTheMarker = [full](const tpos::testing::StoreCall& call) {
            using Kind = tpos::testing::StoreCall::Kind;
            if (call.is(Kind::remove, InventoryLocalRepository::openCollection)) *full = true;
            if (*full &&
                (call.kind == Kind::put || call.kind == Kind::remove || call.kind == Kind::setMetadata))
                throw std::runtime_error("disk full");
        };
        day->store->beforeCall = fillsAtTheMarker;
        await(day->controller->submitAdjustment(waterEntry(InventoryAdjustment::waste)));
        ASSERT_FALSE(day->controller->state().hasError()) << "the page says the waste is recorded";
        EXPECT_EQ(day->ledger(), 8);
        EXPECT_EQ(day->queuedChanges(), std::vector<double>{-2.0});
        if (restarted) {
            day.reset();
            day = std::make_unique<CountedShopStart>(disk, clock, QStringLiteral("next-"));
            day->store->beforeCall = fillsAtTheMarker;
            const InventoryController::Recovery recovery = await(day->controller->recoverPending());
            EXPECT_EQ(recovery.kept, 1) << "kept open for the next settling";
            EXPECT_EQ(recovery.withdrawn + recovery.failed, 0);
        }
        await(day->controller->load());
        EXPECT_EQ(day->ledger(), 8);
        day->store->heal();
        EXPECT_EQ(day->listed().size(), 1u) << "the recorded waste stays listed";
        EXPECT_EQ(day->queuedChanges(), std::vector<double>{-2.0}) << "the server hears -2 once";
        EXPECT_EQ(day->ledger(), 8) << "the ledger agrees with what the server hears";
        EXPECT_EQ(day->unfinished(), 0) << "finished once the disk has room";
    }
}

// Ledger 10; the page keeps the form usable while the list reloads, and a count of 8 is recorded
// while that reload still settles an earlier entry: taking back a waste the page called failed, or
// finishing one a stopped process left open. The count is measured once that has reached the
// ledger, so the shelf holds what was counted.
TEST(InventoryCountDuringAReload, IsMeasuredAfterTheEntryTheReloadSettles) {
    struct Case {
        const char* why;
        QString full; // where the disk fills up during the waste
        bool restarted;
    };
    const Case cases[] = {
        {"the waste failed at its queue entry and could not be taken back: the reload takes it back",
         OfflineQueue::collection, false},
        {"the waste was stopped after its marker: the next start's reload finishes it",
         LocalStockRepository::balances, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto clock = std::make_shared<ManualClock>(startTime);
        CountedShopDisk disk;
        auto day = std::make_unique<CountedShopStart>(disk, clock, QStringLiteral("day-"));
        await(day->stock->applyServerQuantity(QStringLiteral("32"), std::nullopt, 10));
        await(day->controller->load());
        day->failEveryWriteFrom(c.full);
        await(day->controller->submitAdjustment(waterEntry(InventoryAdjustment::waste)));
        ASSERT_TRUE(day->controller->state().hasError());
        if (c.restarted) {
            day.reset();
            day = std::make_unique<CountedShopStart>(disk, clock, QStringLiteral("next-"));
        }
        day->store->heal();
        day->store->delay = std::chrono::milliseconds(1);
        auto reloading = day->controller->load();
        clock->advanceSeconds(60);
        auto counting = day->controller->submitAdjustment(waterEntry(InventoryAdjustment::stockCount));
        await(std::move(reloading));
        await(std::move(counting));
        ASSERT_FALSE(day->controller->state().hasError())
            << day->controller->state().errorMessage().toStdString();
        day->store->delay = std::chrono::milliseconds(0);
        EXPECT_EQ(day->ledger(), 8) << "the shelf was counted at 8";
        EXPECT_EQ(day->unfinished(), 0);
    }
}
