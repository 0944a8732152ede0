#include "features/invoices/application/sale_checkout.h"

#include "features/invoices/application/sale_checkout_fixture.h"
#include "features/invoices/application/sale_commit_recovery.h"
#include "features/payments/models/payment_state_machine.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "support/print_fixtures.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;
using Kind = SaleCheckoutResult::Kind;

namespace {

using SaleCheckoutTest = tpos::testing::SaleCheckoutFixture;
using tpos::testing::entryOf;
using tpos::testing::keyOf;
using tpos::testing::registerContext;

// One till of the fixture, for a test that needs a fresh one for each case.
struct FreshTill : tpos::testing::SaleCheckoutFixture {
    void TestBody() override {}
};

// The next start of the program on what `store` holds: the commits finished, then the step after
// them for every sale that owes it, as the program's start-up runs them.
SaleCommitRecoveryResult startAgain(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock,
                                    Json printers = Json::array()) {
    auto commits = std::make_shared<SaleCommitRepository>(store, clock);
    auto invoices = std::make_shared<PosInvoiceLocalRepository>(store);
    auto completion = std::make_shared<LocalSaleCompletion>(
        store, commits, invoices, std::make_shared<LocalStockRepository>(store, clock),
        std::make_shared<OfflineQueue>(store, uuidV4, clock), clock);
    PaidSaleFinisher::Services after;
    after.owed = std::make_shared<OwedSaleSteps>(store, clock);
    after.postSale = std::make_shared<PostSaleCompletionService>(
        std::make_shared<QueuedSaleReceiptPrinter>(
            std::make_shared<tpos::testing::QueueOnlyPrinterService>(store)),
        store, clock);
    after.invoices = invoices;
    after.commits = commits;
    after.printers = [printers]() -> QCoro::Task<Json> { co_return printers; };
    SaleRecoveryAfterSale road{std::make_shared<PaidSaleFinisher>(after), after.owed};
    return await(recoverSaleCommits(store, commits, completion, road));
}

} // namespace

