#include "shared/services/printing/printers/printer_service.h"

#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "features/invoices/models/pos_invoice.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/print_fixtures.h"

#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {

class PrintJobProducersTest : public ::testing::Test {
protected:
    // Reads and writes answer late, so that two producers started together both read before either
    // writes.
    std::shared_ptr<tpos::testing::FailingOfflineStore> store = slowStore();
    static std::shared_ptr<tpos::testing::FailingOfflineStore> slowStore() {
        auto slow = std::make_shared<tpos::testing::FailingOfflineStore>();
        slow->delay = 5ms;
        return slow;
    }
    // The print jobs written to the store.
    qsizetype jobWrites() const { return store->journal.filter(QStringLiteral("put print_jobs/")).size(); }
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(UtcTime::fromMillis(1'770'000'000'000));
    int nextId = 0;
    std::shared_ptr<PrinterService> service = std::make_shared<PrinterService>(
        store, [this] { return QStringLiteral("uuid-%1").arg(++nextId); }, clock);

    const Json front =
        printfx::printer("front", "Front", Json::parse(R"({"usage":"customer","copies":"3"})"));
    const Json grill =
        printfx::printer("grill", "Grill", Json::parse(R"({"category_ids":"7","font_scale":2})"));
    const Json bar = printfx::printer("bar", "Bar", Json::parse(R"({"category_ids":["7","9"]})"));
    const Json pass = printfx::printer("pass", "Pass", Json::parse(R"({"usage":"kitchen"})"));

    PrintableInvoice sale(const char* uuid = "inv-1") {
        return PrintableInvoice(printfx::invoice(uuid), QStringLiteral("1-00007"));
    }
    Json stored(const QString& id) { return await(store->inner().get("print_jobs", id)).value_or(Json()); }
    QStringList jobIds() {
        QStringList ids;
        for (const LocalPrintJob& job : await(service->jobs()))
            ids << job.id;
        ids.sort();
        return ids;
    }
    void storeReceiptSettings(const char* receiptJson) {
        Json store = Json::object();
        store["name"] = "Cafe";
        store["settings_json"] = Json::object();
        store["settings_json"]["receipt"] = Json::parse(receiptJson);
        printfx::storeContext(this->store->inner(), store);
    }
};

} // namespace

TEST_F(PrintJobProducersTest, AReceiptIsQueuedOnceWhateverBecameOfIt) {
    storeReceiptSettings(R"({"paper_size":"80mm","print_kitchen_ticket":false})");
    Json narrowFront = front;
    narrowFront["settings_json"]["paper_size"] = "58mm";
    const Json printers = Json::array({narrowFront});

    const LocalPrintJob first = await(service->enqueueReceipt(printers, sale()));
    EXPECT_EQ(first.id, QStringLiteral("receipt:inv-1:front"));
    EXPECT_EQ(first.type, QStringLiteral("receipt"));
    EXPECT_EQ(first.invoiceReference, QStringLiteral("inv-1"));
    EXPECT_EQ(first.printerId, QStringLiteral("front"));
    EXPECT_EQ(first.copyCount, 3) << "\"copies\" written as text by the printer";
    EXPECT_EQ(first.status, LocalPrintJobStatus::pending);
    EXPECT_EQ(first.createdAt, clock->now());
    EXPECT_EQ(first.payload["receipt"]["paper_size"], "80mm") << "the receipt map keeps the store's paper";
    EXPECT_EQ(first.payload["receipt_settings"]["paper_size"], "58mm")
        << "the printer's settings win in the job";
    EXPECT_EQ(first.payload["invoice"], printfx::invoice());
    EXPECT_EQ(first.payload["printer"]["id"], "front");
    EXPECT_EQ(stored(first.id), first.toJson());

    Json printed = stored(first.id);
    printed["status"] = "completed";
    await(store->inner().put("print_jobs", first.id, printed));
    clock->advanceSeconds(60);
    const LocalPrintJob again = await(service->enqueueReceipt(printers, sale()));
    EXPECT_EQ(again.status, LocalPrintJobStatus::completed) << "the stored job comes back unchanged";
    EXPECT_EQ(again.createdAt, first.createdAt);
    EXPECT_EQ(jobWrites(), 1) << "the second request wrote nothing";
}

