#include "features/invoices/application/sale_commit_recovery.h"

#include "core/errors/app_logger.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/storage/secure_store.h"
#include "features/cart/data/cart_local_repository.h"
#include "features/inventory/models/local_stock_movement.h"
#include "features/invoices/application/paid_sale_finisher.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "features/invoices/data/owed_sale_steps.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/printers/queued_sale_receipt_printer.h"
#include "shared/services/printing/runs/print_failure.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/journaling_store.h"
#include "support/print_fixtures.h"
#include "support/qt_print.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

const UtcTime kRecoveryNow = UtcTime::fromMillis(1'760'000'000'000);

CartItem recoveryTrackedLine(QString productId, std::int64_t quantity, std::int64_t stock) {
    CartItem line;
    line.productId = std::move(productId);
    line.name = QStringLiteral("Water");
    line.unitPriceFils = 250;
    line.quantity = quantity;
    line.stockQuantity = stock;
    line.trackInventory = true;
    return line;
}

LocalSaleCommit retailCommit(QString session = QStringLiteral("session-1"),
                             QString invoiceUuid = QStringLiteral("inv-1")) {
    LocalSaleCommit commit;
    commit.cartSessionId = std::move(session);
    commit.createdAt = kRecoveryNow;
    PosInvoice& invoice = commit.invoice;
    invoice.localOfflineUuid = std::move(invoiceUuid);
    invoice.deviceId = QStringLiteral("3");
    invoice.registerId = QStringLiteral("4");
    invoice.shiftId = QStringLiteral("5");
    invoice.cashierId = QStringLiteral("6");
    invoice.merchantId = QStringLiteral("7");
    invoice.storeId = QStringLiteral("8");
    invoice.posMode = PosMode::retailScanner;
    invoice.items = {recoveryTrackedLine("5", 2, 10)};
    invoice.subtotalFils = invoice.totalFils = invoice.paidAmountFils = 500;
    invoice.createdAt = kRecoveryNow;
    return commit;
}

// The print queue of a terminal at start-up: it queues, and counts the print runs asked for.
class RecoveryPrinterService : public PrinterService {
public:
    using PrinterService::PrinterService;
    int runsAsked = 0;
    void printPendingJobsInBackground(QStringList) override { ++runsAsked; }
};

// One start of the app on the box files in `dir`: the store and the sale services over it.
struct RecoveryTerminal {
    std::shared_ptr<BoxOfflineStore> box;
    std::shared_ptr<tpos::testing::FailingOfflineStore> failing; // stands in for a stop at a chosen write
    std::shared_ptr<JournalingStore> store;
    std::shared_ptr<SaleCommitRepository> commits;
    std::shared_ptr<PosInvoiceLocalRepository> invoices;
    std::shared_ptr<LocalSaleCompletion> completion;

    RecoveryTerminal(SecureStore& secure, const QString& dir) {
        box = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir)));
        failing = std::make_shared<tpos::testing::FailingOfflineStore>(box);
        failing->failFromWrite(0);
        store = std::make_shared<JournalingStore>(failing);
        auto clock = std::make_shared<ManualClock>(kRecoveryNow);
        commits = std::make_shared<SaleCommitRepository>(store, clock);
        invoices = std::make_shared<PosInvoiceLocalRepository>(store);
        completion = std::make_shared<LocalSaleCompletion>(
            store, commits, invoices, std::make_shared<LocalStockRepository>(store, clock),
            std::make_shared<OfflineQueue>(store, uuidV4, clock), clock,
            [] { return QStringLiteral("conflict-uuid"); });
        printers = std::make_shared<RecoveryPrinterService>(store);
        owed = std::make_shared<OwedSaleSteps>(store, clock);
        postSale = std::make_shared<PostSaleCompletionService>(
            std::make_shared<QueuedSaleReceiptPrinter>(printers), store, clock);
        PaidSaleFinisher::Services after;
        after.owed = owed;
        after.postSale = postSale;
        after.invoices = invoices;
        after.commits = commits;
        std::shared_ptr<OfflineStore> context = store;
        after.printers = [context]() -> QCoro::Task<Json> {
            const std::optional<Json> stored = co_await context->get("bootstrap", "active");
            co_return stored ? stored->value("printers", Json::array()) : Json::array();
        };
        finisher = std::make_shared<PaidSaleFinisher>(std::move(after));
    }

    // The commits alone, without the step after them.
    SaleCommitRecoveryResult recover() { return await(recoverSaleCommits(store, commits, completion)); }
    // The program's start: the step after the commit runs for the sales that owe it.
    SaleCommitRecoveryResult start() {
        return await(recoverSaleCommits(store, commits, completion, SaleRecoveryAfterSale{finisher, owed}));
    }
    // Ids of the stored print jobs, sorted.
    QStringList jobIds() {
        QStringList ids;
        for (const OfflineStoreEntry& entry : await(box->getAllEntries(QStringLiteral("print_jobs"))))
            ids << entry.key;
        ids.sort();
        return ids;
    }
    std::shared_ptr<RecoveryPrinterService> printers;
    std::shared_ptr<OwedSaleSteps> owed;
    std::shared_ptr<PostSaleCompletionService> postSale;
    std::shared_ptr<PaidSaleFinisher> finisher;
    std::size_t count(const QString& collection) { return await(box->getAllEntries(collection)).size(); }
    std::optional<Json> get(const QString& collection, const QString& key) {
        return await(box->get(collection, key));
    }
};

} // namespace

class SaleCommitRecoveryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    MemorySecureStore secure;

    std::unique_ptr<RecoveryTerminal> start() {
        return std::make_unique<RecoveryTerminal>(secure, dir.path());
    }

    // What a finished sale leaves: one invoice, stock moved once, one queue entry, the commit
    // complete and no open marker.
    void expectCompletedOnce(RecoveryTerminal& terminal, const char* why) {
        EXPECT_EQ(terminal.count(PosInvoiceLocalRepository::collection), 1u) << why;
        EXPECT_EQ(terminal.get(LocalStockRepository::balances, "5")->at("quantity"), 8) << why;
        EXPECT_EQ(terminal.get(LocalStockRepository::ledger, "sale:inv-1:5")->at("applied"), true) << why;
        const auto queued = await(terminal.box->getAllEntries(OfflineQueue::collection));
        ASSERT_EQ(queued.size(), 1u) << why;
        EXPECT_EQ(queued[0].value.at("idempotency_key"), "pos_invoice:create:inv-1") << why;
        EXPECT_EQ(await(terminal.commits->find("session-1"))->status, LocalSaleCommitStatus::localComplete)
            << why;
        EXPECT_EQ(terminal.count(SaleCommitRepository::openCollection), 0u) << why;
    }
};

