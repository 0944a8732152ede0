#include "features/invoices/application/invoice_adjustment_service.h"

#include "invoice_adjustment_fixture.h"
#include "support/app_failure.h"

#include <gtest/gtest.h>

using namespace tpos;
using namespace adjustment_test;
using namespace std::chrono_literals;

namespace {

// Stored invoices are compared in their stored form (reading fills in defaults a bare value lacks).
std::string stored(const std::optional<PosInvoice>& invoice) {
    return invoice ? invoice->toJson().dump() : std::string("none");
}

PosInvoice withStatus(PosInvoiceStatus status, Fils refunded) {
    PosInvoice invoice = paidInvoice();
    invoice.status = status;
    invoice.refundedAmountFils = refunded;
    return invoice;
}

enum class Op { voidSale, refund, paymentUpdate };

QCoro::Task<InvoiceAdjustmentOutcome> run(InvoiceAdjustmentService& service, Op op, PosInvoice invoice) {
    switch (op) {
    case Op::voidSale: return service.voidInvoice(std::move(invoice), QStringLiteral("wrong table"));
    case Op::refund: return service.refundInvoice(100, std::move(invoice), QStringLiteral("cold"));
    case Op::paymentUpdate: return service.updatePaymentMethod(std::move(invoice), QStringLiteral("knet"));
    }
    throw std::logic_error("unknown operation");
}

} // namespace

// Which statuses each operation accepts; a refused operation writes nothing at all.
TEST(InvoiceAdjustmentRules, StatusTable) {
    struct Case {
        const char* why;
        PosInvoiceStatus status;
        Fils refunded;
        Op op;
        const char* refusal; // nullptr: allowed
    };
    const Case cases[] = {
        {"a paid sale can be voided", PosInvoiceStatus::paid, 0, Op::voidSale, nullptr},
        {"a partly refunded sale cannot", PosInvoiceStatus::partiallyRefunded, 300, Op::voidSale,
         "refunded_invoice_void_forbidden"},
        {"nor a refunded one", PosInvoiceStatus::refunded, 1000, Op::voidSale,
         "refunded_invoice_void_forbidden"},
        {"a refunded amount forbids it whatever the status", PosInvoiceStatus::paid, 1, Op::voidSale,
         "refunded_invoice_void_forbidden"},
        {"a paid sale can be refunded", PosInvoiceStatus::paid, 0, Op::refund, nullptr},
        {"a partly refunded one too", PosInvoiceStatus::partiallyRefunded, 300, Op::refund, nullptr},
        {"a voided sale cannot", PosInvoiceStatus::voided, 0, Op::refund, "voided_invoice_refund_forbidden"},
        {"a refunded sale is done", PosInvoiceStatus::refunded, 1000, Op::refund, "invoice_already_refunded"},
        {"a refunded sale may still be recorded as paid another way", PosInvoiceStatus::refunded, 1000,
         Op::paymentUpdate, nullptr},
        {"a voided sale may not", PosInvoiceStatus::voided, 0, Op::paymentUpdate,
         "voided_invoice_payment_update_forbidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        AdjustmentTerminal terminal;
        const PosInvoice invoice = withStatus(c.status, c.refunded);
        terminal.save(invoice);
        const auto failure = failureOf(run(*terminal.service, c.op, invoice));
        if (c.refusal) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->code(), QString(c.refusal));
            EXPECT_EQ(failure->type(), AppExceptionType::validation);
            EXPECT_EQ(stored(terminal.stored()), stored(invoice));
            EXPECT_TRUE(terminal.queue().empty());
            EXPECT_EQ(terminal.pendingAdjustments(), 0u);
        } else {
            EXPECT_FALSE(failure) << (failure ? failure->message().toStdString() : std::string());
            EXPECT_EQ(terminal.queue().size(), 1u);
            EXPECT_EQ(terminal.stored()->status, c.op == Op::voidSale ? PosInvoiceStatus::voided
                                                 : c.op == Op::refund ? PosInvoiceStatus::partiallyRefunded
                                                                      : c.status)
                << "a payment change leaves the status alone";
            EXPECT_EQ(terminal.stored()->syncStatus, SyncStatus::pending);
        }
        EXPECT_FALSE(terminal.service->financialOperationInProgress());
    }
}

