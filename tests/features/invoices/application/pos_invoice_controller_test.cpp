#include "features/invoices/application/pos_invoice_controller.h"

#include "core/errors/app_exception.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/storage/secure_store.h"
#include "features/invoices/application/sale_commit_recovery.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/journaling_store.h"
#include "support/qt_print.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace tpos;

namespace {

const UtcTime kInvoiceNow = UtcTime::fromMillis(1'760'000'000'000);

CartItem lineOf(QString productId, Fils unitPrice, std::int64_t quantity,
                std::optional<std::int64_t> stock = {}) {
    CartItem line;
    line.productId = std::move(productId);
    line.name = QStringLiteral("Item ") + line.productId;
    line.unitPriceFils = unitPrice;
    line.quantity = quantity;
    line.stockQuantity = stock;
    line.trackInventory = stock.has_value();
    return line;
}

// 600 + 400 = 1000 fils in two tracked lines.
Cart invoiceCartOf(QString session = QStringLiteral("session-1")) {
    Cart cart;
    cart.sessionId = std::move(session);
    cart.items = {lineOf("5", 300, 2, 10), lineOf("6", 400, 1, 10)};
    return cart;
}

PosPayment tender(const char* method, Fils amount, std::optional<Fils> received = std::nullopt) {
    PosPayment payment;
    payment.method = QString::fromUtf8(method);
    payment.amountFils = amount;
    payment.cashReceivedFils = received;
    return payment;
}

OfflineSaleRequest requestOf(std::vector<PosPayment> payments = {tender("cash", 1000)}, Fils paid = 1000) {
    OfflineSaleRequest request;
    request.cashierId = QStringLiteral("11");
    request.cashierName = QStringLiteral("Sara");
    request.deviceId = QStringLiteral("12");
    request.registerId = QStringLiteral("13");
    request.shiftId = QStringLiteral("14");
    request.merchantId = QStringLiteral("15");
    request.storeId = QStringLiteral("16");
    request.posMode = PosMode::retailScanner;
    request.payments = std::move(payments);
    request.paidAmountFils = paid;
    return request;
}

} // namespace

class PosInvoiceControllerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    MemorySecureStore secure;
    std::shared_ptr<BoxOfflineStore> box;
    std::shared_ptr<tpos::testing::FailingOfflineStore> failing;
    std::shared_ptr<JournalingStore> store;
    std::shared_ptr<SaleCommitRepository> commits;
    std::shared_ptr<PosInvoiceLocalRepository> invoices;
    std::optional<Employee> activeEmployee;
    std::unique_ptr<PosInvoiceController> controller;
    int newIds = 0;

    void SetUp() override { start(); }

    // (Re)starts the terminal on the same box files.
    void start() {
        controller.reset();
        commits.reset();
        invoices.reset();
        store.reset();
        failing.reset();
        box.reset();
        box = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
        failing = std::make_shared<tpos::testing::FailingOfflineStore>(box);
        store = std::make_shared<JournalingStore>(failing);
        auto clock = std::make_shared<ManualClock>(kInvoiceNow);
        commits = std::make_shared<SaleCommitRepository>(store, clock);
        invoices = std::make_shared<PosInvoiceLocalRepository>(store);
        auto stock = std::make_shared<LocalStockRepository>(store, clock);
        PosInvoiceController::Services services;
        services.commits = commits;
        services.stock = stock;
        services.completion = std::make_shared<LocalSaleCompletion>(
            store, commits, invoices, stock, std::make_shared<OfflineQueue>(store, uuidV4, clock), clock);
        services.queueNumbers = std::make_shared<PosQueueNumberService>(store, clock, QTimeZone::utc());
        services.activeEmployee = [this] { return activeEmployee; };
        services.clock = clock;
        services.newId = [this] { return QStringLiteral("inv-%1").arg(++newIds); };
        controller = std::make_unique<PosInvoiceController>(std::move(services));
        Json context = Json::object();
        context["offline_settings"] =
            Json::parse(R"({"queue_device_id":12,"queue_ticket_slot":1,"queue_timezone_offset_minutes":0})");
        await(box->put("bootstrap", "active", context));
        store->journal.clear();
    }

    PosInvoice sell(Cart cart = invoiceCartOf(), OfflineSaleRequest request = requestOf()) {
        return await(controller->createOffline(std::move(cart), std::move(request)));
    }
    std::size_t queued() { return await(box->getAllEntries(OfflineQueue::collection)).size(); }
};

