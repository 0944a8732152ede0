#include "app/print_problem_announcer.h"
#include "app/tarvelo_pos_app.h"
#include "core/localization/locale_notifier.h"
#include "core/offline/memory_offline_store.h"
#include "features/invoices/data/sale_recovery_notices.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/fake_thermal_printer.h"
#include "support/print_fixtures.h"
#include "support/root_view_support.h"
#include "support/sample_print_payloads.h"

#include <QMainWindow>
#include <gtest/gtest.h>

using namespace tpos;
using tpos::test::FakeThermalPrinter;

namespace {

// The root view as the host creates it, over a store of its own, in English. `left` writes what the
// terminal finds at its start (what a stop left behind); without it, nothing is said at the start.
struct PaperTerminal {
    explicit PaperTerminal(const std::function<void(PaperTerminal&)>& left = {}) {
        backoffice.listen(0);
        container.overrideWith<OfflineStore>(offlineStoreProvider, store);
        pointAtBackoffice(container, backoffice);
        disableUpdateChecks(container);
        container.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
        if (left) left(*this);
        window.resize(1280, 720);
        root = new TarveloPosApp(container, &window);
        window.setCentralWidget(root);
        root->router()->setTransitionsEnabled(false);
        window.show();
        if (left) return;
        settleUi();
        AppToast::dismissCurrent();
    }
    ~PaperTerminal() { AppToast::dismissCurrent(); }

    // A job of this terminal for order `order` on the printer "Front" at `printer`.
    LocalPrintJob addJob(const char* id, const char* type, const char* order,
                         const FakeThermalPrinter& printer, int copies = 1) {
        Json payload = test::receiptPayload("en");
        if (QLatin1String(type) == QLatin1String("kitchen_ticket"))
            payload["ticket"] = Json{{"reference", order}, {"items", Json::array()}};
        else
            payload["receipt"]["invoice_number"] = order;
        const QByteArray address = QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()).toUtf8();
        payload["printer"] = printfx::printer("p1", "Front", Json::object(), address.constData());
        LocalPrintJob job;
        job.id = QString::fromLatin1(id);
        job.type = QString::fromLatin1(type);
        job.payload = payload;
        job.copyCount = copies;
        job.createdAt = SystemClock().now();
        await(PrintJobStore(store, std::make_shared<SystemClock>()).put(job));
        return job;
    }
    LocalPrintJob stored(const QString& id) {
        return *await(PrintJobStore(store, std::make_shared<SystemClock>()).find(id));
    }
    QString toast() const {
        const AppToast* shown = AppToast::current();
        return shown && shown->kind() == ToastKind::warning ? shown->message() : QString();
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    TestBackoffice backoffice;
    ProviderContainer container;
    QMainWindow window;
    TarveloPosApp* root = nullptr;
};

} // namespace

// A receipt whose printer is off: whatever page is shown, an orange toast names the printer and says
// the receipt prints by itself once it is back; the queue's further tries say nothing more, and it
// prints when the printer is listening again.
TEST(PrintProblemsUi, AReceiptWhosePrinterIsOffIsToldOnceAndPrintsWhenItIsBack) {
    PaperTerminal app;
    std::shared_ptr<PrintRun> run = app.container.read(printRunProvider);
    FakeThermalPrinter front;
    front.refuse();
    const LocalPrintJob receipt = app.addJob("receipt:sale-44:p1", "receipt", "1-00044", front);
    await(run->printPendingJobs());
    ASSERT_TRUE(waitUntil([&] { return !app.toast().isEmpty(); }));
    EXPECT_EQ(app.toast(),
              QStringLiteral("The receipt of order \u20661-00044\u2069 did not print: printer "
                             "“\u2068Front\u2069” cannot be reached. It will print by itself when "
                             "the printer is back."));
    AppToast::dismissCurrent();

    // The queue's own retry while the printer is still off.
    await(run->retryFailedJobs(false));
    await(run->printPendingJobs());
    ASSERT_EQ(app.stored(receipt.id).attemptCount, 2);
    settleUi();
    EXPECT_EQ(AppToast::current(), nullptr) << "told once";

    ASSERT_TRUE(front.reopen());
    await(run->retryFailedJobs(false));
    await(run->printPendingJobs());
    ASSERT_TRUE(front.waitForJobs(1));
    EXPECT_EQ(app.stored(receipt.id).status, LocalPrintJobStatus::completed);
}