TEST_F(SaleCommitRecoveryTest, StartUpFinishesASaleStoppedAtAnyWrite) {
    // Count the writes of one whole sale, then stop a fresh terminal at each of them in turn.
    int saleWrites = 0;
    {
        QTemporaryDir countDir;
        RecoveryTerminal terminal(secure, countDir.path());
        await(terminal.commits->prepare(retailCommit()));
        await(terminal.completion->complete(retailCommit()));
        saleWrites = terminal.failing->writesSinceArmed();
        EXPECT_EQ(terminal.store->journal.last(), QStringLiteral("flush"))
            << "success comes after the disk sync";
    }
    ASSERT_GT(saleWrites, 6);

    for (int stopAt = 1; stopAt <= saleWrites; ++stopAt) {
        QTemporaryDir stopDir;
        const std::string why = "stopped at write " + std::to_string(stopAt);
        {
            RecoveryTerminal terminal(secure, stopDir.path());
            terminal.failing->failFromWrite(stopAt);
            try {
                await(terminal.commits->prepare(retailCommit()));
                await(terminal.completion->complete(retailCommit()));
                ADD_FAILURE() << why << ": the sale should have stopped";
            } catch (const std::runtime_error&) {
            }
        }
        RecoveryTerminal restarted(secure, stopDir.path());
        const bool prepared = restarted.get(SaleCommitRepository::collection, "session-1").has_value();
        const SaleCommitRecoveryResult result = restarted.recover();
        if (!prepared) {
            // Stopped before the commit was recorded: the sale never happened; nothing is left.
            EXPECT_EQ(result.completed, 0) << why;
            EXPECT_EQ(restarted.count(PosInvoiceLocalRepository::collection), 0u) << why;
            EXPECT_EQ(restarted.count(SaleCommitRepository::openCollection), 0u) << why;
            continue;
        }
        expectCompletedOnce(restarted, why.c_str());
        EXPECT_EQ(restarted.recover(), SaleCommitRecoveryResult{})
            << why << ": a second start finds nothing to do";
        expectCompletedOnce(restarted, why.c_str());
    }
}

TEST_F(SaleCommitRecoveryTest, KeepsAnInvoiceChangedSinceTheCommit) {
    {
        auto terminal = start();
        await(terminal->commits->prepare(retailCommit()));
        PosInvoice voided = retailCommit().invoice.copyWith(
            {.status = PosInvoiceStatus::voided, .voidReason = QStringLiteral("wrong order")});
        await(terminal->invoices->save(voided));
    }
    auto terminal = start();
    EXPECT_EQ(terminal->recover().completed, 1);
    const auto stored = await(terminal->invoices->find("inv-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, PosInvoiceStatus::voided) << "the commit's copy does not overwrite the void";
    EXPECT_EQ(stored->voidReason, QStringLiteral("wrong order"));
    const auto queued = await(terminal->box->getAllEntries(OfflineQueue::collection));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].value.at("payload").at("status"), "paid")
        << "the create entry carries the sale as made";
}

TEST_F(SaleCommitRecoveryTest, StockLedgerConflictQueuesTheSaleAndOpensAConflict) {
    auto terminal = start();
    // A half-done sale movement from 10 to 8, then the server's pull moved the balance to 6.
    await(terminal->store->put(LocalStockRepository::balances, "5",
                               Json::parse(R"({"stock_key":"5","product_id":"5","quantity":6})")));
    await(terminal->store->put(LocalStockRepository::ledger, "sale:inv-1:5",
                               Json::parse(R"({"id":"sale:inv-1:5","product_id":"5","quantity_delta":-2,
                                   "invoice_uuid":"inv-1","before_quantity":10,"after_quantity":8,"applied":false})")));
    await(terminal->commits->prepare(retailCommit()));

    EXPECT_EQ(terminal->recover(), (SaleCommitRecoveryResult{1, 0, false}));
    EXPECT_EQ(await(terminal->commits->find("session-1"))->status, LocalSaleCommitStatus::localComplete);
    EXPECT_EQ(terminal->count(OfflineQueue::collection), 1u) << "the paid sale reaches the server";
    EXPECT_EQ(terminal->get(LocalStockRepository::balances, "5")->at("quantity"), 6)
        << "stock is left to a manager";
    const auto conflict = terminal->get(LocalSaleCompletion::conflictsCollection, "sale-stock:inv-1");
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->at("status"), "open");
    EXPECT_EQ(conflict->at("reason_code"), "local_stock_recovery_conflict");
    EXPECT_EQ(conflict->at("entity_uuid"), "inv-1");
    EXPECT_EQ(conflict->at("uuid"), "conflict-uuid");

    // Paying the same cart again finds the commit complete; the open conflict is not rewritten.
    terminal->store->journal.clear();
    await(terminal->completion->complete(retailCommit()));
    EXPECT_FALSE(terminal->store->journal.contains(QStringLiteral("put conflicts/sale-stock:inv-1")));
}