TEST_F(PosInvoiceControllerTest, RefusesBeforeWritingAnything) {
    struct Case {
        std::function<void(Cart&, OfflineSaleRequest&)> change;
        const char* code;
        const char* why;
    };
    const Case cases[] = {
        {[](Cart&, OfflineSaleRequest& r) { r.shiftId = QStringLiteral("  "); }, "incomplete_selling_context",
         "no open shift"},
        {[](Cart&, OfflineSaleRequest& r) { r.storeId.clear(); }, "incomplete_selling_context", "no store"},
        {[](Cart& c, OfflineSaleRequest&) { c.items.clear(); }, "invalid_invoice_total", "empty cart"},
        {[](Cart& c, OfflineSaleRequest&) { c.discountFils = 1000; }, "invalid_invoice_total",
         "0 after discount"},
        {[](Cart& c, OfflineSaleRequest&) { c.sessionId = QStringLiteral(" "); }, "cart_session_required",
         "blank session"},
        {[](Cart&, OfflineSaleRequest& r) { r.paidAmountFils = 900; }, "payment_below_invoice_total",
         "paid 900 of 1000 although the lines add up"},
        {[](Cart&, OfflineSaleRequest& r) { r.paidAmountFils = -5; }, "payment_below_invoice_total",
         "negative paid counts as 0"},
        {[](Cart& c, OfflineSaleRequest&) { c.items[0].stockQuantity = 1; }, "insufficient_local_stock",
         "2 wanted, 1 on hand"},
        {[](Cart&, OfflineSaleRequest& r) { r.payments.clear(); }, "payment_method_required",
         "no tender line"},
        {[](Cart&, OfflineSaleRequest& r) { r.payments = {tender(" ", 1000)}; }, "invalid_payment_entry",
         "blank method"},
        {[](Cart&, OfflineSaleRequest& r) {
             r.payments = {tender("knet", 0), tender("cash", 1000)};
         },
         "invalid_payment_entry", "0 fils line"},
        {[](Cart&, OfflineSaleRequest& r) {
             r.payments = {tender("Cash", 600, 500), tender("knet", 400)};
         },
         "cash_received_below_cash_payment", "500 received for 600"},
        {[](Cart&, OfflineSaleRequest& r) {
             r.payments = {tender("cash", 599), tender("knet", 400)};
         },
         "payment_breakdown_mismatch", "999 for 1000"},
        {[](Cart&, OfflineSaleRequest& r) {
             r.payments = {tender("knet", std::numeric_limits<Fils>::max()), tender("knet", 1001)};
         },
         "payment_breakdown_mismatch", "a sum past 64 bits"},
    };
    for (const Case& c : cases) {
        Cart cart = invoiceCartOf();
        OfflineSaleRequest request = requestOf();
        c.change(cart, request);
        const auto error = failureOf(controller->createOffline(cart, request));
        ASSERT_TRUE(error) << c.why;
        EXPECT_EQ(error->code(), QString::fromLatin1(c.code)) << c.why;
        EXPECT_EQ(error->type(), AppExceptionType::validation) << c.why;
        EXPECT_FALSE(error->message().isEmpty()) << c.why;
        EXPECT_TRUE(store->journal.isEmpty()) << c.why << ": " << store->journal.join(", ").toStdString();
    }
    EXPECT_FALSE(controller->state().value().value_or(std::nullopt)) << "no refusal changes the state";
}

