#include "features/invoices/application/pos_invoice_controller.h"

#include "invoice_adjustment_fixture.h"
#include "support/app_failure.h"

#include <gtest/gtest.h>

using namespace tpos;
using namespace adjustment_test;
using namespace std::chrono_literals;

namespace {

// The controller as the process provides it, over the terminal's store and adjustment service.
struct ControllerOverTerminal {
    AdjustmentTerminal terminal;
    ProviderContainer container;
    std::shared_ptr<PosInvoiceController> controller;
    int published = 0;

    ControllerOverTerminal() {
        container.overrideWith<OfflineStore>(offlineStoreProvider, terminal.store);
        container.overrideWith(invoiceAdjustmentServiceProvider,
                               std::shared_ptr<InvoiceAdjustmentService>(terminal.service.release()));
        controller = container.read(posInvoiceControllerProvider);
        QObject::connect(controller.get(), &PosInvoiceController::changed, [this] { ++published; });
    }
    std::optional<PosInvoice> state() const {
        return controller->state().hasValue() ? *controller->state().value() : std::nullopt;
    }
};

} // namespace

TEST(PosInvoiceControllerAdjustments, PublishesWhatChangedOnly) {
    ControllerOverTerminal terminal;
    terminal.terminal.sell(paidInvoice());

    const PosInvoice voided = await(terminal.controller->voidInvoice(paidInvoice(), QStringLiteral("x")));
    EXPECT_EQ(voided.status, PosInvoiceStatus::voided);
    EXPECT_EQ(terminal.published, 1);
    EXPECT_EQ(terminal.state()->status, PosInvoiceStatus::voided);

    await(terminal.controller->voidInvoice(paidInvoice(), QStringLiteral("again")));
    EXPECT_EQ(terminal.published, 1) << "an invoice already voided is returned, not published again";
    EXPECT_EQ(failureOf(terminal.controller->refundInvoice(100, paidInvoice(), QString()))->code(),
              QStringLiteral("voided_invoice_refund_forbidden"));
    EXPECT_EQ(
        failureOf(terminal.controller->updatePaymentMethod(paidInvoice(), QStringLiteral("cash")))->code(),
        QStringLiteral("voided_invoice_payment_update_forbidden"));
    EXPECT_EQ(terminal.published, 1) << "refusals leave the state alone";
}

TEST(PosInvoiceControllerAdjustments, RefundAndPaymentChangeGoThroughTheOneFlag) {
    ControllerOverTerminal terminal;
    terminal.terminal.sell(paidInvoice());
    terminal.terminal.failing->delay = 2ms;
    auto refunding = terminal.controller->refundInvoice(1000, paidInvoice(), QString(), true);
    EXPECT_TRUE(terminal.controller->financialOperationInProgress());
    EXPECT_EQ(
        failureOf(terminal.controller->updatePaymentMethod(paidInvoice(), QStringLiteral("knet")))->code(),
        QStringLiteral("financial_operation_in_progress"));
    EXPECT_EQ(await(std::move(refunding)).status, PosInvoiceStatus::refunded);
    EXPECT_FALSE(terminal.controller->financialOperationInProgress());
    EXPECT_EQ(await(terminal.controller->updatePaymentMethod(paidInvoice(), QStringLiteral("knet"))).status,
              PosInvoiceStatus::refunded);
    EXPECT_EQ(terminal.published, 2);
}