TEST_F(SaleCommitRecoveryTest,
       AStockConflictOnOneProductStillMovesTheOthersAndReversalsPutBackOnlyWhatMoved) {
    // 2 x A and 3 x B; A's sale movement was half-done at 10 -> 8 when a server pull moved A to 6.
    LocalSaleCommit commit = retailCommit();
    commit.invoice.items = {recoveryTrackedLine("A", 2, 10), recoveryTrackedLine("B", 3, 10)};
    auto terminal = start();
    await(terminal->store->put(LocalStockRepository::balances, "A",
                               Json::parse(R"({"stock_key":"A","product_id":"A","quantity":6})")));
    await(terminal->store->put(LocalStockRepository::ledger, "sale:inv-1:A",
                               Json::parse(R"({"id":"sale:inv-1:A","product_id":"A","quantity_delta":-2,
                                   "invoice_uuid":"inv-1","before_quantity":10,"after_quantity":8,"applied":false})")));
    await(terminal->commits->prepare(commit));
    await(terminal->completion->complete(commit));

    auto quantity = [&](const char* key) {
        return terminal->get(LocalStockRepository::balances, key)->at("quantity");
    };
    EXPECT_EQ(quantity("A"), 6) << "the conflicting product is left to a manager";
    EXPECT_EQ(quantity("B"), 7) << "the product after the conflict is still taken";
    EXPECT_EQ(terminal->get(LocalStockRepository::ledger, "sale:inv-1:B")->at("applied"), true);
    EXPECT_TRUE(terminal->get(LocalSaleCompletion::conflictsCollection, "sale-stock:inv-1"));
    EXPECT_EQ(await(terminal->commits->find("session-1"))->status, LocalSaleCommitStatus::localComplete);

    // A refund with restock returns B only; then, with the refund taken back out of the ledger,
    // a void does the same.
    LocalStockRepository stock(terminal->store);
    await(stock.applyRefund(commit.invoice.stockSale(), QStringLiteral("refund-1")));
    EXPECT_EQ(quantity("A"), 6) << "the refund returns nothing the sale did not take";
    EXPECT_EQ(quantity("B"), 10);
    EXPECT_FALSE(terminal->get(LocalStockRepository::ledger, "refund:refund-1:A"));
    await(stock.applyRefund(commit.invoice.stockSale(), QStringLiteral("refund-2")));
    EXPECT_EQ(quantity("B"), 10) << "a second refund returns nothing more";
    await(terminal->store->remove(LocalStockRepository::ledger, "refund:refund-1:B"));
    await(terminal->store->put(LocalStockRepository::balances, "B",
                               Json::parse(R"({"stock_key":"B","product_id":"B","quantity":7})")));
    await(stock.reverseSaleForVoid(commit.invoice.stockSale()));
    EXPECT_EQ(quantity("A"), 6) << "the void restocks nothing the sale did not take";
    EXPECT_EQ(quantity("B"), 10) << "and puts back what it did";
    EXPECT_FALSE(terminal->get(LocalStockRepository::ledger, "void:inv-1:A"));
    await(stock.reverseSaleForVoid(commit.invoice.stockSale()));
    EXPECT_EQ(quantity("B"), 10) << "a void run again changes nothing";
}

TEST_F(SaleCommitRecoveryTest, ClearsARestoredCartWhoseSaleIsComplete) {
    struct Case {
        const char* cart;
        bool cleared;
        const char* why;
    };
    const Case cases[] = {
        {R"({"session_id":"session-1","items":[{"product_id":"5"}]})", true,
         "the paid cart would be a second sale"},
        {R"({"sessionId":" session-1 ","items":[]})", true, "older key, blanks around the id"},
        {R"({"session_id":"session-2","items":[{"product_id":"5"}]})", false, "another sale in progress"},
        {R"({"items":[]})", false, "no session yet"},
    };
    for (const Case& c : cases) {
        QTemporaryDir caseDir;
        RecoveryTerminal terminal(secure, caseDir.path());
        await(terminal.commits->prepare(retailCommit()));
        await(terminal.completion->complete(retailCommit()));
        await(terminal.store->put("carts", "active", Json::parse(c.cart)));

        EXPECT_EQ(terminal.start().clearedCart, c.cleared) << c.why;
        EXPECT_EQ(terminal.get("carts", "active").has_value(), !c.cleared) << c.why;
        EXPECT_EQ(await(terminal.commits->find("session-1"))->status,
                  c.cleared ? LocalSaleCommitStatus::acknowledged : LocalSaleCommitStatus::localComplete)
            << c.why;
    }
}

TEST_F(SaleCommitRecoveryTest, AFailingCommitDoesNotStopTheOthers) {
    auto terminal = start();
    LocalSaleCommit broken = retailCommit("session-0", "inv-0");
    broken.invoice.items.clear();
    await(terminal->commits->prepare(broken));
    // The stored invoice of the first commit cannot be read: its completion fails.
    await(terminal->store->put(PosInvoiceLocalRepository::collection, "inv-0",
                               Json::parse(R"({"items":"x"})")));
    await(terminal->commits->prepare(retailCommit()));

    EXPECT_EQ(terminal->recover(), (SaleCommitRecoveryResult{1, 1, false}));
    EXPECT_EQ(await(terminal->commits->find("session-0"))->status, LocalSaleCommitStatus::prepared)
        << "left for the next start";
    EXPECT_EQ(await(terminal->commits->find("session-1"))->status, LocalSaleCommitStatus::localComplete);
}

// A sale start-up finishes never went through the post-sale step (the cart is cleared after it): the
// start runs it, once. The paid cart's sale gets its receipt and what its kitchen has not had; a
// sale finished without its cart gets its receipt only. Nothing prints yet (the queue's worker
// prints once the screens that tell a failure exist), and a notice waits for the person at the till.
TEST_F(SaleCommitRecoveryTest, ASaleFinishedAtStartGetsItsPostSaleStepOnce) {
    const Json printers = Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}}),
                                       printfx::printer("kitchen", "Kitchen", Json{{"usage", "kitchen"}})});
    const LocalSaleCommit sale = retailCommit();
    Cart paidCart;
    paidCart.sessionId = QStringLiteral("session-1");
    paidCart.items = sale.invoice.items; // 2 x Water
    Cart sentOnce = paidCart;            // print and hold sent one Water to the kitchen before
    sentOnce.kitchenDispatchedQuantities[sale.invoice.items[0].lineKey()] = 1;
    Cart otherSale;
    otherSale.sessionId = QStringLiteral("session-2");
    otherSale.items = {recoveryTrackedLine("9", 1, 5)};

    struct Case {
        const char* why;
        LocalSaleCommitStatus stoppedAt;
        std::optional<Cart> cart;
        QStringList jobs;
        std::optional<std::int64_t> kitchenQuantity;
        bool cartCleared;
    };
    const Case cases[] = {
        {"paid, stopped before the post-sale step",
         LocalSaleCommitStatus::localComplete,
         paidCart,
         {"kitchen:inv-1:initial:kitchen", "receipt:inv-1:front"},
         2,
         true},
        {"stopped in the commit, the cart still there",
         LocalSaleCommitStatus::invoicePersisted,
         paidCart,
         {"kitchen:inv-1:initial:kitchen", "receipt:inv-1:front"},
         2,
         true},
        {"the kitchen had part of the order",
         LocalSaleCommitStatus::localComplete,
         sentOnce,
         {"kitchen:inv-1:sale:kitchen", "receipt:inv-1:front"},
         1,
         true},
        {"the cart was cleared, the commit unfinished",
         LocalSaleCommitStatus::prepared,
         std::nullopt,
         {"receipt:inv-1:front"},
         std::nullopt,
         false},
        {"another sale in the cart",
         LocalSaleCommitStatus::prepared,
         otherSale,
         {"receipt:inv-1:front"},
         std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        QTemporaryDir caseDir;
        RecoveryTerminal terminal(secure, caseDir.path());
        await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
        await(terminal.commits->prepare(sale));
        if (c.stoppedAt == LocalSaleCommitStatus::localComplete) await(terminal.completion->complete(sale));
        if (c.stoppedAt == LocalSaleCommitStatus::invoicePersisted) {
            await(terminal.invoices->save(sale.invoice));
            await(terminal.commits->mark("session-1", LocalSaleCommitStatus::invoicePersisted));
        }
        if (c.cart) await(CartLocalRepository(terminal.store).save(*c.cart));

        const SaleCommitRecoveryResult result = terminal.start();
        EXPECT_EQ(result.receiptsQueued, 1) << c.why;
        EXPECT_EQ(result.clearedCart, c.cartCleared) << c.why;
        EXPECT_EQ(terminal.jobIds(), c.jobs) << c.why;
        if (c.kitchenQuantity) {
            const auto ticket = terminal.get("print_jobs", c.jobs[0]);
            ASSERT_TRUE(ticket) << c.why;
            const Json& lines = ticket->at("payload").at("ticket").at("items");
            ASSERT_EQ(lines.size(), 1u) << c.why;
            EXPECT_EQ(lines[0].at("quantity"), *c.kitchenQuantity) << c.why;
        }
        EXPECT_EQ(terminal.printers->runsAsked, 0) << c.why << ": the queue's worker prints them";
        const std::vector<SaleRecoveryNotice> notices = await(terminal.finisher->noticesToTell());
        ASSERT_EQ(notices.size(), 1u) << c.why;
        EXPECT_EQ(notices[0].invoiceUuid, "inv-1");
        EXPECT_EQ(notices[0].receipt, PaperState::printsByItself) << c.why;
        EXPECT_EQ(await(terminal.commits->find("session-1"))->status, LocalSaleCommitStatus::acknowledged)
            << c.why << ": the step ran to its end";
        if (c.cart && !c.cartCleared)
            EXPECT_EQ(await(CartLocalRepository(terminal.store).restore()).sessionId, c.cart->sessionId)
                << c.why;

        await(terminal.owed->shown("inv-1"));
        EXPECT_EQ(terminal.start(), SaleCommitRecoveryResult{}) << c.why << ": a second start does nothing";
        EXPECT_EQ(terminal.jobIds(), c.jobs) << c.why;
        EXPECT_TRUE(await(terminal.owed->notices()).empty()) << c.why << ": told once";
    }
}

