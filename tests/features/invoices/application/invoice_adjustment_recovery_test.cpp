#include "features/invoices/application/invoice_adjustment_service.h"

#include "core/errors/app_logger.h"
#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "invoice_adjustment_fixture.h"
#include "support/app_failure.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace tpos;
using namespace adjustment_test;

namespace {

// The terminal's encrypted box files in a temporary folder; each open() is a new process.
struct Disk {
    QTemporaryDir dir;
    MemorySecureStore secure;

    std::unique_ptr<AdjustmentTerminal> open() {
        auto boxes = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
        return std::make_unique<AdjustmentTerminal>(boxes);
    }
};

struct Expected {
    const char* operation; // of the queue entry
    PosInvoiceStatus status;
    Fils refunded;
    QString paymentMethod;
    std::int64_t a; // stock balances once done (the sale left 7 and 9)
    std::int64_t b;
    const char* reason = nullptr; // sent with the entry
};

struct Scenario {
    const char* why;
    std::function<QCoro::Task<InvoiceAdjustmentOutcome>(InvoiceAdjustmentService&)> run;
    Expected done;
};

int entriesOf(AdjustmentTerminal& terminal, const char* operation) {
    int count = 0;
    for (const OfflineQueueEntry& entry : terminal.queue())
        count += entry.operation == operation ? 1 : 0;
    return count;
}

bool isDone(AdjustmentTerminal& terminal, const Expected& done) {
    const PosInvoice invoice = *terminal.stored();
    return invoice.status == done.status && invoice.paymentMethod == done.paymentMethod;
}

void expectDoneOnce(AdjustmentTerminal& terminal, const Expected& done) {
    const PosInvoice invoice = *terminal.stored();
    EXPECT_EQ(invoice.status, done.status);
    EXPECT_EQ(invoice.refundedAmountFils, done.refunded);
    EXPECT_EQ(invoice.paymentMethod, done.paymentMethod);
    EXPECT_EQ(entriesOf(terminal, done.operation), 1) << "the server learns of it once";
    if (done.reason) EXPECT_EQ(terminal.queue().at(0).payload.at("reason"), done.reason);
    EXPECT_EQ(terminal.balance("A"), done.a) << "stock moved once";
    EXPECT_EQ(terminal.balance("B"), done.b);
    EXPECT_EQ(terminal.pendingAdjustments(), 0u);
}

void expectUntouched(AdjustmentTerminal& terminal, const Expected& done) {
    const PosInvoice invoice = *terminal.stored();
    EXPECT_EQ(invoice.status, PosInvoiceStatus::paid);
    EXPECT_EQ(invoice.refundedAmountFils, 0);
    EXPECT_EQ(invoice.paymentMethod, "card");
    EXPECT_EQ(entriesOf(terminal, done.operation), 0);
    EXPECT_EQ(terminal.balance("A"), 7);
    EXPECT_EQ(terminal.balance("B"), 9);
}

const Scenario scenarios[] = {
    {"void of a retail sale",
     [](InvoiceAdjustmentService& s) { return s.voidInvoice(paidInvoice(), QStringLiteral("wrong table")); },
     {"void", PosInvoiceStatus::voided, 0, QStringLiteral("card"), 10, 10, "wrong table"}},
    {"full refund with restock",
     [](InvoiceAdjustmentService& s) {
         return s.refundInvoice(1000, paidInvoice(), QStringLiteral("cold"), true);
     },
     {"refund", PosInvoiceStatus::refunded, 1000, QStringLiteral("card"), 10, 10, "cold"}},
    {"partial refund with restock",
     [](InvoiceAdjustmentService& s) {
         return s.refundInvoice(300, paidInvoice(), QStringLiteral("cold"), true);
     },
     {"refund", PosInvoiceStatus::partiallyRefunded, 300, QStringLiteral("card"), 10, 10, "cold"}},
    {"payment-method change",
     [](InvoiceAdjustmentService& s) { return s.updatePaymentMethod(paidInvoice(), QStringLiteral("knet")); },
     {"update", PosInvoiceStatus::paid, 0, QStringLiteral("knet"), 7, 9}},
};

} // namespace

// The process is killed at each write in turn. Whatever the write, the next start leaves the
// change either not begun or done exactly once, and asking for it again then gives it once.
TEST(InvoiceAdjustmentRecovery, AKillAtAnyWriteIsFinishedOrLeftUntouched) {
    for (const Scenario& scenario : scenarios) {
        bool completedWithoutKill = false;
        for (int killAt = 1; !completedWithoutKill; ++killAt) {
            SCOPED_TRACE(std::string(scenario.why) + ", killed at write " + std::to_string(killAt));
            ASSERT_LT(killAt, 40) << "the operation never completes";
            Disk disk;
            {
                auto terminal = disk.open();
                terminal->sell(paidInvoice());
                terminal->failing->failFromWrite(killAt);
                try {
                    await(scenario.run(*terminal->service));
                    completedWithoutKill = true;
                } catch (const std::runtime_error&) {
                }
            }
            auto restarted = disk.open();
            const InvoiceAdjustmentRecovery recovery = await(restarted->service->recoverPending());
            EXPECT_EQ(recovery.failed, 0);
            if (isDone(*restarted, scenario.done)) {
                expectDoneOnce(*restarted, scenario.done);
                EXPECT_EQ(recovery.completed, completedWithoutKill ? 0 : 1);
            } else {
                expectUntouched(*restarted, scenario.done);
                await(scenario.run(*restarted->service));
                expectDoneOnce(*restarted, scenario.done);
            }
        }
    }
}