// A kitchen ticket that may have printed asks for a manager's look; two failures in a row are both
// named; jobs cut off by a stop of the terminal are told once, and whoever may not open the print
// queue is sent to a manager.
TEST(PrintProblemsUi, UncertainAndCutOffPaperSendsSomeoneToThePrintQueue) {
    PaperTerminal app;
    std::shared_ptr<PrintRun> run = app.container.read(printRunProvider);
    FakeThermalPrinter kitchen;
    kitchen.failConnection(2); // the second copy hangs up after the first printed
    FakeThermalPrinter front;
    front.refuse();
    app.addJob("kitchen:sale-45:1:p1", "kitchen_ticket", "1-00045", kitchen, 2);
    app.addJob("receipt:sale-46:p1", "receipt", "1-00046", front);
    await(run->printPendingJobs());
    ASSERT_TRUE(waitUntil([&] { return app.toast().count(QLatin1Char('\n')) == 1; }))
        << app.toast().toStdString();
    // The two printers print side by side: their failures come in either order.
    QStringList lines = app.toast().split(QLatin1Char('\n'));
    if (lines[0].contains(QStringLiteral("1-00046"))) lines.swapItemsAt(0, 1);
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("The kitchen ticket of order \u20661-00045\u2069 may not have "
                                           "printed")))
        << lines[0].toStdString();
    EXPECT_TRUE(
        lines[0].endsWith(QStringLiteral("A manager should look at the print queue before printing it "
                                         "again.")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("1-00046"))) << "one printer's failure joins the other's";
    AppToast::dismissCurrent();

    LocalPrintJob cutOff = app.addJob("receipt:sale-47:p1", "receipt", "1-00047", front);
    cutOff.status = LocalPrintJobStatus::printing;
    cutOff.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
    cutOff.claimedAt = SystemClock().now().addSeconds(-PrintRun::defaultStaleAfter.count());
    await(PrintJobStore(app.store, std::make_shared<SystemClock>()).put(cutOff));
    await(run->recoverStalePrintingJobs());
    ASSERT_TRUE(waitUntil([&] { return !app.toast().isEmpty(); }));
    EXPECT_EQ(app.toast(),
              QStringLiteral("Printing was cut off when the terminal stopped: Customer receipt "
                             "\u20661-00047\u2069. It may not have printed. Ask a manager to check "
                             "the print queue."))
        << "nobody is signed in here";
}

// Whoever may open the print queue is told where it is, in the window's language.
TEST(PrintProblemsUi, WhoMayOpenThePrintQueueIsToldTheWayThere) {
    QWidget window;
    window.resize(800, 600);
    WidgetLanguage::apply(&window, QStringLiteral("ar"));
    OverlayHost::install(&window);
    window.show();
    PrintRunEvents events;
    new PrintProblemAnnouncer(&events, &window, [] { return true; });
    LocalPrintJob cutOff;
    cutOff.id = QStringLiteral("receipt:sale-48:p1");
    cutOff.payload = Json{{"receipt", Json{{"invoice_number", "1-00048"}}}};
    cutOff.status = LocalPrintJobStatus::failed;
    cutOff.uncertainResult = true;
    emit events.leftUnknown({cutOff});
    ASSERT_NE(AppToast::current(), nullptr);
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::warning);
    EXPECT_EQ(
        AppToast::current()->message(),
        QStringLiteral("انقطعت الطباعة عند توقف الجهاز: فاتورة عميل \u20661-00048\u2069. ربما لم تكتمل "
                       "الطباعة. تحقق من الورق ثم أعد الطباعة من الإعدادات › الطابعات › طابور الطباعة."));
    AppToast::dismissCurrent();
    emit events.leftUnknown({cutOff});
    EXPECT_EQ(AppToast::current(), nullptr) << "told once";
}

// What a stop left is told once the start-up screen has handed over, whatever time has passed: a
// receipt cut off ten seconds before (no run of this terminal sends it, so it is failed as uncertain
// at once), and a sale the start finished, whose notice then goes.
TEST(PrintProblemsUi, WhatAStopLeftIsToldOnceTheStartUpScreenHasHandedOver) {
    FakeThermalPrinter front;
    QString cutOffId;
    PaperTerminal app([&](PaperTerminal& terminal) {
        LocalPrintJob cutOff = terminal.addJob("receipt:sale-50:p1", "receipt", "1-00050", front);
        cutOff.status = LocalPrintJobStatus::printing;
        cutOff.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
        cutOff.claimedAt = SystemClock().now().addSeconds(-10);
        cutOff.attemptCount = 1;
        await(PrintJobStore(terminal.store, std::make_shared<SystemClock>()).put(cutOff));
        cutOffId = cutOff.id;
        PosInvoice finished;
        finished.localOfflineUuid = QStringLiteral("sale-51");
        finished.queueNumber = QStringLiteral("26001-T001-00051");
        await(SaleRecoveryNotices(terminal.store).add(finished, true));
    });
    ASSERT_TRUE(waitUntil([&] { return app.toast().count(QLatin1Char('\n')) == 1; }, 60000))
        << app.toast().toStdString();
    const QString path = app.root->router()->location();
    EXPECT_NE(path, QStringLiteral("/splash")) << "not on the start-up screen";
    const QStringList lines = app.toast().split(QLatin1Char('\n'));
    const QString sale =
        QStringLiteral("Order \u20661-00051\u2069 was paid before the terminal stopped: the sale "
                       "is saved, and its receipt was sent to the printer after the restart.");
    const QString cutOff =
        QStringLiteral("Printing was cut off when the terminal stopped: Customer receipt "
                       "\u20661-00050\u2069. It may not have printed. Ask a manager to check the "
                       "print queue.");
    EXPECT_TRUE(lines.contains(sale)) << app.toast().toStdString();
    EXPECT_TRUE(lines.contains(cutOff)) << app.toast().toStdString();
    const LocalPrintJob failed = app.stored(cutOffId);
    EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
    EXPECT_TRUE(failed.uncertainResult);
    EXPECT_EQ(failed.lastError, PrintRun::staleError);
    EXPECT_TRUE(waitUntil([&] { return await(SaleRecoveryNotices(app.store).pending()).empty(); }))
        << "the notice is told once";
    AppToast::dismissCurrent();

    // The queue's runs after the start neither tell it again nor print it unasked.
    std::shared_ptr<PrintRun> run = app.container.read(printRunProvider);
    await(run->recoverStalePrintingJobs(std::chrono::seconds(0)));
    await(run->printPendingJobs());
    settleUi();
    EXPECT_EQ(AppToast::current(), nullptr);
    EXPECT_EQ(front.connectionCount(), 0);
}