// A stop while start-up queues the paper of a finished sale leaves its cart: the next start queues
// what is missing, and nothing twice.
TEST_F(SaleCommitRecoveryTest, AStopWhileQueueingThePaperOfAFinishedSaleQueuesItOnceAtTheNextStart) {
    const Json printers = Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}}),
                                       printfx::printer("kitchen", "Kitchen", Json{{"usage", "kitchen"}})});
    Cart paidCart;
    paidCart.sessionId = QStringLiteral("session-1");
    paidCart.items = retailCommit().invoice.items;
    for (int stopAt = 1;; ++stopAt) {
        const std::string why = "stopped at write " + std::to_string(stopAt) + " of the start";
        QTemporaryDir stopDir;
        bool stopped = false;
        {
            RecoveryTerminal terminal(secure, stopDir.path());
            await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
            await(terminal.commits->prepare(retailCommit()));
            await(terminal.completion->complete(retailCommit()));
            await(CartLocalRepository(terminal.store).save(paidCart));
            terminal.failing->failFromWrite(stopAt);
            try {
                terminal.start();
            } catch (const std::runtime_error&) {
            }
            stopped = terminal.failing->writesSinceArmed() >= stopAt;
        }
        RecoveryTerminal restarted(secure, stopDir.path());
        restarted.start();
        EXPECT_EQ(restarted.jobIds(), (QStringList{"kitchen:inv-1:initial:kitchen", "receipt:inv-1:front"}))
            << why;
        EXPECT_FALSE(restarted.get("carts", "active")) << why;
        EXPECT_EQ(await(restarted.owed->notices()).size(), 1u) << why;
        EXPECT_FALSE(restarted.get("conflicts", "post-sale:print:inv-1")) << why;
        if (!stopped) break; // the whole start ran: every one of its writes has had its stop
        ASSERT_LT(stopAt, 50) << "the start never ends";
    }
}

// The same stops for a sale whose cart was gone before the start finished its commit: once the
// commit is finished nothing but the owed step tells the next start that this sale still needs its
// receipt and its notice.
TEST_F(SaleCommitRecoveryTest, AStopAfterTheCommitIsFinishedAtStartStillGivesTheCartlessSaleItsReceipt) {
    const Json printers = Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}})});
    for (int stopAt = 1;; ++stopAt) {
        const std::string why = "stopped at write " + std::to_string(stopAt) + " of the start";
        QTemporaryDir stopDir;
        bool stopped = false;
        {
            RecoveryTerminal terminal(secure, stopDir.path());
            await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
            await(terminal.commits->prepare(retailCommit())); // commit unfinished, no cart stored
            terminal.failing->failFromWrite(stopAt);
            try {
                terminal.start();
            } catch (const std::runtime_error&) {
            }
            stopped = terminal.failing->writesSinceArmed() >= stopAt;
        }
        RecoveryTerminal restarted(secure, stopDir.path());
        restarted.start();
        EXPECT_EQ(await(restarted.commits->find("session-1"))->status, LocalSaleCommitStatus::acknowledged)
            << why;
        EXPECT_EQ(restarted.jobIds(), (QStringList{"receipt:inv-1:front"})) << why << ": the receipt";
        EXPECT_EQ(await(restarted.owed->notices()).size(), 1u) << why << ": the notice";
        EXPECT_TRUE(await(restarted.owed->owed()).empty()) << why << ": the step is settled";
        if (!stopped) break;
        ASSERT_LT(stopAt, 60) << "the start never ends";
    }
}