TEST(InvoiceAdjustmentRules, PermissionsOfTheActiveEmployee) {
    struct Case {
        const char* why;
        std::optional<Employee> employee;
        Op op;
        const char* refusal;
    };
    const Case cases[] = {
        {"nobody active", std::nullopt, Op::voidSale, "void_permission_required"},
        {"refund right is not a void right", employeeWith({EmployeeFlag::refund}), Op::voidSale,
         "void_permission_required"},
        {"nobody active", std::nullopt, Op::refund, "refund_permission_required"},
        {"void right is not a refund right", employeeWith({EmployeeFlag::voidOrders}), Op::refund,
         "refund_permission_required"},
        {"a payment change needs somebody", std::nullopt, Op::paymentUpdate,
         "payment_update_permission_required"},
        {"selling alone is not enough", employeeWith({EmployeeFlag::sell}), Op::paymentUpdate,
         "payment_update_permission_required"},
        {"the refund right allows it", employeeWith({EmployeeFlag::refund}), Op::paymentUpdate, nullptr},
        {"the void right allows it", employeeWith({EmployeeFlag::voidOrders}), Op::paymentUpdate, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        AdjustmentTerminal terminal;
        terminal.employee = c.employee;
        terminal.save(paidInvoice());
        const auto failure = failureOf(run(*terminal.service, c.op, paidInvoice()));
        if (!c.refusal) {
            EXPECT_FALSE(failure);
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), QString(c.refusal));
        EXPECT_EQ(failure->type(), AppExceptionType::forbidden);
        EXPECT_TRUE(terminal.queue().empty());
    }
}

// The screen still shows the sale as paid; the stored copy is what counts.
TEST(InvoiceAdjustmentVoid, AStoredVoidIsReturnedAsItIsAndNothingIsWritten) {
    AdjustmentTerminal terminal;
    PosInvoice voided = paidInvoice();
    voided.status = PosInvoiceStatus::voided;
    voided.voidReason = QStringLiteral("earlier");
    terminal.save(voided);
    terminal.store->journal.clear();
    const InvoiceAdjustmentOutcome outcome =
        await(terminal.service->voidInvoice(paidInvoice(), QStringLiteral("again")));
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(stored(outcome.invoice), stored(voided));
    EXPECT_TRUE(terminal.store->journal.isEmpty()) << terminal.store->journal.join(", ").toStdString();
}

TEST(InvoiceAdjustmentVoid, SavesQueuesAndReturnsTheSoldStock) {
    AdjustmentTerminal terminal;
    PosInvoice sale = paidInvoice();
    sale.serverId = QStringLiteral("981");
    terminal.sell(sale);
    ASSERT_EQ(terminal.balance("A"), 7);
    terminal.store->journal.clear();

    const InvoiceAdjustmentOutcome outcome =
        await(terminal.service->voidInvoice(sale, QStringLiteral("   ")));
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(outcome.invoice.status, PosInvoiceStatus::voided);
    EXPECT_EQ(outcome.invoice.voidReason, QStringLiteral("بدون سبب")) << "a blank reason";
    EXPECT_EQ(stored(terminal.stored()), stored(outcome.invoice));
    EXPECT_EQ(terminal.balance("A"), 10);
    EXPECT_EQ(terminal.balance("B"), 10);

    const auto queue = terminal.queue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].operation, "void");
    EXPECT_EQ(queue[0].entityType, "pos_invoice");
    EXPECT_EQ(queue[0].entityUuid, "inv-1");
    EXPECT_EQ(queue[0].idempotencyKey, "pos_invoice:void:inv-1");
    EXPECT_EQ(
        jsonText(queue[0].payload),
        R"({"local_offline_uuid":"inv-1","invoice_uuid":"inv-1","invoice_id":"981","reason":"بدون سبب"})");
    EXPECT_EQ(terminal.pendingAdjustments(), 0u);
    const QStringList& journal = terminal.store->journal;
    ASSERT_GE(journal.size(), 3);
    EXPECT_EQ(journal[0], "put invoice_adjustments/void:inv-1");
    EXPECT_EQ(journal[1], "flush") << "the intent is on disk before anything it changes";
    EXPECT_EQ(journal.last(), "flush") << "the change is on disk before it is reported done";
}

TEST(InvoiceAdjustmentVoid, TheRestaurantModeKeepsNoStock) {
    AdjustmentTerminal terminal;
    const PosInvoice sale = paidInvoice(QStringLiteral("inv-1"), PosMode::restaurantCafe);
    terminal.sell(sale);
    await(terminal.service->voidInvoice(sale, QStringLiteral("spilt")));
    EXPECT_TRUE(await(terminal.store->getAllEntries(LocalStockRepository::ledger)).empty());
    EXPECT_EQ(terminal.stored()->status, PosInvoiceStatus::voided);
}

