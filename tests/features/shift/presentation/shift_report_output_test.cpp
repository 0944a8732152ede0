#include "features/shift/presentation/shift_report_output.h"

#include "app/app_startup.h"
#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "shared/ui/widgets/print_job_texts.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/fake_thermal_printer.h"
#include "support/print_fixtures.h"
#include "support/sample_print_payloads.h"

#include <gtest/gtest.h>

#include <map>

using namespace tpos;
using tpos::testing::FailingOfflineStore;
using tpos::testing::StoreCall;

// Printing a shift's closing report reads back the one job it made to tell whether it printed, never
// the whole print queue, which holds a month of a busy shop's receipts.
TEST(ShiftReportOutput, TellsWhetherTheReportPrintedFromItsOwnJobAlone) {
    auto store = std::make_shared<FailingOfflineStore>();
    const UtcTime start = SystemClock().now().addSeconds(-3600);
    for (int n = 0; n < 300; ++n) {
        LocalPrintJob done;
        done.id = QStringLiteral("receipt:inv-%1:p1").arg(n);
        done.createdAt = start.addSeconds(n);
        done.status = LocalPrintJobStatus::completed;
        done.completedAt = done.createdAt.addSeconds(1);
        await(store->put(LocalPrintJob::collection, done.id, done.toJson()));
    }
    tpos::test::FakeThermalPrinter printer;
    ProviderContainer container;
    AppStartup::installOverrides(container, store);
    const std::shared_ptr<PrinterService> service = container.read(printerServiceProvider);
    Json target = Json::object();
    target["id"] = "p1";
    target["name"] = "Front";
    target["printer_type"] = "network";
    target["connection_uri"] = toStdString(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    target["settings_json"] = Json::object();
    target["is_active"] = true;
    PosBootstrap context;
    context.printers = Json::array({target});
    ShiftReportOutput output(service, [context] { return std::optional<PosBootstrap>(context); });
    await(service->printPendingJobs()); // the print queue's index is built at start-up

    int listings = 0;
    store->beforeCall = [&listings](const StoreCall& call) {
        if (call.kind == StoreCall::Kind::getAllEntries && call.collection == LocalPrintJob::collection)
            ++listings;
    };
    Json report = Json::object();
    report["total_sales"] = "12.500";
    EXPECT_EQ(await(output.print(report, QStringLiteral("shift-1"))), std::nullopt);
    EXPECT_TRUE(printer.waitForJobs(1));
    printer.refuse();
    const std::optional<LocalPrintJob> refused = await(output.print(report, QStringLiteral("shift-1")));
    ASSERT_TRUE(refused) << "a report the printer refused counts as printed";
    EXPECT_EQ(refused->status, LocalPrintJobStatus::failed);
    EXPECT_FALSE(refused->uncertainResult) << "refused: nothing printed, it prints once the printer is back";
    EXPECT_EQ(listings, 0) << "the queue was listed to find one job";
}

// With receipts printed by hand, a sale's receipt waits in the queue. Reprinting that sale prints
// the waiting receipt itself, once and without the copy mark; printing the shift report afterwards
// prints the report alone, and another sale's waiting receipt stays where it is.
TEST(ShiftReportOutput, AReprintOfAWaitingReceiptIsTheOriginalAndTheReportPrintsAlone) {
    auto store = std::make_shared<MemoryOfflineStore>();
    Json storeRecord = Json::object();
    storeRecord["name"] = "Dar Coffee";
    storeRecord["settings_json"]["receipt"]["auto_print"] = false;
    printfx::storeContext(*store, storeRecord);
    tpos::test::FakeThermalPrinter front;
    ProviderContainer container;
    AppStartup::installOverrides(container, store);
    const std::shared_ptr<PrinterService> service = container.read(printerServiceProvider);
    const Json printers = Json::array(
        {printfx::printer("p1", "Front", Json::object(),
                          QStringLiteral("tcp://127.0.0.1:%1").arg(front.port()).toUtf8().constData())});

    std::map<std::string, LocalPrintJob> originals;
    for (const auto& [uuid, soldAt] : {std::pair{"waiting", "2026-03-01T10:00:00.000Z"},
                                       std::pair{"reprinted", "2026-03-01T11:00:00.000Z"}}) {
        Json record = printfx::invoice(uuid);
        record["created_at"] = soldAt;
        const PosInvoice sale = PosInvoice::fromJson(record);
        await(PosInvoiceLocalRepository(store).save(sale));
        originals[uuid] = await(service->enqueueReceipt(printers, sale));
    }

    const std::shared_ptr<PosReceiptActions> actions = container.read(posReceiptActionsProvider);
    EXPECT_EQ(await(actions->printLastInvoice(printers)).outcome,
              PosReceiptActions::LastInvoicePrint::printed);
    ASSERT_TRUE(front.waitForJobs(1));
    const QByteArray original = await(ThermalReceiptRasterizer().buildEscPos(QStringLiteral("receipt"),
                                                                             originals["reprinted"].payload))
                                    .bytesForCopy(0);
    EXPECT_EQ(front.jobs().front(), original)
        << "the reprint printed something else than the waiting receipt";
    EXPECT_EQ(await(service->job(originals["reprinted"].id))->status, LocalPrintJobStatus::completed);
    EXPECT_EQ(await(service->job(originals["waiting"].id))->status, LocalPrintJobStatus::pending);

    PosBootstrap context;
    context.printers = printers;
    ShiftReportOutput output(service, [context] { return std::optional<PosBootstrap>(context); });
    Json report = Json::object();
    report["net_sales_total"] = "3.000";
    EXPECT_EQ(await(output.print(report, QStringLiteral("shift-1"))), std::nullopt);
    ASSERT_TRUE(front.waitForJobs(2));
    EXPECT_EQ(await(service->job(originals["waiting"].id))->status, LocalPrintJobStatus::pending)
        << "the report printed a receipt that waits for its own print";
    int completed = 0;
    for (const LocalPrintJob& job : await(service->jobs()))
        if (job.status == LocalPrintJobStatus::completed) ++completed;
    EXPECT_EQ(completed, 2) << "one receipt and the report, nothing else";
    EXPECT_EQ(front.jobs().size(), 2);
}

// A report the printer stopped taking part-way is not printed, and is told as one that may be on
// paper in part, as a receipt is, never as one to print again: a manager who pressed again would
// get it twice.
TEST(ShiftReportOutput, AReportCutOffPartWayIsToldAsOneThatMayHavePrinted) {
    auto store = std::make_shared<MemoryOfflineStore>();
    tpos::test::FakeThermalPrinter stopped(QHostAddress(QHostAddress::LocalHost), 2048);
    stopped.setMode(tpos::test::FakeThermalPrinter::Mode::stall);
    auto service = std::make_shared<PrinterService>(store);
    PrintRunOptions options;
    options.tcp.flush = std::chrono::milliseconds(400);
    auto run = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>(),
                                          std::make_shared<SystemClock>(), uuidV4, options);
    service->setPrintRunner([run](QStringList asked) { return run->printPendingJobs(std::move(asked)); });
    PosBootstrap context;
    context.printers = Json::array(
        {printfx::printer("p1", "Front", Json::object(),
                          QStringLiteral("tcp://127.0.0.1:%1").arg(stopped.port()).toUtf8().constData())});
    ShiftReportOutput output(service, [context] { return std::optional<PosBootstrap>(context); });
    Json report = tpos::test::shiftReportPayload("en")["shift_report"];
    report["shift_number"] = "1003";

    const std::optional<LocalPrintJob> cutOff = await(output.print(report, QStringLiteral("1003")));
    ASSERT_TRUE(cutOff);
    EXPECT_EQ(cutOff->status, LocalPrintJobStatus::failed);
    EXPECT_TRUE(cutOff->uncertainResult) << "the printer holds the start of it";
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).attemptFailed(*cutOff),
              QStringLiteral("The report of shift \u20661003\u2069 may not have printed: printer "
                             "“\u2068Front\u2069” stopped answering while printing. A manager should look at "
                             "the print queue before printing it again."));
    EXPECT_EQ(stopped.connectionCount(), 1);
}