// The sale's receipt was being printed when the terminal stopped (its post-sale step had run, the
// cart was not yet cleared). The start queues nothing new (the job is there, cut off; the queue's
// worker fails it as uncertain and holds it for a manager), so the notice must not say the receipt
// was sent to the printer after the restart: it was sent before, and the paper tells. The line of
// the jobs the stop cut off tells it, with the way to the print queue; the sale's notice leaves it
// out, so the receipt is not told twice.
TEST_F(SaleCommitRecoveryTest, TheNoticeDoesNotSayAReceiptCutOffByTheStopWasSentAfterTheRestart) {
    const Json printers = Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}})});
    Cart paidCart;
    paidCart.sessionId = QStringLiteral("session-1");
    paidCart.items = retailCommit().invoice.items;
    const auto paidAndStopped = [&](RecoveryTerminal& terminal) {
        await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
        await(terminal.commits->prepare(retailCommit()));
        await(terminal.completion->complete(retailCommit()));
        await(CartLocalRepository(terminal.store).save(paidCart));
    };
    // The receipt job the live post-sale step queued, as another terminal makes it.
    QTemporaryDir scratchDir;
    Json cutOff;
    {
        RecoveryTerminal scratch(secure, scratchDir.path());
        paidAndStopped(scratch);
        scratch.start();
        cutOff = *scratch.get("print_jobs", "receipt:inv-1:front");
    }
    // What the stopped run left: the receipt claimed and half sent, the cart not yet cleared.
    RecoveryTerminal terminal(secure, dir.path());
    paidAndStopped(terminal);
    cutOff["status"] = "printing";
    cutOff["claim_token"] = "dead-run";
    cutOff["claimed_at"] = kRecoveryNow.toIsoString();
    await(terminal.store->put("print_jobs", "receipt:inv-1:front", cutOff));

    terminal.start();
    EXPECT_EQ(terminal.get("print_jobs", "receipt:inv-1:front")->at("status"), "printing")
        << "nothing new was queued";
    const std::vector<SaleRecoveryNotice> notices = await(terminal.finisher->noticesToTell());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].receipt) << "told on the line of the jobs the stop cut off";
}

namespace {

// Every put into these collections (of keys that start with `keyPrefix`) fails, as on a full disk.
void failRecoveryPutsTo(RecoveryTerminal& terminal, QStringList collections, QString keyPrefix = {}) {
    using Call = tpos::testing::StoreCall;
    terminal.failing->beforeCall = [collections, keyPrefix](const Call& call) {
        if (call.kind == Call::Kind::put && collections.contains(call.collection) &&
            call.key.startsWith(keyPrefix))
            throw std::runtime_error("disk full");
    };
}

} // namespace

// A start finishes a sale whose cart is gone, but the disk is full for its paper: its step stays
// owed. A manager then voids the sale, or refunds it whole. The next start runs the step for the
// sale as it is stored now: no receipt of a paid sale, nothing told as saved and sent, and the step
// is settled.
TEST_F(SaleCommitRecoveryTest, TheOwedPaperOfASaleVoidedOrRefundedSinceIsNotPrintedAsPaid) {
    const Json printers = Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}})});
    for (const PosInvoiceStatus status : {PosInvoiceStatus::voided, PosInvoiceStatus::refunded}) {
        SCOPED_TRACE(posInvoiceStatusName(status).toStdString());
        QTemporaryDir caseDir;
        {
            RecoveryTerminal terminal(secure, caseDir.path());
            await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
            await(terminal.commits->prepare(retailCommit())); // its cart is gone
            failRecoveryPutsTo(terminal, {"print_jobs", "conflicts"});
            terminal.start();
            terminal.failing->heal();
            ASSERT_EQ(await(terminal.owed->owed()).size(), 1u) << "its paper is owed";
            PosInvoice changed = *await(terminal.invoices->find("inv-1"));
            changed.status = status;
            if (status == PosInvoiceStatus::refunded) changed.refundedAmountFils = changed.totalFils;
            await(terminal.invoices->save(changed));
        }
        RecoveryTerminal restarted(secure, caseDir.path());
        restarted.start();
        EXPECT_TRUE(restarted.jobIds().isEmpty()) << "a receipt of a paid sale for a sale no longer paid";
        EXPECT_TRUE(await(restarted.owed->notices()).empty()) << "told as saved and its receipt sent";
        EXPECT_TRUE(await(restarted.owed->owed()).empty()) << "settled: nothing is left to do";
    }

    // A sale refunded in part still gets its receipt, as it stands now.
    QTemporaryDir partDir;
    {
        RecoveryTerminal terminal(secure, partDir.path());
        await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
        await(terminal.commits->prepare(retailCommit()));
        failRecoveryPutsTo(terminal, {"print_jobs", "conflicts"});
        terminal.start();
        terminal.failing->heal();
        PosInvoice changed = *await(terminal.invoices->find("inv-1"));
        changed.status = PosInvoiceStatus::partiallyRefunded;
        changed.refundedAmountFils = 250;
        await(terminal.invoices->save(changed));
    }
    RecoveryTerminal restarted(secure, partDir.path());
    restarted.start();
    ASSERT_EQ(restarted.jobIds(), QStringList{"receipt:inv-1:front"});
    EXPECT_EQ(restarted.get("print_jobs", "receipt:inv-1:front")->at("payload").at("invoice").at("status"),
              "partiallyRefunded");
    EXPECT_EQ(await(restarted.owed->notices()).size(), 1u);
}