TEST(SaleCheckoutTenderLines, TheEntryBecomesOneLinePerSelectedMethod) {
    const auto methods = PosPaymentMethod::systemFallback();
    TenderEntry cashAlone = entryOf({"cash"});
    auto lines = SaleCheckout::tenderLines(methods, cashAlone, 12'500, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].amount, 12'500);
    EXPECT_EQ(lines[0].cashReceived, 12'500) << "an empty cash field takes the total";
    EXPECT_EQ(lines[0].label, "Cash");

    cashAlone.cashReceivedText = "20.000";
    cashAlone.amountTexts["cash"] = "1.000"; // not read while cash is alone
    const PaymentCapture capture =
        PaymentStateMachine::multiple(SaleCheckout::tenderLines(methods, cashAlone, 12'500, true), 12'500);
    EXPECT_EQ(capture.payments[0].cashReceivedFils, 20'000);
    EXPECT_EQ(capture.changeTotal, 7'500);
    EXPECT_EQ(capture.payments[0].label, "نقدي") << "the table's name of cash";

    TenderEntry split = entryOf({"knet", "cash"}, {{"cash", "5.000"}, {"knet", "7.500"}});
    split.cashReceivedText = "50.000"; // a split never gives change
    split.last4Text = "1234";
    lines = SaleCheckout::tenderLines(methods, split, 12'500, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].method, "knet");
    EXPECT_EQ(lines[0].amount, 7'500);
    EXPECT_EQ(lines[0].last4, "1234");
    EXPECT_EQ(lines[1].cashReceived, 5'000);
    EXPECT_FALSE(lines[1].last4);

    const TenderEntry unparsable = entryOf({"cash", "knet"}, {{"cash", "abc"}, {"knet", "12.500"}});
    EXPECT_EQ(SaleCheckout::tenderLines(methods, unparsable, 12'500, false)[0].amount, 0);
}

TEST(SaleCheckoutTenderLines, ListedMethodsFallBackToTheBuiltInThree) {
    EXPECT_EQ(SaleCheckout::listedMethods(std::nullopt).size(), 3u);
    PosBootstrap inactive;
    inactive.paymentMethods = Json::parse(R"([{"code":"cash","is_active":false},{"code":""}])");
    const auto fallback = SaleCheckout::listedMethods(inactive);
    ASSERT_EQ(fallback.size(), 3u);
    EXPECT_EQ(fallback[1].nameEn, "KNET");
    PosBootstrap cards;
    cards.paymentMethods =
        Json::parse(R"([{"code":"knet"},{"code":"card","is_active":false},{"code":"card"}])");
    const auto listed = SaleCheckout::listedMethods(cards);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].code, "knet");
}

TEST_F(SaleCheckoutTest, ACashSaleIsSavedAndTheCartClearedAndAcknowledged) {
    ringUp();
    const QString session = *cart->state().sessionId;
    restaurant->updateTableNumber("4");
    TenderEntry entry = entryOf({"cash"});
    entry.cashReceivedText = "20.000";

    const SaleCheckoutResult result = submit(entry);

    ASSERT_EQ(result.kind, Kind::saved) << result.message.toStdString();
    EXPECT_EQ(result.message, "Invoice saved successfully");
    EXPECT_FALSE(result.followUp);
    ASSERT_TRUE(result.invoice);
    EXPECT_EQ(result.invoice->totalFils, 12'500);
    EXPECT_EQ(result.invoice->changeDueFils, 7'500);
    EXPECT_EQ(result.invoice->shiftId, "77");
    EXPECT_EQ(result.invoice->registerName, "Front");
    EXPECT_EQ(result.invoice->storeName, "Main branch");
    EXPECT_EQ(result.invoice->tableNumber, "4");
    EXPECT_TRUE(cart->state().items.empty());
    EXPECT_TRUE(restaurant->state().tableNumber.isEmpty());
    const auto commit = await(memory->get("sale_commits", session));
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->value("status", std::string()), "acknowledged");
    EXPECT_EQ(all("print_jobs").size(), 1u) << "the receipt is queued";
    EXPECT_TRUE(bridge.requests.empty()) << "cash charges no terminal";
    EXPECT_TRUE(all("terminal_charges").empty());
    EXPECT_FALSE(checkout->submitting());
}

// Whatever stops the sale before the submission starts changes nothing but the dialog's text.
TEST_F(SaleCheckoutTest, EntryAndContextRefusalsTouchNothing) {
    ringUp();
    const struct {
        std::function<void(SaleCheckoutTest&)> arrange;
        TenderEntry entry;
        const char* language;
        Kind kind;
        const char* message;
    } cases[] = {
        {[](SaleCheckoutTest& t) { t.context.reset(); }, entryOf({"cash"}), "en", Kind::skipped, ""},
        {[](SaleCheckoutTest& t) { t.context->store = Json::object(); }, entryOf({"cash"}), "en",
         Kind::refused, "No valid store context for this device."},
        {[](SaleCheckoutTest& t) { t.employee.reset(); }, entryOf({"cash"}), "ar", Kind::refused,
         "يجب اختيار الموظف قبل إتمام الدفع"},
        {[](SaleCheckoutTest& t) { t.shift = ShiftState{}; }, entryOf({"knet"}), "en", Kind::refused,
         "Open a shift before selling"},
        {[](SaleCheckoutTest&) {}, entryOf({"cash", "knet"}, {{"cash", "5.000"}, {"knet", "5.000"}}), "en",
         Kind::refused, "Payment method amounts must equal the invoice total."},
        {[](SaleCheckoutTest&) {},
         [] {
             TenderEntry e = entryOf({"knet"});
             e.last4Text = "12";
             return e;
         }(),
         "en", Kind::refused, "Last 4 digits must be exactly 4 digits, or leave it blank."},
        {[](SaleCheckoutTest&) {},
         [] {
             TenderEntry e = entryOf({"cash"});
             e.cashReceivedText = "10.000";
             return e;
         }(),
         "en", Kind::refused, "Cash received is less than the required amount"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        context = PosBootstrap::fromJson(registerContext());
        employee = Employee{};
        employee->id = "5";
        employee->name = "Sara";
        shift.shiftId = "77";
        c.arrange(*this);
        const SaleCheckoutResult result = submit(c.entry, c.language);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
        EXPECT_EQ(cart->state().items.size(), 2u);
        EXPECT_TRUE(bridge.requests.empty());
        EXPECT_TRUE(all("sale_commits").empty());
        EXPECT_TRUE(all("terminal_charges").empty());
    }
}

TEST_F(SaleCheckoutTest, ASplitChargesOnlyTheLinkedLineAndKeepsTheTerminalsAnswer) {
    ringUp();
    const QString session = *cart->state().sessionId;
    TenderEntry entry = entryOf({"cash", "knet"}, {{"cash", "5.000"}, {"knet", "7.500"}});
    entry.noteText = "table 4";

    const SaleCheckoutResult result = submit(entry);

    ASSERT_EQ(result.kind, Kind::saved) << result.message.toStdString();
    ASSERT_EQ(bridge.charged, std::vector<std::int64_t>{7'500});
    EXPECT_EQ(keyOf(bridge.requests.back()), session + ":knet:7500:2");
    EXPECT_EQ(result.invoice->paymentMethod, "mixed");
    const PosPayment& knet = result.invoice->payments[1];
    EXPECT_EQ(knet.terminalTransactionId, "tx-1");
    EXPECT_EQ(knet.terminalStatus, "approved");
    EXPECT_EQ(knet.manualPaymentLast4, "4242") << "the terminal's digits";
    EXPECT_EQ(knet.manualPaymentNote, "table 4");
    EXPECT_EQ(result.invoice->manualPaymentLast4, "4242");
    EXPECT_FALSE(result.invoice->payments[0].terminalStatus);
    const auto recorded = recordedCharges(session);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].status, TerminalCharge::Status::approved);
    EXPECT_EQ(recorded[0].transactionId, "tx-1");
}

// A terminal takes KNET and card only: a store's own method is never charged on one, whatever its
// record in the register context holds, and a device set up to serve it (or stored by an older
// version with it) keeps KNET and card alone.
TEST_F(SaleCheckoutTest, AStoresOwnMethodIsNeverChargedOnATerminal) {
    Json json = registerContext();
    json["payment_methods"].push_back(
        Json::parse(R"({"code":"bank_card","name_ar":"بطاقة البنك","name_en":"Bank card","kind":"card"})"));
    json["payment_methods"].push_back(
        Json::parse(R"({"code":"Apple Pay","name_ar":"آبل باي","name_en":"Apple Pay","kind":"card"})"));
    context = PosBootstrap::fromJson(json);
    PaymentDeviceService::DeviceSetup setup;
    setup.name = "Counter terminal";
    setup.host = "127.0.0.1";
    setup.port = bridge.port();
    setup.paymentMethods = {"knet", "card", "bank_card", "apple_pay"};
    EXPECT_EQ(await(devices->save(setup)).paymentMethods, (QSet<QString>{"knet", "card"}));
    Json older = Json::parse(R"({"id": "older", "name": "Older terminal", "host": "127.0.0.1",
        "scheme": "http", "base_path": "/v1", "payment_methods": ["bank_card", "apple_pay"]})");
    older["port"] = bridge.port();
    await(store->put(PosPaymentDevice::collection, "older", older));

    ringUp();
    const QString session = *cart->state().sessionId;
    const SaleCheckoutResult result =
        submit(entryOf({"bank_card", "Apple Pay"}, {{"bank_card", "10.000"}, {"Apple Pay", "2.500"}}));

    ASSERT_EQ(result.kind, Kind::saved) << result.message.toStdString();
    EXPECT_TRUE(bridge.requests.empty()) << "nothing goes to a terminal";
    ASSERT_EQ(result.invoice->payments.size(), 2u);
    EXPECT_EQ(result.invoice->payments[0].method, "bank_card");
    EXPECT_EQ(result.invoice->payments[1].method, "apple_pay");
    for (const PosPayment& line : result.invoice->payments) {
        EXPECT_FALSE(line.terminalStatus) << line.method.toStdString();
        EXPECT_FALSE(line.terminalTransactionId) << line.method.toStdString();
    }
    EXPECT_TRUE(recordedCharges(session).empty());
}

// Visa and Mastercard are both "card": two equal lines are two cards, and each is charged.
TEST_F(SaleCheckoutTest, TwoEqualCardLinesAreChargedTwice) {
    ringUp();
    const SaleCheckoutResult result =
        submit(entryOf({"visa", "mastercard"}, {{"visa", "6.250"}, {"mastercard", "6.250"}}));

    ASSERT_EQ(result.kind, Kind::saved) << result.message.toStdString();
    EXPECT_EQ(bridge.charged, (std::vector<std::int64_t>{6'250, 6'250}));
    ASSERT_EQ(bridge.requests.size(), 2u);
    EXPECT_NE(keyOf(bridge.requests[0]), keyOf(bridge.requests[1]));
    ASSERT_EQ(result.invoice->payments.size(), 2u);
    EXPECT_EQ(result.invoice->payments[0].terminalTransactionId, "tx-1");
    EXPECT_EQ(result.invoice->payments[1].terminalTransactionId, "tx-2");
}

// A decline took nothing: the next confirmation is a new charge. An uncertain answer may have
// taken the money: the next confirmation asks again with the same key and gets that answer.
TEST_F(SaleCheckoutTest, OnlyAnUncertainChargeKeepsItsKey) {
    const struct {
        FakePaymentBridge::Reply first;
        const char* message;
        bool sameKey;
        std::vector<std::int64_t> charged;
    } cases[] = {
        {{200, R"({"status":"declined","message":"Insufficient funds"})", 0, false, false},
         "Payment device: Insufficient funds",
         false,
         {12'500}},
        {{200, R"({"status":"cancelled"})", 0, false, false}, "Payment device: ", false, {12'500}},
        {{200, {}, 0, true, true},
         "The terminal result is uncertain. Check the payment device before retrying.",
         true,
         {12'500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        bridge.requests.clear();
        bridge.charged.clear();
        ringUp();
        const QString session = *cart->state().sessionId;
        bridge.chargeScript = {c.first};

        const SaleCheckoutResult failed = submit(entryOf({"knet"}));
        EXPECT_EQ(failed.kind, Kind::failed);
        EXPECT_TRUE(failed.message.startsWith(QString::fromUtf8(c.message))) << failed.message.toStdString();
        EXPECT_EQ(cart->state().items.size(), 2u) << "the cart is untouched";
        const SaleCheckoutResult again = submit(entryOf({"knet"}));

        ASSERT_EQ(again.kind, Kind::saved) << again.message.toStdString();
        ASSERT_EQ(bridge.requests.size(), 2u);
        EXPECT_EQ(keyOf(bridge.requests[0]), session + ":knet:12500:1");
        EXPECT_EQ(keyOf(bridge.requests[1]) == keyOf(bridge.requests[0]), c.sameKey)
            << keyOf(bridge.requests[1]).toStdString();
        EXPECT_EQ(bridge.charged, c.charged) << "each card is charged exactly once";
    }
}

// A payment device's failure reads in the sale's language, the device's own words kept as they are:
// an Arabic sale shows them alone, an English one after the device's name.
TEST_F(SaleCheckoutTest, ADeviceFailureReadsInTheSalesLanguage) {
    const FakePaymentBridge::Reply ownWords{200, R"({"status":"declined","message":"Insufficient funds"})", 0,
                                            false, false};
    const FakePaymentBridge::Reply noWords{200, R"({"status":"declined"})", 0, false, false};
    // A status the checkout cannot read: the card may have been charged, and asking again under the
    // same key gets the same answer.
    const FakePaymentBridge::Reply unreadable{200, R"({"status":"pending"})", 0, false, false};
    const struct {
        FakePaymentBridge::Reply reply;
        const char* language;
        const char* message;
    } cases[] = {
        {ownWords, "en", "Payment device: Insufficient funds"},
        {ownWords, "ar", "Insufficient funds"},
        {noWords, "en", "Payment device: The payment device declined the transaction"},
        {noWords, "ar", "رفض جهاز الدفع العملية"},
        {unreadable, "en", "The terminal result is uncertain. Check the payment device before retrying."},
        {unreadable, "ar", "تعذر تأكيد نتيجة جهاز الدفع. تحقق من الجهاز قبل إعادة المحاولة."},
    };
    ringUp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        bridge.chargeScript = {c.reply};
        const SaleCheckoutResult failed = submit(entryOf({"knet"}), c.language);
        EXPECT_EQ(failed.kind, Kind::failed);
        EXPECT_EQ(failed.message, QString::fromUtf8(c.message));
    }
}

// A terminal whose bridge refuses the connection has not seen the charge: the checkout says it
// could not be reached (not that the result is uncertain), and the next confirmation charges
// at once under a fresh key.
TEST_F(SaleCheckoutTest, AnUnreachableTerminalChargedNothingAndTheRetryIsANewCharge) {
    ringUp();
    const QString session = *cart->state().sessionId;
    const quint16 port = bridge.port();
    bridge.close(); // the bridge is off: every connection is refused

    const SaleCheckoutResult refused = submit(entryOf({"knet"}));
    EXPECT_EQ(refused.kind, Kind::failed);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("The payment device could not be reached")))
        << refused.message.toStdString();
    EXPECT_FALSE(refused.message.contains(QStringLiteral("uncertain")));
    const SaleCheckoutResult arabic = submit(entryOf({"knet"}), "ar");
    EXPECT_TRUE(arabic.message.startsWith(QStringLiteral("تعذر الوصول إلى جهاز الدفع")))
        << arabic.message.toStdString();
    std::vector<TerminalCharge> recorded = recordedCharges(session);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].status, TerminalCharge::Status::refused) << "nothing can have been charged";

    ASSERT_TRUE(bridge.listen(QHostAddress::LocalHost, port)); // back on
    const SaleCheckoutResult paid = submit(entryOf({"knet"}));
    ASSERT_EQ(paid.kind, Kind::saved) << paid.message.toStdString();
    ASSERT_EQ(bridge.requests.size(), 1u);
    EXPECT_NE(keyOf(bridge.requests[0]), session + ":knet:12500:1") << "a fresh key";
    EXPECT_EQ(bridge.charged, std::vector<std::int64_t>{12'500});
}

// A card approved for this cart that another payment would leave out: the cashier reads why, in
// the dialog's language, with the method as the screen names it.
TEST_F(SaleCheckoutTest, ACardTakenForThisCartBlocksAnotherPaymentAndSaysSoInBothLanguages) {
    ringUp();
    failing->failFromWrite(3); // the card is approved, then the commit cannot write
    ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::failed);
    failing->heal();

    const SaleCheckoutResult english = submit(entryOf({"cash"}));
    EXPECT_EQ(english.kind, Kind::failed);
    EXPECT_TRUE(english.message.startsWith(QStringLiteral(
        "The payment terminal approved amounts for this cart that the current payment does not use: "
        "KNET 12.500 KWD (tx-1).")))
        << english.message.toStdString();
    EXPECT_FALSE(english.message.contains(QStringLiteral("local saving")));
    EXPECT_FALSE(english.message.contains(QStringLiteral("knet")));

    const SaleCheckoutResult arabic = submit(entryOf({"cash"}), "ar");
    EXPECT_TRUE(arabic.message.startsWith(
        QStringLiteral("وافق جهاز الدفع على مبالغ لهذه السلة لا تطابق طرق الدفع الحالية: كي نت 12.500")))
        << arabic.message.toStdString();
    EXPECT_FALSE(arabic.message.contains(QStringLiteral("تعذر إكمال الحفظ المحلي")));
    EXPECT_EQ(bridge.charged, std::vector<std::int64_t>{12'500}) << "charged once";
}

// A sale on the retail screen is a counter sale, not a table order: its invoice (what the receipt
// prints and the back-office gets) says "takeaway". The restaurant screen's sale keeps its own type.
TEST_F(SaleCheckoutTest, ARetailSaleIsACounterSale) {
    ringUp();
    ASSERT_EQ(restaurant->state().serviceType, ServiceType::dineIn) << "the shared default";
    const SaleCheckoutResult retail = submit(entryOf({"cash"}));
    ASSERT_EQ(retail.kind, Kind::saved) << retail.message.toStdString();
    EXPECT_EQ(retail.invoice->serviceType, "takeaway");
    const std::vector<Json> queued = all("sync_queue");
    ASSERT_FALSE(queued.empty());
    EXPECT_NE(queued.back().dump().find(R"("service_type":"takeaway")"), std::string::npos)
        << queued.back().dump();

    Json restaurantRegister = registerContext();
    restaurantRegister["pos_mode"] = "restaurant_cafe";
    context = PosBootstrap::fromJson(restaurantRegister);
    ringUp();
    restaurant->selectServiceType(ServiceType::delivery);
    const SaleCheckoutResult delivered = submit(entryOf({"cash"}));
    ASSERT_EQ(delivered.kind, Kind::saved) << delivered.message.toStdString();
    EXPECT_EQ(delivered.invoice->serviceType, "delivery");
}

// Nothing is charged for a sale the commit would refuse; the refusal reads in the sale's language
// and says what it is, without calling itself a saving failure.
TEST_F(SaleCheckoutTest, TheCommitsChecksRunBeforeTheFirstCharge) {
    const struct {
        std::function<void(SaleCheckoutTest&)> arrange;
        const char* message;
    } cases[] = {
        {[](SaleCheckoutTest& t) {
             t.context->offlineSettings.requireShift = false;
             t.shift = ShiftState{};
         },
         "The device, register, shift or employee details are incomplete. "
         "Set up the POS again."},
        {[](SaleCheckoutTest& t) { t.context->device.id.clear(); },
         "The device, register, shift or employee details are incomplete. "
         "Set up the POS again."},
        {[](SaleCheckoutTest& t) { t.context->posRegister.id.clear(); },
         "The device, register, shift or employee details are incomplete. "
         "Set up the POS again."},
        {[](SaleCheckoutTest& t) {
             await(t.store->put("local_stock_balances", "101", Json{{"stock_key", "101"}, {"quantity", 1}}));
         },
         "Available stock is insufficient to complete the invoice."},
        {[](SaleCheckoutTest& t) { await(t.store->put("bootstrap", "active", Json::object())); },
         "Synchronise this POS device once to confirm its queue number slot before selling offline."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        await(cart->clear());
        ringUp();
        context = PosBootstrap::fromJson(registerContext());
        shift.shiftId = "77";
        await(store->put("bootstrap", "active", registerContext()));
        await(store->remove("local_stock_balances", "101"));
        c.arrange(*this);
        const SaleCheckoutResult result = submit(entryOf({"knet"}));
        EXPECT_EQ(result.kind, Kind::failed);
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
        EXPECT_TRUE(bridge.requests.empty());
        EXPECT_TRUE(all("terminal_charges").empty());
        EXPECT_TRUE(all("sale_commits").empty());
    }
}

// A store that cannot write is a saving failure, and says so in the sale's language.
TEST_F(SaleCheckoutTest, OnlyAFailedWriteIsCalledASavingFailure) {
    ringUp();
    failing->failFromWrite(1);
    const SaleCheckoutResult english = submit(entryOf({"cash"}));
    EXPECT_EQ(english.kind, Kind::failed);
    EXPECT_TRUE(english.message.startsWith(QStringLiteral("Unable to complete local saving: ")))
        << english.message.toStdString();
    const SaleCheckoutResult arabic = submit(entryOf({"cash"}), "ar");
    EXPECT_TRUE(arabic.message.startsWith(QStringLiteral("تعذر إكمال الحفظ المحلي: ")))
        << arabic.message.toStdString();
    failing->heal();
}

// The commit fails after the terminal approved: the cashier is told what was charged, and the
// next confirmation saves the sale with that charge instead of charging again.
TEST_F(SaleCheckoutTest, AnApprovedChargeOutlivesAFailedCommit) {
    ringUp();
    const QString session = *cart->state().sessionId;
    TenderEntry entry = entryOf({"cash", "knet"}, {{"cash", "5.000"}, {"knet", "7.500"}});
    failing->delay = 0ms;
    // The pending record, the approved record, then the commit's first write fails.
    failing->failFromWrite(3);

    const SaleCheckoutResult failed = submit(entry);

    ASSERT_EQ(failed.kind, Kind::failed);
    EXPECT_TRUE(failed.message.contains(
        "The payment terminal approved these charges for this cart: KNET 7.500 KWD (tx-1)"))
        << failed.message.toStdString();
    ASSERT_EQ(failed.approvedCharges.size(), 1u);
    EXPECT_EQ(failed.approvedCharges[0].amountFils, 7'500);
    EXPECT_EQ(cart->state().items.size(), 2u);
    failing->heal();

    const SaleCheckoutResult saved = submit(entry);
    ASSERT_EQ(saved.kind, Kind::saved) << saved.message.toStdString();
    EXPECT_EQ(bridge.charged, std::vector<std::int64_t>{7'500});
    EXPECT_EQ(bridge.requests.size(), 1u) << "the recorded approval is used, the terminal is not asked again";
    EXPECT_EQ(saved.invoice->payments[1].terminalTransactionId, "tx-1");

    // A different split after an approval would leave that charge out of the sale.
    ringUp();
    failing->failFromWrite(3);
    ASSERT_EQ(submit(entryOf({"knet"})).kind, Kind::failed);
    failing->heal();
    const SaleCheckoutResult changed =
        submit(entryOf({"cash", "knet"}, {{"cash", "2.500"}, {"knet", "10.000"}}));
    EXPECT_EQ(changed.kind, Kind::failed);
    EXPECT_TRUE(changed.message.contains("KNET 12.500 KWD (tx-2)")) << changed.message.toStdString();
    const SaleCheckoutResult cash = submit(entryOf({"cash"}));
    EXPECT_EQ(cash.kind, Kind::failed) << "cash after a card was taken would be paid twice";
    EXPECT_EQ(bridge.charged, (std::vector<std::int64_t>{7'500, 12'500}));
}

TEST_F(SaleCheckoutTest, ASecondConfirmationDuringARunDoesNothing) {
    ringUp();
    bridge.chargeScript = {{200, FakePaymentBridge::approvedBody("tx-slow"), 300}};
    auto first = checkout->submit(entryOf({"knet"}), "en");
    ASSERT_TRUE(waitUntil([&] { return !bridge.requests.empty(); }));
    EXPECT_TRUE(checkout->submitting());
    EXPECT_EQ(submit(entryOf({"knet"})).kind, Kind::skipped);
    const SaleCheckoutResult result = await(std::move(first));
    EXPECT_EQ(result.kind, Kind::saved) << result.message.toStdString();
    EXPECT_EQ(bridge.charged.size(), 1u);
}

// The receipt and its conflict record cannot be written at the pay key: the sale is saved with a
// follow-up, the paid cart cleared and its commit acknowledged all the same (paying it again would
// take the money twice), and the step stays owed: the next start queues the receipt and tells it.
TEST_F(SaleCheckoutTest, APaidCartIsClearedWhenItsPaperCannotBeWritten) {
    ringUp();
    const QString session = *cart->state().sessionId;
    failing->beforeCall = [](const tpos::testing::StoreCall& call) {
        if (call.kind == tpos::testing::StoreCall::Kind::put &&
            (call.collection == QLatin1String("print_jobs") || call.collection == QLatin1String("conflicts")))
            throw std::runtime_error("disk full");
    };
    TenderEntry entry = entryOf({"cash"});
    entry.cashReceivedText = "20.000";
    const SaleCheckoutResult result = submit(entry);
    failing->heal();
    ASSERT_EQ(result.kind, Kind::saved) << result.message.toStdString();
    EXPECT_TRUE(result.followUp);
    EXPECT_EQ(result.issues, QStringList{"print_job_enqueue_failed"});
    EXPECT_TRUE(cart->state().items.empty()) << "the paid cart is left to be paid again";
    EXPECT_FALSE(await(memory->get("carts", "active")));
    const auto commit = await(memory->get("sale_commits", session));
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->value("status", std::string()), "acknowledged");
    ASSERT_EQ(await(owed->owed()).size(), 1u) << "its paper stays owed";

    const SaleCommitRecoveryResult next = startAgain(memory, clock);
    EXPECT_EQ(next.receiptsQueued, 1);
    EXPECT_EQ(all("print_jobs").size(), 1u);
    EXPECT_EQ(await(owed->notices()).size(), 1u);
    EXPECT_TRUE(await(owed->owed()).empty());
}

// The pay key finishes a sale on the road start-up takes: its step is recorded as owed once the
// commit is complete, then its paper, the cleared cart, the acknowledged commit and the settled
// step. So a stop at any write of the checkout leaves the next start exactly what to do: the sale
// once, its receipt once, the cart cleared, and a notice only for a sale the pay key did not finish.
TEST(SaleCheckoutRoad, AStopAtAnyWriteOfThePayKeyIsFinishedOnceAtTheNextStart) {
    TenderEntry entry = entryOf({"cash"});
    entry.cashReceivedText = "20.000";
    int writes = 0;
    {
        FreshTill till;
        till.ringUp();
        const QString session = *till.cart->state().sessionId;
        till.failing->journal.clear();
        till.failing->failFromWrite(0);
        const SaleCheckoutResult result = till.submit(entry);
        ASSERT_EQ(result.kind, Kind::saved);
        writes = till.failing->writesSinceArmed();
        const QStringList& journal = till.failing->journal;
        const auto at = [&](const QString& write) { return journal.lastIndexOf(write); };
        const QString commit = "put sale_commits/" + session;
        const qsizetype owedAt = journal.indexOf("put sale_post_sale_owed/inv-1");
        ASSERT_GE(owedAt, 0) << journal.join('\n').toStdString();
        EXPECT_LT(journal.indexOf("put sale_commits_open/" + session), owedAt) << "the commit comes first";
        EXPECT_LT(owedAt, at("put print_jobs/receipt:inv-1:unassigned")) << "owed before its paper";
        EXPECT_LT(at("put print_jobs/receipt:inv-1:unassigned"), at("remove carts/active"));
        EXPECT_LT(at("remove carts/active"), at(commit)) << "the cart goes before the acknowledgement";
        EXPECT_LT(at(commit), at("remove sale_post_sale_owed/inv-1")) << "settled last";
    }
    ASSERT_GT(writes, 8);

    for (int stopAt = 1; stopAt <= writes; ++stopAt) {
        SCOPED_TRACE("stopped at write " + std::to_string(stopAt));
        FreshTill till;
        till.ringUp();
        const QString session = *till.cart->state().sessionId;
        till.failing->failFromWrite(stopAt);
        const Kind told = till.submit(entry).kind;
        ASSERT_TRUE(waitUntil([&] { return till.failing->writesInFlight() == 0; }));
        // Saved once the commit is complete (the stop ends the process before anyone reads it).
        const bool complete = till.failing->journal.contains("remove sale_commits_open/" + session);
        EXPECT_EQ(told, complete ? Kind::saved : Kind::failed);

        // The next start sees what the store kept.
        startAgain(till.memory, till.clock);
        const bool paid = await(till.memory->get("sale_commits", session)).has_value();
        if (!paid) {
            EXPECT_TRUE(till.all("invoices").empty()) << "stopped before the sale was committed";
            EXPECT_TRUE(await(till.memory->get("carts", "active"))) << "the unpaid cart stays";
            continue;
        }
        EXPECT_EQ(till.all("invoices").size(), 1u);
        EXPECT_EQ(till.all("print_jobs").size(), 1u) << "its receipt, once";
        EXPECT_FALSE(await(till.memory->get("carts", "active"))) << "the paid cart is cleared";
        EXPECT_EQ(await(till.memory->get("sale_commits", session))->value("status", std::string()),
                  "acknowledged");
        OwedSaleSteps steps(till.memory, till.clock);
        EXPECT_TRUE(await(steps.owed()).empty());
        EXPECT_EQ(await(steps.notices()).size(), 1u) << "the sale the stop cut short is told, once";

        // A second start finds nothing to do.
        EXPECT_EQ(startAgain(till.memory, till.clock), SaleCommitRecoveryResult{});
        EXPECT_EQ(till.all("print_jobs").size(), 1u);
    }
}

// A start cannot finish a paid cart's commit (a full disk for a moment), so the step after it stays
// owed; the cashier pays the restored cart, and the checkout finishes the sale on the same step,
// which settles it. The next start runs nothing of it again: no second receipt (also once the
// printed job is gone after its retention), no notice of a sale finished at start-up.
TEST_F(SaleCheckoutTest, AStepOwedByAStartIsSettledByThePayKeyThatFinishesTheSale) {
    for (const bool jobRemovedAfterRetention : {false, true}) {
        SCOPED_TRACE(jobRemovedAfterRetention ? "printed job removed after its retention"
                                              : "printed job kept");
        ringUp();
        const QString session = *cart->state().sessionId;
        TenderEntry entry = entryOf({"cash"});
        entry.cashReceivedText = "20.000";
        failing->failPutsTo(QStringLiteral("invoices"));
        ASSERT_EQ(submit(entry).kind, Kind::failed) << "the commit is prepared, not finished";
        startAgain(store, clock); // still a full disk: the commit stays unfinished, its step owed
        failing->heal();
        ASSERT_EQ(await(owed->owed()).size(), 1u);
        ASSERT_TRUE(await(memory->get("carts", "active"))) << "the cart of the unfinished sale stays";

        const SaleCheckoutResult paid = submit(entry);
        ASSERT_EQ(paid.kind, Kind::saved) << paid.message.toStdString();
        EXPECT_FALSE(paid.followUp);
        EXPECT_TRUE(await(owed->owed()).empty()) << "the pay key settled the step it ran";
        const QString job = "receipt:" + paid.invoice->localOfflineUuid + ":unassigned";
        Json printed = *await(memory->get("print_jobs", job));
        printed["status"] = "completed";
        await(memory->put("print_jobs", job, printed));
        if (jobRemovedAfterRetention) await(memory->remove("print_jobs", job));
        const std::size_t jobs = all("print_jobs").size();

        EXPECT_EQ(startAgain(memory, clock), SaleCommitRecoveryResult{});
        EXPECT_EQ(all("print_jobs").size(), jobs) << "a receipt queued again for a sale the pay key printed";
        EXPECT_TRUE(await(owed->notices()).empty()) << "a notice of a sale finished at start-up";
        EXPECT_EQ(await(memory->get("sale_commits", session))->value("status", std::string()),
                  "acknowledged");
    }
}

// One write of the step after the commit fails at the pay key (a full disk for a moment): the owed
// record, the cleared cart, the acknowledgement or the settlement. The sale is saved and its receipt
// queued, so the cashier is told it is saved, never that saving failed: with the cart gone from the
// screen and the receipt printing, "not saved" sends the cashier to ring the order up a second time.
// The paid cart never stays to be paid again, and the next start finishes what is left, queueing
// nothing twice.
TEST(SaleCheckoutRoad, AFailedWriteAfterTheCommitStillSaysTheSaleIsSaved) {
    using Call = tpos::testing::StoreCall;
    const struct {
        const char* why;
        std::function<bool(const Call&)> fails;
    } cases[] = {
        {"the owed record",
         [](const Call& call) { return call.is(Call::Kind::put, OwedSaleSteps::collection); }},
        {"the cleared cart",
         [](const Call& call) { return call.is(Call::Kind::remove, QStringLiteral("carts")); }},
        {"the acknowledgement",
         [](const Call& call) {
             return call.is(Call::Kind::put, SaleCommitRepository::collection) && call.record &&
                    call.record->value("status", std::string()) == "acknowledged";
         }},
        {"the settlement",
         [](const Call& call) { return call.is(Call::Kind::remove, OwedSaleSteps::collection); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FreshTill till;
        till.ringUp();
        const std::shared_ptr<const bool> failed = till.failing->failOnce(c.fails);
        TenderEntry entry = entryOf({"cash"});
        entry.cashReceivedText = "20.000";
        const SaleCheckoutResult result = till.submit(entry);
        till.failing->heal();
        ASSERT_TRUE(*failed);
        EXPECT_EQ(result.kind, Kind::saved) << result.message.toStdString();
        ASSERT_TRUE(result.invoice);
        EXPECT_TRUE(till.cart->state().items.empty()) << "the paid order is still on the screen";
        EXPECT_EQ(till.all("print_jobs").size(), 1u) << "its receipt";

        startAgain(till.memory, till.clock);
        EXPECT_FALSE(await(till.memory->get("carts", "active"))) << "the paid cart is left to be paid again";
        EXPECT_EQ(till.all("invoices").size(), 1u);
        EXPECT_EQ(till.all("print_jobs").size(), 1u) << "its receipt, once";
        EXPECT_TRUE(await(OwedSaleSteps(till.memory, till.clock).owed()).empty());
    }
}

// The receipt of an order for the kitchen cannot be written at the pay key (a full disk for a
// moment), so neither it nor the kitchen ticket is queued; the step stays owed, its cart cleared.
// The next start queues what is owed: the kitchen gets the order, and the receipt, unless the
// cashier printed the invoice by hand meanwhile ("Print last invoice", the invoice list) and the
// customer has it: then no second receipt comes out by itself.
TEST(SaleCheckoutRoad, ThePaperLeftOwedAtThePayKeyIsQueuedAtTheNextStartOnce) {
    const Json printers = Json::array(
        {printfx::printer("front", "Front", Json{{"usage", "customer"}, {"print_kitchen_ticket", true}}),
         printfx::printer("kitchen", "Kitchen", Json{{"usage", "kitchen"}})});
    for (const bool printedByHand : {false, true}) {
        SCOPED_TRACE(printedByHand ? "printed by hand meanwhile" : "nothing printed meanwhile");
        FreshTill till;
        till.context->printers = printers;
        till.ringUp();
        till.failing->failPutsTo(QStringLiteral("print_jobs"));
        TenderEntry entry = entryOf({"cash"});
        entry.cashReceivedText = "20.000";
        const SaleCheckoutResult result = till.submit(entry);
        till.failing->heal();
        ASSERT_EQ(result.kind, Kind::saved) << result.message.toStdString();
        EXPECT_TRUE(result.followUp);
        ASSERT_TRUE(till.all("print_jobs").empty());
        ASSERT_EQ(await(till.owed->owed()).size(), 1u);
        if (printedByHand) {
            auto printing = std::make_shared<tpos::testing::QueueOnlyPrinterService>(till.store);
            LocalPrintJob byHand = await(printing->enqueueReprint(
                printers, PrintableInvoice(result.invoice->toJson(), result.invoice->displayOrderNumber())));
            byHand.status = LocalPrintJobStatus::completed; // the customer has it
            byHand.completedAt = tpos::testing::kNow;
            await(PrintJobStore(till.store, till.clock).put(byHand));
        }

        startAgain(till.memory, till.clock, printers);
        QStringList jobs;
        for (const Json& job : till.all("print_jobs"))
            jobs << QString::fromStdString(job.value("id", std::string())).section(QLatin1Char(':'), 0, 0);
        jobs.sort();
        EXPECT_EQ(jobs, (QStringList{"kitchen", printedByHand ? "reprint" : "receipt"}))
            << "the kitchen never gets the order, or a second receipt prints unasked";
    }
}

// The pay key queued the sale's paper, then the write that settles its step failed once (a full
// disk for a moment): the step stays owed, and the next start runs it on the printers as they are
// then. Where the paper went meanwhile does not matter: the sale's receipt and kitchen ticket are
// found on the printers they were queued for, and nothing new is queued for a printer that took
// their place. A receipt queued with no printer at all is still made again for a printer set up
// since: the one without a printer never prints.
TEST(SaleCheckoutRoad, AStepLeftOwedFindsItsPaperWhateverPrinterItWasQueuedFor) {
    const Json front =
        printfx::printer("front", "Front", Json{{"usage", "customer"}, {"print_kitchen_ticket", true}});
    const Json kitchen = printfx::printer("kitchen", "Kitchen", Json{{"usage", "kitchen"}});
    const Json newFront =
        printfx::printer("front-2", "New front", Json{{"usage", "customer"}}, "tcp://10.0.0.8:9100");
    const Json newKitchen =
        printfx::printer("kitchen-2", "New kitchen", Json{{"usage", "kitchen"}}, "tcp://10.0.0.9:9100");
    const struct {
        const char* why;
        Json atThePayKey;
        Json atTheStart;
        QStringList jobs;
    } cases[] = {
        {"both printers replaced",
         Json::array({front, kitchen}),
         Json::array({newFront, newKitchen}),
         {"kitchen:inv-1:initial:kitchen", "receipt:inv-1:front"}},
        {"another customer printer made the default",
         Json::array({front, kitchen}),
         Json::array(
             {printfx::printer("front", "Front", Json{{"usage", "customer"}, {"is_default_customer", false}}),
              kitchen,
              printfx::printer("counter", "Counter",
                               Json{{"usage", "customer"}, {"is_default_customer", true}})}),
         {"kitchen:inv-1:initial:kitchen", "receipt:inv-1:front"}},
        {"no printer at the pay key, one set up since",
         Json::array(),
         Json::array({newFront}),
         {"receipt:inv-1:front-2", "receipt:inv-1:unassigned"}},
    };
    using Call = tpos::testing::StoreCall;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FreshTill till;
        till.context->printers = c.atThePayKey;
        till.ringUp();
        const std::shared_ptr<const bool> failed = till.failing->failOnce(
            [](const Call& call) { return call.is(Call::Kind::remove, OwedSaleSteps::collection); });
        TenderEntry entry = entryOf({"cash"});
        entry.cashReceivedText = "20.000";
        ASSERT_EQ(till.submit(entry).kind, Kind::saved);
        till.failing->heal();
        ASSERT_TRUE(*failed);
        ASSERT_EQ(await(till.owed->owed()).size(), 1u) << "its step stays owed";

        startAgain(till.memory, till.clock, c.atTheStart);
        QStringList jobs;
        for (const Json& job : till.all("print_jobs"))
            jobs << QString::fromStdString(job.value("id", std::string()));
        jobs.sort();
        EXPECT_EQ(jobs, c.jobs)
            << "the sale's paper queued a second time for the printer that took its place";
        EXPECT_TRUE(await(till.owed->owed()).empty());
    }
}
