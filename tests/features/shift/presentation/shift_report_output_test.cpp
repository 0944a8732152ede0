#include "features/shift/presentation/shift_report_output.h"

#include "app/app_startup.h"
#include "core/errors/app_exception.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/fake_thermal_printer.h"

#include <gtest/gtest.h>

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
    await(output.print(report, QStringLiteral("shift-1"), QStringLiteral("not printed")));
    EXPECT_TRUE(printer.waitForJobs(1));
    printer.refuse();
    try {
        await(output.print(report, QStringLiteral("shift-1"), QStringLiteral("not printed")));
        ADD_FAILURE() << "a report the printer refused counts as printed";
    } catch (const AppException& error) {
        EXPECT_EQ(error.message(), "not printed");
    }
    EXPECT_EQ(listings, 0) << "the queue was listed to find one job";
}