// A write fails at start (the receipt with its conflict record, or the notice that settles the
// step; once, the owed record of the paid cart's sale or its acknowledgement): the paid cart is
// cleared all the same, so the order is never paid twice; what could not be done stays owed, and
// over this start and the next the sale gets its receipt once and is told once.
TEST_F(SaleCommitRecoveryTest, APaidCartIsClearedWhenAWriteOfItsStepFailsAtStart) {
    const Json printers = Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}})});
    Cart paidCart;
    paidCart.sessionId = QStringLiteral("session-1");
    paidCart.items = retailCommit().invoice.items;
    using Call = tpos::testing::StoreCall;
    const struct {
        const char* why;
        std::function<void(RecoveryTerminal&)> fail;
        bool paperOwed;    // its paper stays owed after the first start
        bool acknowledged; // its commit is acknowledged by the first start
    } cases[] = {
        {"the receipt and its conflict record",
         [](RecoveryTerminal& terminal) {
             failRecoveryPutsTo(terminal, {"print_jobs", "conflicts"});
         },
         true, true},
        {"the notice",
         [](RecoveryTerminal& terminal) {
             terminal.failing->beforeCall = [](const Call& call) {
                 if (call.kind == Call::Kind::put && call.collection == OwedSaleSteps::collection &&
                     call.record && call.record->contains("notice"))
                     throw std::runtime_error("disk full");
             };
         },
         true, true},
        {"the owed record, once",
         [](RecoveryTerminal& terminal) {
             terminal.failing->failOnce([](const Call& call) {
                 return call.is(Call::Kind::put, OwedSaleSteps::collection) && call.record &&
                        !call.record->contains("notice");
             });
         },
         false, true},
        {"the acknowledgement, once",
         [](RecoveryTerminal& terminal) {
             terminal.failing->failOnce([](const Call& call) {
                 return call.is(Call::Kind::put, SaleCommitRepository::collection) && call.record &&
                        call.record->value("status", std::string()) == "acknowledged";
             });
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir caseDir;
        int told = 0;
        {
            RecoveryTerminal terminal(secure, caseDir.path());
            await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
            await(terminal.commits->prepare(retailCommit()));
            await(terminal.completion->complete(retailCommit()));
            await(CartLocalRepository(terminal.store).save(paidCart)); // the pay key stopped before owing
            c.fail(terminal);
            EXPECT_TRUE(terminal.start().clearedCart);
            terminal.failing->heal();
            EXPECT_FALSE(terminal.get("carts", "active")) << "the paid cart is left to be paid again";
            EXPECT_EQ(await(terminal.commits->find("session-1"))->status ==
                          LocalSaleCommitStatus::acknowledged,
                      c.acknowledged);
            EXPECT_EQ(await(terminal.owed->owed()).size(), c.paperOwed ? 1u : 0u) << "its paper stays owed";
            for (const SaleRecoveryNotice& notice : await(terminal.owed->notices())) {
                ++told;
                await(terminal.owed->shown(notice.invoiceUuid));
            }
        }
        RecoveryTerminal restarted(secure, caseDir.path());
        restarted.start();
        EXPECT_EQ(restarted.jobIds(), QStringList{"receipt:inv-1:front"});
        told += static_cast<int>(await(restarted.owed->notices()).size());
        EXPECT_EQ(told, 1) << "the sale is told once over both starts";
        EXPECT_TRUE(await(restarted.owed->owed()).empty());
    }
}

// The notice reads the receipt's job as it is: one that waits for someone to print it (receipts
// printed only when asked, no customer printer) is not told as sent; one that failed before a byte
// left is told as retried by itself, not as one to check on the paper; a kitchen ticket that could
// not be queued is told as the kitchen's, the receipt that prints by itself as such; one that the
// stop cut off is left to the line of the jobs a stop cut off.
TEST_F(SaleCommitRecoveryTest, TheNoticeSaysWhereTheReceiptAndTheKitchenTicketReallyStand) {
    Cart paidCart;
    paidCart.sessionId = QStringLiteral("session-1");
    paidCart.items = retailCommit().invoice.items;
    const Json front = printfx::printer("front", "Front", Json{{"usage", "customer"}});
    const Json kitchen = printfx::printer("kitchen", "Kitchen", Json{{"usage", "kitchen"}});
    const Json frontAndKitchen = Json::array(
        {printfx::printer("front", "Front", Json{{"usage", "customer"}, {"print_kitchen_ticket", true}}),
         kitchen});
    const struct {
        const char* why;
        Json printers;
        std::function<void(RecoveryTerminal&)> before;
        PaperState receipt;
        std::optional<PaperState> kitchen;
    } cases[] = {
        {"receipts print only when asked",
         Json::array(
             {printfx::printer("front", "Front", Json{{"usage", "customer"}, {"auto_print", false}})}),
         {},
         PaperState::waitsForSomeone,
         std::nullopt},
        {"no customer printer", Json::array(), {}, PaperState::waitsForSomeone, std::nullopt},
        {"a receipt that failed before a byte left", Json::array({front}),
         [front](RecoveryTerminal& terminal) {
             await(terminal.postSale->complete(Json::array({front}), retailCommit().invoice,
                                               OwedKitchenLines::nothingOwed(), false));
             Json job = *terminal.get("print_jobs", "receipt:inv-1:front");
             job["status"] = "failed";
             job["last_error"] = "Connection refused";
             job["uncertain_result"] = false;
             await(terminal.store->put("print_jobs", "receipt:inv-1:front", job));
         },
         PaperState::notSentRetrying, std::nullopt},
        {"only the kitchen ticket could not be queued", frontAndKitchen,
         [](RecoveryTerminal& terminal) {
             failRecoveryPutsTo(terminal, {"print_jobs"}, QStringLiteral("kitchen:"));
         },
         PaperState::printsByItself, PaperState::waitsForSomeone},
        {"the kitchen ticket was cut off by the stop", frontAndKitchen,
         [frontAndKitchen](RecoveryTerminal& terminal) {
             await(terminal.postSale->complete(frontAndKitchen, retailCommit().invoice,
                                               OwedKitchenLines::allOwed(), false));
             Json ticket = *terminal.get("print_jobs", "kitchen:inv-1:initial:kitchen");
             ticket["status"] = "printing";
             ticket["claim_token"] = "dead-run";
             await(terminal.store->put("print_jobs", "kitchen:inv-1:initial:kitchen", ticket));
         },
         PaperState::printsByItself, std::nullopt}, // told on the line of the jobs the stop cut off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir caseDir;
        RecoveryTerminal terminal(secure, caseDir.path());
        await(terminal.store->put("bootstrap", "active", Json{{"printers", c.printers}}));
        await(terminal.commits->prepare(retailCommit()));
        await(terminal.completion->complete(retailCommit()));
        await(CartLocalRepository(terminal.store).save(paidCart));
        if (c.before) c.before(terminal);
        terminal.start();
        terminal.failing->heal();
        const std::vector<SaleRecoveryNotice> notices = await(terminal.finisher->noticesToTell());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].receipt, c.receipt);
        EXPECT_EQ(notices[0].kitchen, c.kitchen);
        EXPECT_FALSE(terminal.get("carts", "active"));
    }
}