TEST_F(PrintJobProducersTest, TwoProducersAtOnceStoreOneJobEach) {
    const Json printers = Json::array({front, pass});
    const auto both = [&]() -> QCoro::Task<> {
        auto a = service->enqueueReceipt(printers, sale());
        auto b = service->enqueueReceipt(printers, sale());
        const LocalPrintJob first = co_await a;
        const LocalPrintJob second = co_await b;
        EXPECT_EQ(first, second);
    };
    await(both());
    EXPECT_EQ(jobIds(), (QStringList{"kitchen:inv-1:initial:pass", "receipt:inv-1:front"}));
    EXPECT_EQ(jobWrites(), 2) << "the second producer found each job stored and wrote nothing";
}

TEST_F(PrintJobProducersTest, WithoutAPrinterTheReceiptWaitsUnassigned) {
    const LocalPrintJob unassigned = await(service->enqueueReceipt(Json::array(), sale()));
    EXPECT_EQ(unassigned.id, QStringLiteral("receipt:inv-1:unassigned"));
    EXPECT_FALSE(unassigned.printerId.has_value());
    EXPECT_TRUE(unassigned.payload["printer"].is_null());
    EXPECT_EQ(unassigned.copyCount, 1);

    const LocalPrintJob assigned = await(service->enqueueReceipt(Json::array({front}), sale()));
    EXPECT_EQ(assigned.id, QStringLiteral("receipt:inv-1:front"))
        << "a printer set up later gets its own job";
}

TEST_F(PrintJobProducersTest, KitchenLinesGoToThePrintersOfTheirCategory) {
    Json record = printfx::invoice();
    record["items"] =
        Json::array({printfx::line("a", "Steak", "7", 1, 5000), printfx::line("b", "Water", nullptr, 2, 200),
                     printfx::line("c", "Soup", 8, 1, 900)});
    const PrintableInvoice order(record, QStringLiteral("1-00007"));
    const std::vector<PosPrinter> printers{PosPrinter::fromJson(front), PosPrinter::fromJson(grill),
                                           PosPrinter::fromJson(bar), PosPrinter::fromJson(pass)};

    const auto tickets = await(service->enqueueKitchenTickets(order, printers));
    ASSERT_EQ(tickets.size(), 3u);
    const auto names = [](const LocalPrintJob& job) {
        QStringList names;
        for (const Json& line : job.payload["ticket"]["items"])
            names << toQString(line["name"]);
        return names;
    };
    EXPECT_EQ(tickets[0].id, QStringLiteral("kitchen:inv-1:initial:grill"));
    EXPECT_EQ(names(tickets[0]), QStringList{"Steak"});
    EXPECT_EQ(tickets[1].printerId, QStringLiteral("bar"));
    EXPECT_EQ(names(tickets[1]), QStringList{"Steak"}) << "a category two printers claim prints on both";
    EXPECT_EQ(tickets[2].printerId, QStringLiteral("pass"));
    EXPECT_EQ(names(tickets[2]), (QStringList{"Water", "Soup"}))
        << "unclaimed lines go to the kitchen default";
    EXPECT_EQ(tickets[0].payload["receipt_settings"]["font_scale"], 2)
        << "the kitchen printer's own settings";
    EXPECT_EQ(tickets[0].type, QStringLiteral("kitchen_ticket"));
    EXPECT_EQ(tickets[0].copyCount, 1);
    EXPECT_EQ(tickets[0].payload["ticket"]["addition"], false);

    KitchenDispatch more;
    more.dispatchId = QStringLiteral("d2");
    more.addition = true;
    more.lines = Json::array({printfx::line("c", "Soup", 8, -1, 900)});
    const auto added = await(service->enqueueKitchenTickets(order, printers, more));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].id, QStringLiteral("kitchen:inv-1:d2:pass"));
    EXPECT_EQ(added[0].payload["ticket"]["addition"], true);
    const auto repeated = await(service->enqueueKitchenTickets(order, printers, more));
    EXPECT_EQ(repeated, added) << "the same dispatch id returns the same tickets";
    EXPECT_EQ(jobIds().size(), 4);

    EXPECT_TRUE(await(service->enqueueKitchenTickets(order, {PosPrinter::fromJson(front)})).empty())
        << "no kitchen printer: no ticket and no error";
    EXPECT_EQ(jobIds().size(), 4);
}