// Total 1000 with 400 already refunded.
TEST(InvoiceAdjustmentRefund, AmountsAgainstWhatIsLeft) {
    struct Case {
        const char* why;
        Fils amount;
        std::optional<PosInvoiceStatus> status; // none: "invalid_refund_amount"
        Fils refunded;
    };
    const Case cases[] = {
        {"the rest completes the refund", 600, PosInvoiceStatus::refunded, 1000},
        {"less leaves it partly refunded", 200, PosInvoiceStatus::partiallyRefunded, 600},
        {"one fils over the rest", 601, std::nullopt, 400},
        {"the full total again (the selling screen's refund)", 1000, std::nullopt, 400},
        {"nothing", 0, std::nullopt, 400},
        {"a negative amount", -5, std::nullopt, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        AdjustmentTerminal terminal;
        terminal.save(withStatus(PosInvoiceStatus::partiallyRefunded, 400));
        const auto failure = failureOf(terminal.service->refundInvoice(c.amount, paidInvoice(), QString()));
        if (!c.status) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->code(), QStringLiteral("invalid_refund_amount"));
            EXPECT_TRUE(terminal.queue().empty());
        } else {
            EXPECT_FALSE(failure);
        }
        EXPECT_EQ(terminal.stored()->status, c.status.value_or(PosInvoiceStatus::partiallyRefunded));
        EXPECT_EQ(terminal.stored()->refundedAmountFils, c.refunded);
    }
}

TEST(InvoiceAdjustmentRefund, QueuesOneEntryPerRefund) {
    AdjustmentTerminal terminal;
    terminal.save(paidInvoice());
    const auto first = await(terminal.service->refundInvoice(250, paidInvoice(), QStringLiteral(" cold ")));
    EXPECT_EQ(first.invoice.refundReason, QStringLiteral("cold"));
    await(terminal.service->refundInvoice(250, paidInvoice(), QString()));

    auto queue = terminal.queue();
    ASSERT_EQ(queue.size(), 2u) << "two refunds of the same amount are two refunds";
    std::sort(queue.begin(), queue.end(), [](auto& a, auto& b) { return a.entityUuid < b.entityUuid; });
    EXPECT_EQ(queue[0].operation, "refund");
    EXPECT_EQ(queue[0].entityUuid, "op-1") << "the refund's own UUID";
    EXPECT_EQ(queue[0].idempotencyKey, "pos_invoice:refund:op-1");
    EXPECT_EQ(
        jsonText(queue[0].payload),
        R"({"refund_uuid":"op-1","invoice_uuid":"inv-1","local_offline_uuid":"inv-1","invoice_id":null,)"
        R"("amount_fils":250,"amount":"0.250","reason":"cold","restock":false,"items":[]})");
    EXPECT_EQ(queue[1].payload.at("reason"), "بدون سبب");
    EXPECT_EQ(terminal.stored()->refundedAmountFils, 500);
}