TEST_F(PosInvoiceControllerTest, CommitsThePaidCart) {
    activeEmployee = Employee{};
    activeEmployee->id = QStringLiteral(" 77 ");
    OfflineSaleRequest request = requestOf({tender("cash", 600, 1000), tender(" Card ", 400)}, 1100);
    request.customerCivilId = QStringLiteral("   ");
    request.customerPhone = QStringLiteral("+965 5000 0000");
    Cart cart = invoiceCartOf();
    cart.taxFils = 50;
    cart.discountFils = 50;

    const PosInvoice invoice = sell(cart, request);
    EXPECT_EQ(invoice.localOfflineUuid, QStringLiteral("inv-1"));
    EXPECT_EQ(invoice.totalFils, 1000);
    EXPECT_EQ(invoice.subtotalFils, 1000);
    EXPECT_EQ(invoice.paidAmountFils, 1100);
    EXPECT_EQ(invoice.changeDueFils, 100);
    EXPECT_EQ(invoice.cashierId, QStringLiteral("77")) << "the active employee sells";
    EXPECT_EQ(invoice.queueNumber, QStringLiteral("25282-T001-00001"));
    EXPECT_FALSE(invoice.customerCivilId) << "blank civil id stores none";
    EXPECT_EQ(invoice.customerPhone, QStringLiteral("+965 5000 0000"));
    ASSERT_EQ(invoice.payments.size(), 2u);
    EXPECT_EQ(invoice.payments[0].cashReceivedFils, 1000);
    EXPECT_EQ(invoice.payments[0].changeFils, 400);
    EXPECT_EQ(invoice.payments[1].method, QStringLiteral("Card")) << "trimmed, letter case kept";
    EXPECT_FALSE(invoice.payments[1].cashReceivedFils);
    EXPECT_EQ(invoice.payments[1].changeFils, 0);

    EXPECT_EQ(controller->state().value(), std::optional<PosInvoice>(invoice)) << "published";
    EXPECT_EQ(await(invoices->find("inv-1")), invoice);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(await(box->get(LocalStockRepository::balances, "5"))->at("quantity"), 8);
    EXPECT_EQ(await(commits->find("session-1"))->status, LocalSaleCommitStatus::localComplete);
    EXPECT_EQ(store->journal.last(), QStringLiteral("flush")) << "reported only once on disk";
    EXPECT_EQ(store->journal.first(), QStringLiteral("meta pos_queue_sequence:12:2025-10-09"))
        << "the queue number is the only write before the commit record";
}

TEST_F(PosInvoiceControllerTest, CartQueueNumberIsKept) {
    Cart held = invoiceCartOf();
    held.queueNumber = QStringLiteral("25282-T001-00042");
    held.queueBusinessDate = QStringLiteral("2025-10-09");
    held.queueSequence = 42;
    const PosInvoice invoice = sell(held);
    EXPECT_EQ(invoice.queueNumber, held.queueNumber);
    EXPECT_EQ(invoice.queueSequence, 42);
    EXPECT_FALSE(store->journal.join(",").contains(QStringLiteral("meta"))) << "no number is allocated";
}

TEST_F(PosInvoiceControllerTest, PayingAgainAfterAStopCompletesTheSameInvoice) {
    failing->failFromWrite(5); // queue number (2), marker, commit; the invoice write fails
    EXPECT_THROW(sell(), std::runtime_error);
    start();
    const PosInvoice invoice = sell();
    EXPECT_EQ(invoice.localOfflineUuid, QStringLiteral("inv-1")) << "no new identity";
    EXPECT_EQ(invoice.queueSequence, 1) << "no second queue number";
    EXPECT_EQ(newIds, 1);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(await(box->get(LocalStockRepository::balances, "5"))->at("quantity"), 8);

    EXPECT_EQ(sell(), invoice) << "a complete commit returns its invoice again";
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(await(box->get(LocalStockRepository::balances, "5"))->at("quantity"), 8) << "stock moved once";
}

TEST_F(PosInvoiceControllerTest, TwoPaymentsOfOneCartAtOnceMakeOneSale) {
    // Every store call yields, so the two submissions interleave at each step.
    failing->delay = std::chrono::milliseconds(1);
    auto first = controller->createOffline(invoiceCartOf(), requestOf());
    auto second = controller->createOffline(invoiceCartOf(), requestOf());
    const PosInvoice a = await(std::move(first));
    const PosInvoice b = await(std::move(second));
    failing->delay = std::chrono::milliseconds(0);

    EXPECT_EQ(a.localOfflineUuid, b.localOfflineUuid) << "both payments report the one sale";
    EXPECT_EQ(await(box->getAllEntries(PosInvoiceLocalRepository::collection)).size(), 1u);
    const auto commit = await(commits->find(QStringLiteral("session-1")));
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->invoice.localOfflineUuid, a.localOfflineUuid)
        << "the stored commit is the one returned";
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(await(box->get(LocalStockRepository::balances, "5"))->at("quantity"), 8) << "stock moved once";
}