// The recovery itself is killed; the start after that finishes the change.
TEST(InvoiceAdjustmentRecovery, AKilledRecoveryIsRecoveredAgain) {
    for (const Scenario& scenario : scenarios) {
        for (int killAt = 1; killAt <= 6; ++killAt) {
            SCOPED_TRACE(std::string(scenario.why) + ", recovery killed at write " + std::to_string(killAt));
            Disk disk;
            {
                auto terminal = disk.open();
                terminal->sell(paidInvoice());
                terminal->failing->failFromWrite(2); // the record is down, nothing else
                EXPECT_THROW(await(scenario.run(*terminal->service)), std::runtime_error);
            }
            {
                auto terminal = disk.open();
                terminal->failing->failFromWrite(killAt);
                const InvoiceAdjustmentRecovery recovery = await(terminal->service->recoverPending());
                EXPECT_EQ(recovery.completed + recovery.failed, 1);
            }
            auto restarted = disk.open();
            await(restarted->service->recoverPending());
            expectDoneOnce(*restarted, scenario.done);
        }
    }
}

// After a failure half-way, the cashier asks again: the earlier change is finished, not doubled.
TEST(InvoiceAdjustmentRecovery, AskingAgainAfterAFailureFinishesTheSameChange) {
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.why);
        AdjustmentTerminal terminal;
        terminal.sell(paidInvoice());
        terminal.failing->failFromWrite(3); // past the record
        EXPECT_THROW(await(scenario.run(*terminal.service)), std::runtime_error);
        terminal.failing->heal();
        const auto again = await(scenario.run(*terminal.service));
        EXPECT_TRUE(again.changed);
        EXPECT_EQ(again.invoice.status, scenario.done.status);
        expectDoneOnce(terminal, scenario.done);
    }
}

// A change interrupted before the invoice was saved, while synchronisation then gave the invoice
// its server number: finishing it keeps the server's fields and tells the server the number.
TEST(InvoiceAdjustmentRecovery, FinishingKeepsWhatSynchronisationWroteMeanwhile) {
    AdjustmentTerminal terminal;
    terminal.sell(paidInvoice());
    terminal.failing->failFromWrite(2);
    EXPECT_THROW(await(terminal.service->voidInvoice(paidInvoice(), QStringLiteral("late"))),
                 std::runtime_error);
    terminal.failing->heal();

    Json synced = await(terminal.store->get(PosInvoiceLocalRepository::collection, "inv-1")).value();
    synced["server_id"] = "981";
    synced["invoice_number"] = "INV-981";
    synced["sync_status"] = "synced";
    await(terminal.store->put(PosInvoiceLocalRepository::collection, "inv-1", synced));

    EXPECT_EQ(await(terminal.service->recoverPending()).completed, 1);
    const PosInvoice voided = *terminal.stored();
    EXPECT_EQ(voided.status, PosInvoiceStatus::voided);
    EXPECT_EQ(voided.invoiceNumber, QStringLiteral("INV-981"));
    EXPECT_EQ(voided.syncStatus, SyncStatus::pending) << "the void itself is not synced yet";
    EXPECT_EQ(terminal.queue().at(0).payload.at("invoice_id"), "981");
}

// A record that cannot be read is left where it is for someone to look at; the rest still run.
TEST(InvoiceAdjustmentRecovery, AnUnreadableRecordIsKeptAndSkipped) {
    AdjustmentTerminal terminal;
    terminal.sell(paidInvoice());
    terminal.failing->failFromWrite(2);
    EXPECT_THROW(await(terminal.service->voidInvoice(paidInvoice(), QString())), std::runtime_error);
    terminal.failing->heal();
    await(terminal.store->put(
        InvoiceAdjustmentRepository::collection, "broken",
        Json::parse(R"({"id":"broken","kind":"void","invoice_uuid":"x","invoice":[1]})")));

    std::vector<QString> logged;
    AppLogger::setSink([&](const QString& line) { logged.push_back(line); });
    const InvoiceAdjustmentRecovery recovery = await(terminal.service->recoverPending());
    AppLogger::setSink(nullptr);
    EXPECT_EQ(recovery.completed, 1);
    EXPECT_EQ(terminal.stored()->status, PosInvoiceStatus::voided);
    EXPECT_EQ(terminal.pendingAdjustments(), 1u) << "the broken record stays";
    ASSERT_FALSE(logged.empty());
    EXPECT_TRUE(logged[0].contains("invoice_adjustments.record_skipped"));
}

// A change that cannot finish (here the stock balance moved under a half-done movement) stays
// recorded and blocks further changes of that invoice only, with the ledger's own error.
TEST(InvoiceAdjustmentRecovery, AChangeThatCannotFinishBlocksOnlyItsInvoice) {
    AdjustmentTerminal terminal;
    terminal.sell(paidInvoice());
    terminal.sell(paidInvoice(QStringLiteral("inv-2")));
    terminal.failing->failFromWrite(3); // the record, the first void movement; killed before its balance
    EXPECT_THROW(await(terminal.service->voidInvoice(paidInvoice(), QString())), std::runtime_error);
    terminal.failing->heal();
    Json balance = await(terminal.store->get(LocalStockRepository::balances, "A")).value();
    balance["quantity"] = 50; // a server count arrived
    await(terminal.store->put(LocalStockRepository::balances, "A", balance));

    const InvoiceAdjustmentRecovery recovery = await(terminal.service->recoverPending());
    EXPECT_EQ(recovery.failed, 1);
    EXPECT_THROW(await(terminal.service->refundInvoice(100, paidInvoice(), QString())),
                 LocalStockConflictError);
    EXPECT_FALSE(terminal.service->financialOperationInProgress());
    EXPECT_EQ(terminal.stored()->status, PosInvoiceStatus::paid);
    EXPECT_TRUE(
        await(terminal.service->voidInvoice(paidInvoice(QStringLiteral("inv-2")), QString())).changed);
}