// Stock back per refund with restock; sold 3 x A and 1 x B. A refund names no lines, so the first
// restock returns everything and later ones have nothing left to return.
TEST(InvoiceAdjustmentRefund, RestockReturnsAtMostWhatWasSoldAndNotYetReturned) {
    struct Step {
        Fils amount;
        bool restock;
        std::int64_t a; // balances after the step
        std::int64_t b;
    };
    struct Case {
        const char* why;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one full refund with restock", {{1000, true, 10, 10}}},
        {"two partial refunds with restock return the sale once", {{300, true, 10, 10}, {700, true, 10, 10}}},
        {"a refund without restock leaves stock alone", {{300, false, 7, 9}, {700, true, 10, 10}}},
        {"no restock at all", {{300, false, 7, 9}, {700, false, 7, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        AdjustmentTerminal terminal;
        terminal.sell(paidInvoice());
        for (const Step& step : c.steps) {
            await(terminal.service->refundInvoice(step.amount, paidInvoice(), QString(), step.restock));
            EXPECT_EQ(terminal.balance("A"), step.a);
            EXPECT_EQ(terminal.balance("B"), step.b);
        }
        EXPECT_EQ(terminal.stored()->status, PosInvoiceStatus::refunded);
    }
}

TEST(InvoiceAdjustmentRefund, RestockInTheRestaurantModeOnlyTellsTheServer) {
    AdjustmentTerminal terminal;
    terminal.sell(paidInvoice(QStringLiteral("inv-1"), PosMode::restaurantCafe));
    await(terminal.service->refundInvoice(1000, *terminal.stored(), QString(), true));
    EXPECT_TRUE(await(terminal.store->getAllEntries(LocalStockRepository::ledger)).empty());
    EXPECT_EQ(terminal.queue().at(0).payload.at("restock"), true);
}

TEST(InvoiceAdjustmentPayment, MethodsAndTheSingleTenderLine) {
    struct Case {
        const char* why;
        const char* method;
        const char* refusal;
    };
    const Case cases[] = {
        {"trimmed and lower-cased", "  KNET ", nullptr},
        {"a split is not a method one can choose", "mixed", "invalid_payment_method"},
        {"nor an unknown brand", "visa", "invalid_payment_method"},
        {"nor nothing", "   ", "invalid_payment_method"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        AdjustmentTerminal terminal;
        PosInvoice invoice = paidInvoice();
        invoice.paidAmountFils = 1200;
        invoice.changeDueFils = 200;
        terminal.save(invoice);
        const auto failure = failureOf(terminal.service->updatePaymentMethod(invoice, c.method));
        if (c.refusal) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->code(), QString(c.refusal));
            EXPECT_EQ(stored(terminal.stored()), stored(invoice));
            continue;
        }
        ASSERT_FALSE(failure);
        const PosInvoice changed = *terminal.stored();
        EXPECT_EQ(changed.paymentMethod, "knet");
        ASSERT_EQ(changed.payments.size(), 1u);
        EXPECT_EQ(
            jsonText(changed.payments[0].toJson()),
            R"({"method":"knet","amount_fils":1000,"label":null,"cash_received_fils":null,"change_fils":0,)"
            R"("manual_payment_last4":null,"manual_payment_note":null,"terminal_device_id":null,)"
            R"("terminal_transaction_id":null,"terminal_approval_code":null,"terminal_provider":null,)"
            R"("terminal_status":null})");
        EXPECT_EQ(changed.paidAmountFils, 1000);
        EXPECT_EQ(changed.changeDueFils, 0);
        EXPECT_FALSE(changed.manualPaymentLast4);
        EXPECT_FALSE(changed.manualPaymentNote);
        const auto queue = terminal.queue();
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_EQ(queue[0].operation, "update");
        EXPECT_EQ(queue[0].entityUuid, "inv-1");
        EXPECT_EQ(queue[0].idempotencyKey, "pos_invoice:payment-update:op-1");
        EXPECT_EQ(
            jsonText(queue[0].payload),
            R"({"invoice_uuid":"inv-1","local_offline_uuid":"inv-1","invoice_id":null,"payment_method":"knet"})");
    }
}

TEST(InvoiceAdjustmentPayment, TheSameSingleMethodChangesNothingButTwoLinesBecomeOne) {
    AdjustmentTerminal terminal;
    PosInvoice cash = paidInvoice();
    cash.paymentMethod = QStringLiteral("cash");
    cash.payments = {PosPayment{}};
    cash.payments[0].amountFils = 1000;
    terminal.save(cash);
    const auto same = await(terminal.service->updatePaymentMethod(cash, QStringLiteral("Cash")));
    EXPECT_FALSE(same.changed);
    EXPECT_TRUE(terminal.queue().empty());

    PosInvoice split = cash;
    split.paymentMethod = QStringLiteral("mixed");
    split.payments = {PosPayment{}, PosPayment{}};
    split.payments[0].amountFils = 600;
    split.payments[1].method = QStringLiteral("knet");
    split.payments[1].amountFils = 400;
    terminal.save(split);
    const auto one = await(terminal.service->updatePaymentMethod(split, QStringLiteral("cash")));
    EXPECT_TRUE(one.changed);
    ASSERT_EQ(one.invoice.payments.size(), 1u);
    EXPECT_EQ(one.invoice.payments[0].amountFils, 1000);
    EXPECT_EQ(one.invoice.payments[0].cashReceivedFils, 1000) << "cash received is the total for cash";
}

// The card line (with its digits) that a change to cash replaced stays with the invoice, and so
// does the cash line that a later change to KNET replaced.
TEST(InvoiceAdjustmentPayment, TheReplacedTenderLinesStayInTheInvoicesHistory) {
    AdjustmentTerminal terminal;
    const PosInvoice sold = paidInvoice();
    terminal.save(sold);
    await(terminal.service->updatePaymentMethod(sold, QStringLiteral("cash")));
    terminal.clock->advanceSeconds(60);
    const PosInvoice cash = *terminal.stored();
    await(terminal.service->updatePaymentMethod(cash, QStringLiteral("knet")));

    const PosInvoice stored = *terminal.stored();
    ASSERT_EQ(stored.adjustmentHistory.size(), 2u);
    const InvoiceHistoryEntry& first = stored.adjustmentHistory[0];
    EXPECT_EQ(first.kind, InvoiceHistoryEntry::paymentUpdate);
    EXPECT_EQ(first.operationUuid, "op-1") << "the id the server's queue entry carries too";
    EXPECT_EQ(first.changedAt, kAdjustmentNow);
    EXPECT_EQ(first.employeeId, "e-1");
    EXPECT_EQ(first.paymentMethod, "cash");
    EXPECT_EQ(first.previousPaymentMethod, "card");
    EXPECT_EQ(first.previousPayments, sold.payments);
    EXPECT_EQ(first.previousPayments.at(0).manualPaymentLast4, "4242");
    EXPECT_EQ(first.previousPaidAmountFils, 1000);
    EXPECT_EQ(first.previousManualPaymentLast4, "4242");
    EXPECT_EQ(first.previousManualPaymentNote, "slip 7");
    const InvoiceHistoryEntry& second = stored.adjustmentHistory[1];
    EXPECT_EQ(second.previousPaymentMethod, "cash");
    EXPECT_EQ(second.previousPayments, cash.payments);
    EXPECT_EQ(second.changedAt, kAdjustmentNow.addSeconds(60));
    EXPECT_EQ(stored.payments.size(), 1u);
    EXPECT_EQ(stored.payments[0].method, "knet");
    EXPECT_EQ(terminal.queue().size(), 2u);

    // Asking for the method the invoice already has adds nothing.
    EXPECT_FALSE(await(terminal.service->updatePaymentMethod(stored, QStringLiteral("knet"))).changed);
    EXPECT_EQ(terminal.stored()->adjustmentHistory.size(), 2u);
}

// One adjustment at a time, the payment change included: it would otherwise save a paid copy of
// the invoice over a void running alongside.
TEST(InvoiceAdjustmentConcurrency, OneAdjustmentAtATime) {
    for (Op second : {Op::refund, Op::paymentUpdate, Op::voidSale}) {
        SCOPED_TRACE(static_cast<int>(second));
        AdjustmentTerminal terminal;
        terminal.sell(paidInvoice());
        terminal.failing->delay = 2ms;
        auto voiding = terminal.service->voidInvoice(paidInvoice(), QStringLiteral("wrong table"));
        ASSERT_TRUE(terminal.service->financialOperationInProgress()) << "started, waiting on the store";
        const auto refused = failureOf(run(*terminal.service, second, paidInvoice()));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code(), QStringLiteral("financial_operation_in_progress"));
        EXPECT_EQ(await(std::move(voiding)).invoice.status, PosInvoiceStatus::voided);
        EXPECT_EQ(terminal.stored()->status, PosInvoiceStatus::voided) << "nothing was saved over the void";
        EXPECT_EQ(terminal.queue().size(), 1u);
        EXPECT_FALSE(terminal.service->financialOperationInProgress());
    }
}

TEST(InvoiceAdjustmentConcurrency, TheFlagIsClearedOnEveryWayOut) {
    AdjustmentTerminal terminal;
    terminal.save(withStatus(PosInvoiceStatus::refunded, 1000));
    EXPECT_TRUE(failureOf(terminal.service->voidInvoice(paidInvoice(), QString())));
    EXPECT_FALSE(terminal.service->financialOperationInProgress()) << "after a refusal";
    terminal.failing->failFromWrite(1);
    EXPECT_THROW(await(terminal.service->refundInvoice(0, paidInvoice(), QString())), AppException);
    EXPECT_THROW(await(terminal.service->updatePaymentMethod(paidInvoice(), QStringLiteral("knet"))),
                 std::runtime_error);
    EXPECT_FALSE(terminal.service->financialOperationInProgress()) << "after a storage error";
    EXPECT_THROW(await(terminal.service->voidInvoice(PosInvoice{}, QString())), std::invalid_argument)
        << "an invoice with no identity";
    EXPECT_EQ(terminal.pendingAdjustments(), 0u);
    terminal.failing->heal();
    EXPECT_TRUE(await(terminal.service->updatePaymentMethod(paidInvoice(), QStringLiteral("knet"))).changed);
}

TEST(InvoiceAdjustmentService, ProvidedOverTheOfflineStore) {
    ProviderContainer container;
    auto store = std::make_shared<MemoryOfflineStore>();
    container.overrideWith<OfflineStore>(offlineStoreProvider, store);
    auto service = container.read(invoiceAdjustmentServiceProvider);
    EXPECT_EQ(service, container.read(invoiceAdjustmentServiceProvider));
    EXPECT_EQ(failureOf(service->voidInvoice(paidInvoice(), QString()))->code(),
              QStringLiteral("void_permission_required"))
        << "nobody has entered a PIN";
    const InvoiceAdjustmentRecovery recovery = await(recoverInvoiceAdjustments(container));
    EXPECT_EQ(recovery.completed + recovery.failed, 0);
}