// A kitchen ticket sent before its order was paid (print and hold names each dispatch by its time)
// is the open order's: its next print and hold offers it again. One queued with a sale, whole or as
// what changed since the kitchen had the order, is not; nor is any other job.
TEST_F(PrintJobProducersTest, OnlyTicketsSentBeforePaymentAreTheOpenOrders) {
    const Json printers = Json::array({front, pass});
    KitchenDispatch held;
    held.dispatchId = QString::number(clock->now().micros());
    const auto before =
        await(service->enqueueKitchenTickets(sale("inv-1"), {PosPrinter::fromJson(pass)}, held));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(PrinterService::isOpenOrderTicket(before[0])) << before[0].id.toStdString();

    const SalePrintJobs whole = await(service->enqueueSale(printers, sale("inv-2")));
    const SalePrintJobs remainder = await(service->enqueueSale(
        printers, sale("inv-1"),
        OwedKitchenLines::theseLines(Json::array({printfx::line("c", "Soup", 8, 1, 900)}))));
    ASSERT_EQ(whole.kitchen.size(), 1u);
    ASSERT_EQ(remainder.kitchen.size(), 1u);
    for (const LocalPrintJob& job : {whole.kitchen[0], remainder.kitchen[0], whole.receipt})
        EXPECT_FALSE(PrinterService::isOpenOrderTicket(job)) << job.id.toStdString();
}