// The step's settlement fails once, after its paper was queued: nothing was told, so the next start
// runs it and tells it, once over both starts.
TEST_F(SaleCommitRecoveryTest, ANoticeIsToldOnceWhenItsSettlementFailsOnce) {
    const Json printers = Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}})});
    using Call = tpos::testing::StoreCall;
    QTemporaryDir caseDir;
    int told = 0;
    {
        RecoveryTerminal terminal(secure, caseDir.path());
        await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
        await(terminal.commits->prepare(retailCommit())); // its cart is gone
        auto settlements = std::make_shared<int>(0);
        terminal.failing->beforeCall = [settlements](const Call& call) {
            if (call.is(Call::Kind::put, OwedSaleSteps::collection) && call.record &&
                call.record->contains("notice") && ++*settlements == 1)
                throw std::runtime_error("disk full"); // the settlement, once
        };
        terminal.start();
        terminal.failing->heal();
        EXPECT_EQ(*settlements, 1);
        for (const SaleRecoveryNotice& notice : await(terminal.owed->notices())) {
            ++told;
            await(terminal.owed->shown(notice.invoiceUuid));
        }
    }
    RecoveryTerminal restarted(secure, caseDir.path());
    restarted.start();
    for (const SaleRecoveryNotice& notice : await(restarted.owed->notices())) {
        ++told;
        await(restarted.owed->shown(notice.invoiceUuid));
    }
    EXPECT_EQ(told, 1) << "the sale is told once over both starts";
    EXPECT_EQ(restarted.jobIds(), QStringList{"receipt:inv-1:front"});
    EXPECT_TRUE(await(restarted.owed->owed()).empty());
}

// An owed record is the step of the sale its key names (the ledger keeps each under the invoice's
// local UUID). One whose "invoice_uuid" names another sale, is a number or is blank (a damaged or
// hand-edited record) is run and told under its key, once, also when its settlement fails once, and
// is gone after it; a log line names the record. So is a kept notice whose sale is named otherwise.
// One under a key no sale has that names the paid cart's sale stands in for nobody: the paid cart is
// cleared at that start.
TEST_F(SaleCommitRecoveryTest, AnOwedRecordIsTheStepOfTheSaleItsKeyNames) {
    const Json printers = Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}})});
    Cart paidCart;
    paidCart.sessionId = QStringLiteral("session-1");
    paidCart.items = retailCommit().invoice.items;
    const struct {
        const char* why;
        const char* key;
        Json record;
        bool logged;
        bool paidCartKept; // the pay key stopped before it cleared the cart
    } cases[] = {
        {"another sale's uuid", "inv-1", Json{{"invoice_uuid", "inv-9"}, {"cart_session_id", "session-1"}},
         true, false},
        {"a number", "inv-1", Json{{"invoice_uuid", 7}, {"cart_session_id", "session-1"}}, true, false},
        {"a blank uuid", "inv-1", Json{{"invoice_uuid", " "}, {"cart_session_id", "session-1"}}, false,
         false},
        {"a notice naming another sale", "inv-1",
         Json{{"invoice_uuid", "inv-1"},
              {"notice", Json{{"invoice_uuid", "inv-9"}, {"order", "1-00011"}, {"receipt", "printed"}}}},
         false, false},
        {"a key no sale has, naming the paid cart's sale", "inv-9",
         Json{{"invoice_uuid", "inv-1"}, {"cart_session_id", "session-1"}}, true, true},
    };
    for (const auto& c : cases) {
        for (const bool settlementFailsOnce : {false, true}) {
            SCOPED_TRACE(std::string(c.why) + (settlementFailsOnce ? ", its settlement failing once" : ""));
            QTemporaryDir caseDir;
            QStringList log;
            AppLogger::setSink([&log](const QString& line) { log << line; });
            int told = 0;
            {
                RecoveryTerminal terminal(secure, caseDir.path());
                await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
                await(terminal.commits->prepare(retailCommit()));
                await(terminal.completion->complete(retailCommit()));
                if (c.paidCartKept) await(CartLocalRepository(terminal.store).save(paidCart));
                await(terminal.store->put(OwedSaleSteps::collection, QString::fromLatin1(c.key), c.record));
                if (settlementFailsOnce) {
                    terminal.failing->failOnce([](const tpos::testing::StoreCall& call) {
                        return call.is(tpos::testing::StoreCall::Kind::put, OwedSaleSteps::collection) &&
                               call.record && call.record->contains("notice");
                    });
                }
                terminal.start();
                terminal.failing->heal();
                EXPECT_FALSE(terminal.get("carts", "active")) << "the paid cart is left to be paid again";
                for (const SaleRecoveryNotice& notice : await(terminal.owed->notices())) {
                    ++told;
                    await(terminal.owed->shown(notice.invoiceUuid));
                }
            }
            for (int start = 0; start < 2; ++start) {
                RecoveryTerminal restarted(secure, caseDir.path());
                restarted.start();
                for (const SaleRecoveryNotice& notice : await(restarted.owed->notices())) {
                    ++told;
                    await(restarted.owed->shown(notice.invoiceUuid));
                }
                EXPECT_LE(restarted.jobIds().size(), 1) << restarted.jobIds().join(',').toStdString();
            }
            AppLogger::setSink(nullptr);
            RecoveryTerminal last(secure, caseDir.path());
            EXPECT_EQ(told, 1) << "told once over three starts";
            EXPECT_EQ(last.count(OwedSaleSteps::collection), 0u) << "the record is gone";
            if (!c.record.contains("notice"))
                EXPECT_EQ(last.jobIds(), QStringList{"receipt:inv-1:front"}) << "the sale's receipt, once";
            EXPECT_EQ(log.filter(QStringLiteral("sale_commit.owed_record_misnamed")).size(), c.logged ? 1 : 0)
                << log.join('\n').toStdString();
        }
    }
}