TEST_F(PosInvoiceControllerTest, ARecordedSessionRefusesAnotherOrder) {
    const PosInvoice first = sell();
    const Json recorded = *await(box->get(SaleCommitRepository::collection, "session-1"));
    struct Case {
        std::function<void(Cart&, OfflineSaleRequest&)> change;
        const char* why;
    };
    const Case cases[] = {
        {[](Cart& c, OfflineSaleRequest&) { c.items[1].quantity = 2; }, "a quantity changed"},
        {[](Cart& c, OfflineSaleRequest&) { std::swap(c.items[0], c.items[1]); }, "same lines, other order"},
        {[](Cart&, OfflineSaleRequest& r) { r.registerId = QStringLiteral("99"); }, "another register"},
    };
    for (const Case& c : cases) {
        Cart cart = invoiceCartOf();
        OfflineSaleRequest request = requestOf();
        c.change(cart, request);
        request.payments = {tender("cash", cart.totalFils())};
        request.paidAmountFils = cart.totalFils();
        const auto error = failureOf(controller->createOffline(cart, request));
        ASSERT_TRUE(error) << c.why;
        EXPECT_EQ(error->code(), QStringLiteral("sale_commit_conflict")) << c.why;
        EXPECT_EQ(error->type(), AppExceptionType::conflict) << c.why;
    }
    EXPECT_EQ(*await(box->get(SaleCommitRepository::collection, "session-1")), recorded)
        << "commit untouched";

    OfflineSaleRequest otherCashier = requestOf({tender("knet", 1000)});
    otherCashier.cashierId = QStringLiteral("other");
    EXPECT_EQ(sell(invoiceCartOf(), otherCashier), first) << "cashier and payments are not compared";
}

TEST_F(PosInvoiceControllerTest, AcknowledgedSaleIsNotPaidAgain) {
    const PosInvoice invoice = sell();
    PosInvoice other = invoice;
    other.localOfflineUuid = QStringLiteral("someone-else");
    await(controller->acknowledgeCompletedSale(invoiceCartOf(), other));
    EXPECT_EQ(await(commits->find("session-1"))->status, LocalSaleCommitStatus::localComplete)
        << "another invoice does not retire the commit";
    await(controller->acknowledgeCompletedSale(invoiceCartOf(QStringLiteral(" ")), invoice));
    EXPECT_EQ(await(commits->find("session-1"))->status, LocalSaleCommitStatus::localComplete);

    await(controller->acknowledgeCompletedSale(invoiceCartOf(), invoice));
    EXPECT_EQ(await(commits->find("session-1"))->status, LocalSaleCommitStatus::acknowledged);

    // A held copy of the paid order comes back with the same session.
    const auto error = failureOf(controller->createOffline(invoiceCartOf(), requestOf()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QStringLiteral("sale_already_completed"));
    EXPECT_EQ(error->type(), AppExceptionType::conflict);
    EXPECT_EQ(await(invoices->all()).size(), 1u);
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(sell(invoiceCartOf(QStringLiteral("session-2"))).localOfflineUuid, QStringLiteral("inv-2"))
        << "a new session sells again";
}

TEST(PosInvoiceControllerProvider, SellsThroughTheProcessServices) {
    ProviderContainer container;
    auto store = std::make_shared<MemoryOfflineStore>();
    container.overrideWith<OfflineStore>(offlineStoreProvider, store);
    Json context = Json::object();
    context["offline_settings"] = Json::parse(R"({"queue_device_id":12,"queue_ticket_slot":1})");
    await(store->put("bootstrap", "active", context));

    const PosInvoice invoice =
        await(container.read(posInvoiceControllerProvider)->createOffline(invoiceCartOf(), requestOf()));
    EXPECT_TRUE(await(container.read(posInvoiceLocalRepositoryProvider)->find(invoice.localOfflineUuid)));
    EXPECT_EQ(await(recoverSaleCommits(container)), SaleCommitRecoveryResult{}) << "nothing left to finish";
}