// A kitchen dispatch asked for again (a sale's step run again at the next start) finds its tickets
// on whatever kitchen printer each was queued for: a line the kitchen has is not sent again to a
// printer that took the place of the one that had it, while a ticket a stop kept from being queued
// is queued now.
TEST_F(PrintJobProducersTest, ADispatchAskedAgainFindsItsTicketsWhereverTheyWereQueued) {
    Json record = printfx::invoice();
    record["items"] =
        Json::array({printfx::line("a", "Steak", "7", 1, 5000), printfx::line("b", "Water", nullptr, 2, 200),
                     printfx::line("c", "Soup", 8, 1, 900)});
    const PrintableInvoice order(record, QStringLiteral("1-00007"));
    const auto usable = [](std::initializer_list<Json> records) {
        std::vector<PosPrinter> printers;
        for (const Json& each : records)
            printers.push_back(PosPrinter::fromJson(each));
        return printers;
    };
    const Json soupOnGrill = printfx::printer("grill", "Grill", Json::parse(R"({"category_ids":"8"})"));
    const Json fryer = printfx::printer("fryer", "Fryer", Json::parse(R"({"category_ids":"8"})"));
    const Json newPass = printfx::printer("pass-2", "New pass", Json::parse(R"({"usage":"kitchen"})"));
    const struct {
        const char* why;
        const char* lost; // a ticket the stop kept from being stored
        std::vector<PosPrinter> now;
        QStringList added;
    } cases[] = {
        {"a stop kept the second ticket from being stored",
         "kitchen:inv-1:initial:bar",
         usable({grill, bar, pass}),
         {"kitchen:inv-1:initial:bar"}},
        {"the kitchen default printer replaced", nullptr, usable({grill, bar, newPass}), {}},
        {"another printer now takes a category", nullptr, usable({grill, bar, pass, fryer}), {}},
        {"a printer now takes another category", nullptr, usable({soupOnGrill, bar, pass}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        await(store->inner().clearAll());
        await(PrintJobStore(store, clock).reload());
        const auto first = await(service->enqueueKitchenTickets(order, usable({grill, bar, pass})));
        ASSERT_EQ(first.size(), 3u);
        if (c.lost) await(store->inner().remove("print_jobs", QString::fromLatin1(c.lost)));
        const QStringList before = jobIds();

        const auto again = await(service->enqueueKitchenTickets(order, c.now));
        QStringList added = jobIds();
        for (const QString& id : before)
            added.removeOne(id);
        EXPECT_EQ(added, c.added) << "a line the kitchen has sent again, or a lost ticket not queued";
        QStringList told;
        for (const LocalPrintJob& ticket : again)
            told << ticket.id;
        told.sort();
        EXPECT_EQ(told, jobIds()) << "the dispatch's tickets, wherever they were queued";
    }
}

TEST_F(PrintJobProducersTest, ReceiptSettingsDecideTheKitchenTickets) {
    storeReceiptSettings(R"({"print_kitchen_ticket":"off"})");
    await(service->enqueueReceipt(Json::array({front, pass}), sale("inv-1")));
    EXPECT_EQ(jobIds(), QStringList{"receipt:inv-1:front"});

    Json kitchenOn = front;
    kitchenOn["settings_json"]["print_kitchen_ticket"] = true;
    kitchenOn["settings_json"]["show_sku"] = true;
    await(service->enqueueReceipt(Json::array({kitchenOn, pass}), sale("inv-2")));
    const Json ticket = stored(QStringLiteral("kitchen:inv-2:initial:pass"));
    ASSERT_TRUE(ticket.is_object()) << "the customer printer's settings switch tickets back on";
    EXPECT_EQ(ticket["payload"]["receipt_settings"]["show_sku"], true)
        << "tickets start from the receipt's settings";
}

TEST_F(PrintJobProducersTest, OpenOrderCopyReprintShiftReportAndTestPage) {
    const Json printers = Json::array({front, pass});
    const LocalPrintJob open = await(service->enqueueOpenOrderReceipt(printers, sale()));
    EXPECT_EQ(open.id, QStringLiteral("open-order:inv-1:front"));
    EXPECT_EQ(open.payload["receipt_settings"]["show_payment_details"], false);
    EXPECT_EQ(open.payload["open_order"], true);
    EXPECT_EQ(open.payload["receipt"]["provisional"], true);
    EXPECT_EQ(await(service->enqueueOpenOrderReceipt(printers, sale())), open);
    EXPECT_EQ(jobIds(), QStringList{"open-order:inv-1:front"})
        << "an open-order copy queues no kitchen ticket";

    const LocalPrintJob reprint1 = await(service->enqueueReprint(printers, sale()));
    const LocalPrintJob reprint2 = await(service->enqueueReprint(printers, sale()));
    EXPECT_EQ(reprint1.id, QStringLiteral("reprint:inv-1:front:uuid-1"));
    EXPECT_NE(reprint1.id, reprint2.id) << "every reprint is a new job";
    EXPECT_EQ(reprint1.payload["reprint"], true);
    EXPECT_EQ(reprint1.copyCount, 3);

    const Json report = Json::parse(R"({"shift_number":"12","gross_total":"10.000"})");
    const LocalPrintJob shift = await(service->enqueueShiftReport(printers, report, QStringLiteral("42")));
    EXPECT_EQ(shift.id, QStringLiteral("shift-report:42:front:uuid-3"));
    EXPECT_EQ(shift.type, QStringLiteral("shift_report"));
    EXPECT_EQ(shift.invoiceReference, QStringLiteral("42"));
    EXPECT_EQ(shift.payload["receipt_settings"]["open_cash_drawer"], false);
    EXPECT_EQ(shift.payload["shift_report"]["currency_code"], "KWD");
    EXPECT_EQ(shift.payload["shift_report"]["shift_number"], "12");

    const LocalPrintJob test = await(service->enqueueTest(PosPrinter::fromJson(pass)));
    EXPECT_EQ(test.id, QStringLiteral("uuid-4"));
    EXPECT_EQ(test.type, QStringLiteral("test_print"));
    EXPECT_FALSE(test.invoiceReference.has_value());
    EXPECT_EQ(test.payload["message"], "Tarvelo POS test print\nطباعة تجريبية لنقطة بيع تارفيلو");
    EXPECT_FALSE(test.payload.contains("offline_ready"));
}

TEST_F(PrintJobProducersTest, AShiftReportNeedsACustomerPrinter) {
    try {
        await(service->enqueueShiftReport(Json::array(), Json::object(), QStringLiteral("42")));
        FAIL() << "queued without a printer";
    } catch (const AppException& error) {
        // Shown on the shift page in its language.
        EXPECT_EQ(errorDisplayText(error, QStringLiteral("en")),
                  QStringLiteral("No customer receipt printer is configured."));
        EXPECT_EQ(errorDisplayText(error, QStringLiteral("ar")),
                  QStringLiteral("لا توجد طابعة إيصالات للعملاء مُعدّة."));
    }
    EXPECT_EQ(jobWrites(), 0);
}

TEST_F(PrintJobProducersTest, JobsNewestFirstSkippingRecordsWithoutId) {
    const auto put = [&](const char* key, const char* json) {
        await(store->inner().put("print_jobs", QString::fromUtf8(key), Json::parse(json)));
    };
    put("a", R"({"id":"a","created_at":"2026-01-01T10:00:00Z"})");
    put("b", R"({"id":"b","created_at":"2026-01-02T10:00:00Z"})");
    put("c", R"({"id":"c"})");
    put("d", R"({"id":"","created_at":"2026-01-03T10:00:00Z"})");
    put("e", R"({"created_at":"2026-01-03T10:00:00Z"})");
    const auto jobs = await(service->jobs());
    QStringList order;
    for (const LocalPrintJob& job : jobs)
        order << job.id;
    EXPECT_EQ(order, (QStringList{"c", "b", "a"})) << "a job without a creation time counts as made now";
}

TEST_F(PrintJobProducersTest, BackgroundRunPrintsAutomaticJobsLaterAndSwallowsItsFailure) {
    EXPECT_EQ(await(service->printPendingJobs()), 0) << "no print run attached: nothing printed";
    std::vector<QStringList> runs;
    service->setPrintRunner([&runs](QStringList asked) -> QCoro::Task<int> {
        runs.push_back(asked);
        throw std::runtime_error("printer on fire");
        co_return 0;
    });
    service->printPendingJobsInBackground();
    EXPECT_TRUE(runs.empty()) << "the caller returns before the run starts";
    ASSERT_TRUE(waitUntil([&] { return !runs.empty(); }));
    EXPECT_EQ(runs, std::vector<QStringList>{QStringList()}) << "automatic jobs only";
}

TEST_F(PrintJobProducersTest, ATypedInvoicePrintsAsItsStoredRecord) {
    storeReceiptSettings(R"({"print_kitchen_ticket":false})");
    PosInvoice invoice;
    invoice.localOfflineUuid = QStringLiteral("inv-typed");
    invoice.queueNumber = QStringLiteral("26001-T001-00007");
    invoice.totalFils = 1'250;
    const LocalPrintJob job = await(service->enqueueReceipt(Json::array({front}), invoice));
    EXPECT_EQ(job.id, QStringLiteral("receipt:inv-typed:front"));
    EXPECT_EQ(job.payload["invoice"], invoice.toJson());
    EXPECT_EQ(jsonText(job.payload).contains(QStringLiteral("1-00007")), true) << "the short order number";
}