// The earlier version of the program kept a sale's notice in a collection of its own and settled the
// sale's owed step in a second write; stopped between the two, it left the sale both told and owed,
// its paid cart not yet cleared. The first start of today's program runs the step (its receipt is
// there: nothing new is queued) and the sale is told once, also when that start stops at any of its
// writes and the next one finishes it.
TEST_F(SaleCommitRecoveryTest, ASaleTheEarlierVersionLeftToldAndOwedIsToldOnce) {
    const Json printers = Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}})});
    Cart paidCart;
    paidCart.sessionId = QStringLiteral("session-1");
    paidCart.items = retailCommit().invoice.items;
    for (int stopAt = 0;; ++stopAt) {
        const std::string why = stopAt ? "stopped at write " + std::to_string(stopAt) + " of the first start"
                                       : std::string("the first start ran to its end");
        QTemporaryDir stopDir;
        bool stopped = false;
        int told = 0;
        {
            RecoveryTerminal terminal(secure, stopDir.path());
            await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
            await(terminal.commits->prepare(retailCommit()));
            await(terminal.completion->complete(retailCommit()));
            await(CartLocalRepository(terminal.store).save(paidCart));
            // What the earlier version wrote before it stopped: the receipt, the notice, the step
            // still owed in the ledger's earlier form.
            await(terminal.postSale->complete(printers, retailCommit().invoice,
                                              OwedKitchenLines::nothingOwed(), false));
            await(terminal.store->put(OwedSaleSteps::earlierNoticesCollection, "inv-1",
                                      Json{{"invoice_uuid", "inv-1"},
                                           {"order", "1-00011"},
                                           {"receipt_queued", true},
                                           {"receipt_sent_before_stop", false},
                                           {"created_at", kRecoveryNow.toIsoString()}}));
            await(terminal.store->put(OwedSaleSteps::collection, "inv-1",
                                      Json{{"invoice_uuid", "inv-1"}, {"cart_session_id", "session-1"}}));
            if (stopAt) terminal.failing->failFromWrite(stopAt);
            try {
                terminal.start();
            } catch (const std::runtime_error&) {
            }
            stopped = stopAt && terminal.failing->writesSinceArmed() >= stopAt;
            terminal.failing->heal();
            if (!stopped) {
                // The board of this start, and "OK".
                for (const SaleRecoveryNotice& notice : await(terminal.owed->notices())) {
                    ++told;
                    await(terminal.owed->shown(notice.invoiceUuid));
                }
            }
        }
        RecoveryTerminal restarted(secure, stopDir.path());
        restarted.start();
        for (const SaleRecoveryNotice& notice : await(restarted.owed->notices())) {
            ++told;
            await(restarted.owed->shown(notice.invoiceUuid));
        }
        EXPECT_EQ(told, 1) << why << ": the sale is told once";
        EXPECT_EQ(restarted.jobIds(), QStringList{"receipt:inv-1:front"}) << why;
        EXPECT_FALSE(restarted.get("carts", "active")) << why;
        EXPECT_TRUE(await(restarted.owed->owed()).empty()) << why;
        restarted.start();
        EXPECT_TRUE(await(restarted.owed->notices()).empty()) << why << ": nothing is told again";
        if (stopAt && !stopped) break; // every write of the first start has had its stop
        ASSERT_LT(stopAt, 50) << "the start never ends";
    }
}

// A start finished a sale and kept its notice; before anyone tapped "OK" the terminal stopped again,
// and its paper moved on meanwhile. The next start tells the notice with where the paper stands then:
// a receipt the second stop cut off (left printing, or failed so by the start since) is left to the
// line of the jobs a stop cut off, never told as sent after the restart; a printed one as printed.
TEST_F(SaleCommitRecoveryTest, ANoticeSaysWhereItsPaperStandsWhenItIsTold) {
    const Json printers = Json::array(
        {printfx::printer("front", "Front", Json{{"usage", "customer"}, {"print_kitchen_ticket", true}}),
         printfx::printer("kitchen", "Kitchen", Json{{"usage", "kitchen"}})});
    Cart paidCart;
    paidCart.sessionId = QStringLiteral("session-1");
    paidCart.items = retailCommit().invoice.items;
    const auto receiptBecomes = [](Json change) {
        return std::pair<const char*, Json>{"receipt:inv-1:front", std::move(change)};
    };
    const auto ticketBecomes = [](Json change) {
        return std::pair<const char*, Json>{"kitchen:inv-1:initial:kitchen", std::move(change)};
    };
    const Json cutOff = Json{{"status", "printing"}, {"claim_token", "run-of-the-stopped-terminal"}};
    const Json failedAsCutOff =
        Json{{"status", "failed"}, {"uncertain_result", true}, {"last_error", PrintFailure::cutOff}};
    const struct {
        const char* why;
        std::pair<const char*, Json> change;
        std::optional<PaperState> receipt;
        std::optional<PaperState> kitchen;
    } cases[] = {
        {"nothing printed yet", receiptBecomes(Json::object()), PaperState::printsByItself,
         PaperState::printsByItself},
        {"the receipt cut off by the second stop", receiptBecomes(cutOff), std::nullopt,
         PaperState::printsByItself},
        {"the receipt failed as cut off since", receiptBecomes(failedAsCutOff), std::nullopt,
         PaperState::printsByItself},
        {"the receipt printed", receiptBecomes(Json{{"status", "completed"}}), PaperState::printed,
         PaperState::printsByItself},
        {"the receipt refused before a byte left",
         receiptBecomes(
             Json{{"status", "failed"}, {"uncertain_result", false}, {"last_error", PrintFailure::refused}}),
         PaperState::notSentRetrying, PaperState::printsByItself},
        {"the kitchen ticket cut off by the second stop", ticketBecomes(cutOff), PaperState::printsByItself,
         std::nullopt},
        {"the kitchen ticket printed in part",
         ticketBecomes(Json{
             {"status", "failed"}, {"uncertain_result", true}, {"last_error", PrintFailure::stoppedTaking}}),
         PaperState::printsByItself, PaperState::mayHavePrinted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir caseDir;
        {
            RecoveryTerminal terminal(secure, caseDir.path());
            await(terminal.store->put("bootstrap", "active", Json{{"printers", printers}}));
            await(terminal.commits->prepare(retailCommit()));
            await(terminal.completion->complete(retailCommit()));
            await(CartLocalRepository(terminal.store).save(paidCart));
            terminal.start();
            const std::vector<SaleRecoveryNotice> first = await(terminal.finisher->noticesToTell());
            ASSERT_EQ(first.size(), 1u);
            EXPECT_EQ(first[0].receipt, PaperState::printsByItself) << "the first start";
            // Not seen before the second stop; meanwhile its paper moved on.
            Json job = *terminal.get("print_jobs", c.change.first);
            for (const auto& [key, value] : c.change.second.items())
                job[key] = value;
            await(terminal.store->put("print_jobs", c.change.first, job));
        }
        RecoveryTerminal restarted(secure, caseDir.path());
        restarted.start();
        const std::vector<SaleRecoveryNotice> told = await(restarted.finisher->noticesToTell());
        ASSERT_EQ(told.size(), 1u) << "told again: nobody saw it";
        EXPECT_EQ(told[0].receipt, c.receipt);
        EXPECT_EQ(told[0].kitchen, c.kitchen);
    }
}
