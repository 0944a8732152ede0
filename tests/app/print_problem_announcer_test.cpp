#include "app/print_problem_announcer.h"
#include "app/tarvelo_pos_app.h"
#include "core/localization/locale_notifier.h"
#include "core/offline/memory_offline_store.h"
#include "features/cart/data/cart_local_repository.h"
#include "features/invoices/application/local_sale_completion.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "features/invoices/application/sale_commit_recovery.h"
#include "features/invoices/data/owed_sale_steps.h"
#include "features/invoices/data/sale_commit_repository.h"
#include "shared/services/printing/runs/print_cut_off_notices.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/notice_board.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/fake_thermal_printer.h"
#include "support/print_fixtures.h"
#include "support/root_view_support.h"
#include "support/sample_print_payloads.h"
#include "support/terminal_fixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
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
    // The lines of the notice board on the page shown, when it shows.
    QStringList board() const {
        QWidget* page = root->router()->currentPage();
        const NoticeBoard* notices = page ? page->findChild<NoticeBoard*>() : nullptr;
        return notices && notices->isVisible() ? notices->lines() : QStringList();
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    TestBackoffice backoffice;
    ProviderContainer container;
    QMainWindow window;
    TarveloPosApp* root = nullptr;
};

// A window of its own in `language`, with the overlay layer, for an announcer alone.
class AnnouncedWindow {
public:
    explicit AnnouncedWindow(const char* language) {
        _window.resize(800, 600);
        WidgetLanguage::apply(&_window, QString::fromLatin1(language));
        OverlayHost::install(&_window);
        _window.show();
    }
    QWidget* widget() { return &_window; }

private:
    QWidget _window;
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

// A receipt told that it prints by itself once its printer is back, which then may have printed in
// part when the queue tried it again (the printer came back and hung up on its second copy), is told
// again: it no longer prints by itself, and the cashier is not left waiting for it.
TEST(PrintProblemsUi, APaperThatNoLongerPrintsByItselfIsToldAgain) {
    PaperTerminal app;
    std::shared_ptr<PrintRun> run = app.container.read(printRunProvider);
    FakeThermalPrinter front;
    front.refuse();
    const LocalPrintJob receipt = app.addJob("receipt:sale-48:p1", "receipt", "1-00048", front, 2);
    await(run->printPendingJobs());
    ASSERT_TRUE(waitUntil([&] { return !app.toast().isEmpty(); }));
    EXPECT_TRUE(app.toast().endsWith(QStringLiteral("It will print by itself when the printer is back.")))
        << app.toast().toStdString();
    AppToast::dismissCurrent();

    ASSERT_TRUE(front.reopen());
    front.failConnection(2); // the second copy is hung up on after the first printed
    await(run->retryFailedJobs(false));
    await(run->printPendingJobs());
    ASSERT_TRUE(app.stored(receipt.id).uncertainResult);
    ASSERT_TRUE(waitUntil([&] { return !app.toast().isEmpty(); })) << "told again, as it now stands";
    EXPECT_TRUE(app.toast().startsWith(
        QStringLiteral("The receipt of order \u20661-00048\u2069 may not have printed")))
        << app.toast().toStdString();
}

// A kitchen ticket of a paid sale that may have printed asks for a manager's look (its order has
// left the selling screen: the print queue prints it again); two failures in a row are both named;
// jobs cut off by a stop of the terminal are told once, and whoever may not open the print queue is
// sent to a manager.
TEST(PrintProblemsUi, UncertainAndCutOffPaperSendsSomeoneToThePrintQueue) {
    PaperTerminal app;
    std::shared_ptr<PrintRun> run = app.container.read(printRunProvider);
    FakeThermalPrinter kitchen;
    kitchen.failConnection(2); // the second copy hangs up after the first printed
    FakeThermalPrinter front;
    front.refuse();
    app.addJob("kitchen:sale-45:initial:p1", "kitchen_ticket", "1-00045", kitchen, 2);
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
    AnnouncedWindow window("ar");
    PrintRunEvents events;
    new PrintProblemAnnouncer(&events, window.widget(), [] { return true; });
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

// A start that hands over to a page without a notice board (the sign-in) shows what it has to say
// as a toast: every line it counts as told is on it, however many sales the stop cut short.
TEST(PrintProblemsUi, WhatAStartTellsInAToastIsAllOnIt) {
    AnnouncedWindow window("en");
    PrintRunEvents events;
    auto* announcer = new PrintProblemAnnouncer(&events, window.widget(), [] { return false; });
    announcer->hold();
    QStringList told;
    for (int n = 1; n <= PrintProblemAnnouncer::maxLines + 2; ++n) {
        const QString line = QStringLiteral("Order 1-0000%1 was paid before the terminal stopped.").arg(n);
        announcer->tell(line, [&told, line] { told << line; });
    }
    announcer->release();
    ASSERT_NE(AppToast::current(), nullptr);
    const QStringList shown = AppToast::current()->message().split(QLatin1Char('\n'));
    EXPECT_EQ(told.size(), PrintProblemAnnouncer::maxLines + 2);
    for (const QString& line : told)
        EXPECT_TRUE(shown.contains(line)) << "counted as told, never shown: " << line.toStdString();
    AppToast::dismissCurrent();
}

namespace {

// The program started again on a terminal signed in on an earlier run, over what a stop left.
class StartUpNoticesUi : public TerminalFixture {
protected:
    // The lines of the notice board on the page shown, when it shows.
    QStringList board() const {
        QWidget* page = terminal->root->router()->currentPage();
        const NoticeBoard* notices = page ? page->findChild<NoticeBoard*>() : nullptr;
        return notices && notices->isVisible() ? notices->lines() : QStringList();
    }
    QString toast() const {
        const AppToast* shown = AppToast::current();
        return shown && shown->kind() == ToastKind::warning ? shown->message() : QString();
    }
    void leaveASaleFinishedAtStart(const char* uuid, const char* order, PaperState receipt) {
        SaleRecoveryNotice finished;
        finished.invoiceUuid = QString::fromLatin1(uuid);
        finished.order = QString::fromLatin1(order);
        finished.receipt = receipt;
        OwedSaleSteps steps(store);
        await(steps.owe(finished.invoiceUuid, QStringLiteral("session-") + finished.invoiceUuid));
        await(steps.settle(finished.invoiceUuid, finished));
    }
    void startInEnglish() {
        start({}, [](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
        });
    }
};

} // namespace

// What a stop left is told once the start-up screen has handed over and the staff list shows,
// whatever time has passed: on the staff selection's notice board, where it stays until "OK", a
// receipt cut off ten seconds before (no run of this terminal sends it, so it is failed as uncertain
// at once), and a sale the start finished, whose notice then goes.
TEST_F(StartUpNoticesUi, WhatAStopLeftIsToldOnceOnTheStaffSelection) {
    signInOnAnEarlierRun();
    FakeThermalPrinter front;
    Json payload = test::receiptPayload("en");
    payload["receipt"]["invoice_number"] = "1-00050";
    const QByteArray address = QStringLiteral("tcp://127.0.0.1:%1").arg(front.port()).toUtf8();
    payload["printer"] = printfx::printer("p1", "Front", Json::object(), address.constData());
    LocalPrintJob cutOff;
    cutOff.id = QStringLiteral("receipt:sale-50:p1");
    cutOff.payload = payload;
    cutOff.createdAt = SystemClock().now();
    cutOff.status = LocalPrintJobStatus::printing;
    cutOff.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
    cutOff.claimedAt = SystemClock().now().addSeconds(-10);
    cutOff.attemptCount = 1;
    await(PrintJobStore(store, std::make_shared<SystemClock>()).put(cutOff));
    leaveASaleFinishedAtStart("sale-51", "1-00051", PaperState::printsByItself);
    startInEnglish();

    ASSERT_TRUE(waitUntil([&] { return board().size() == 2; }, 60000)) << board().join('\n').toStdString();
    EXPECT_EQ(location(), QStringLiteral("/employee-selection"));
    const QString sale =
        QStringLiteral("Order \u20661-00051\u2069 was paid before the terminal stopped: the sale "
                       "is saved. Its receipt was sent to the printer after the restart.");
    const QString told =
        QStringLiteral("Printing was cut off when the terminal stopped: Customer receipt "
                       "\u20661-00050\u2069. It may not have printed. Ask a manager to check the "
                       "print queue.");
    EXPECT_TRUE(board().contains(sale)) << board().join('\n').toStdString();
    EXPECT_TRUE(board().contains(told)) << board().join('\n').toStdString();
    EXPECT_TRUE(toast().isEmpty()) << "told in the page, not over it";
    const LocalPrintJob failed =
        *await(PrintJobStore(store, std::make_shared<SystemClock>()).find(cutOff.id));
    EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
    EXPECT_TRUE(failed.uncertainResult);
    EXPECT_EQ(failed.lastError, PrintRun::staleError);
    settleUi();
    EXPECT_EQ(await(OwedSaleSteps(store).notices()).size(), 1u) << "kept until the person says they saw it";
    EXPECT_EQ(await(PrintCutOffNotices(store).untold()).size(), 1u);

    // "OK" takes them away, each told once; the queue's runs after the start neither tell them again
    // nor print unasked.
    QWidget* ok =
        terminal->root->router()->currentPage()->findChild<QWidget*>(QStringLiteral("NoticeBoardOk"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(board().isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        return await(OwedSaleSteps(store).notices()).empty() &&
               await(PrintCutOffNotices(store).untold()).empty();
    })) << "each is told once";
    std::shared_ptr<PrintRun> run = terminal->container.read(printRunProvider);
    await(run->recoverStalePrintingJobs(std::chrono::seconds(0)));
    await(run->printPendingJobs());
    settleUi();
    EXPECT_TRUE(toast().isEmpty());
    EXPECT_TRUE(board().isEmpty());
    EXPECT_EQ(front.connectionCount(), 0);

    // The next start says nothing more.
    startInEnglish();
    ASSERT_TRUE(reaches("/employee-selection"));
    ASSERT_TRUE(
        waitUntil([&] { return terminal->root->findChild<QWidget*>(QStringLiteral("EmployeeGrid")); }));
    settleUi();
    EXPECT_TRUE(board().isEmpty());
    EXPECT_TRUE(toast().isEmpty());
}

// The terminal stopped while it printed the receipt of a sale just paid, before the paid cart was
// cleared. The next start finishes the sale and fails the cut-off receipt as uncertain: the board
// tells the sale once and the receipt once (on the line that sends someone to the print queue), not
// the same paper twice in two wordings.
TEST_F(StartUpNoticesUi, AReceiptCutOffBeforeItsSaleWasFinishedIsToldOnce) {
    signInOnAnEarlierRun();
    FakeThermalPrinter front;
    const QByteArray address = QStringLiteral("tcp://127.0.0.1:%1").arg(front.port()).toUtf8();
    const Json printers =
        Json::array({printfx::printer("front", "Front", Json{{"usage", "customer"}}, address.constData())});
    changeStoredContext([&](Json& record) { record["printers"] = printers; });
    {
        // The pay key's sale: committed, its receipt queued and being sent when the terminal stopped.
        ProviderContainer paid;
        paid.overrideWith(offlineStoreProvider, store);
        LocalSaleCommit commit;
        commit.cartSessionId = QStringLiteral("session-60");
        commit.createdAt = SystemClock().now();
        PosInvoice& invoice = commit.invoice;
        invoice.localOfflineUuid = QStringLiteral("sale-60");
        invoice.queueNumber = QStringLiteral("26001-T001-00060");
        invoice.deviceId = invoice.registerId = invoice.shiftId = invoice.cashierId = QStringLiteral("1");
        invoice.merchantId = invoice.storeId = QStringLiteral("1");
        invoice.posMode = PosMode::retailScanner;
        CartItem water;
        water.productId = QStringLiteral("5");
        water.name = QStringLiteral("Water");
        water.unitPriceFils = 250;
        water.quantity = 2;
        invoice.items = {water};
        invoice.subtotalFils = invoice.totalFils = invoice.paidAmountFils = 500;
        invoice.createdAt = commit.createdAt;
        await(paid.read(saleCommitRepositoryProvider)->prepare(commit));
        await(LocalSaleCompletion::fromContainer(paid)->complete(commit));
        await(paid.read(postSaleCompletionServiceProvider)
                  ->complete(printers, invoice, OwedKitchenLines::allOwed(), false));
        PrintJobStore jobs(store, std::make_shared<SystemClock>());
        LocalPrintJob receipt = *await(jobs.find(QStringLiteral("receipt:sale-60:front")));
        receipt.status = LocalPrintJobStatus::printing;
        receipt.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
        receipt.claimedAt = SystemClock().now().addSeconds(-10);
        receipt.attemptCount = 1;
        await(jobs.put(receipt));
        Cart cart;
        cart.sessionId = commit.cartSessionId;
        cart.items = invoice.items;
        await(CartLocalRepository(store).save(cart));
    }
    start({}, [](ProviderContainer& providers) {
        providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
        recoverSaleCommitsAtStartup(providers); // as the program's entry point does first
    });

    ASSERT_TRUE(waitUntil([&] { return board().size() == 2; }, 60000)) << board().join('\n').toStdString();
    settleUi();
    const QString told = board().join(QLatin1Char('\n'));
    EXPECT_EQ(board().size(), 2) << told.toStdString();
    EXPECT_EQ(told.count(QStringLiteral("receipt"), Qt::CaseInsensitive), 1)
        << "the same receipt told twice:\n"
        << told.toStdString();
    EXPECT_EQ(told.count(QStringLiteral("\u20661-00060\u2069")), 2) << "the sale and its receipt, each named";
    const LocalPrintJob failed = *await(
        PrintJobStore(store, std::make_shared<SystemClock>()).find(QStringLiteral("receipt:sale-60:front")));
    EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
    EXPECT_TRUE(failed.uncertainResult);
    EXPECT_EQ(front.connectionCount(), 0) << "nothing printed again unasked";
}

// At 1024 x 600 the staff selection's header holds its actions ("Final sign out" among them): what
// the start has to say waits until the staff list shows, and stands in the page where it covers
// none of them.
TEST_F(StartUpNoticesUi, TheStartUpNoticeWaitsForTheStaffListAndCoversNoControl) {
    signInOnAnEarlierRun();
    leaveASaleFinishedAtStart("sale-52", "1-00052", PaperState::mayHavePrinted);
    startInEnglish();
    terminal->window.resize(1024, 600);
    QLabel* notice = nullptr;
    bool listShown = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QLabel* label : terminal->window.findChildren<QLabel*>()) {
                if (label->isVisible() && label->text().contains(QStringLiteral("was paid before")))
                    notice = label;
            }
            if (!notice) return false;
            QWidget* page = terminal->root->router()->currentPage();
            bool loading = false;
            for (AppLoading* spinner : page->findChildren<AppLoading*>())
                loading = loading || spinner->isVisible();
            listShown = page->findChild<QWidget*>(QStringLiteral("EmployeeGrid")) && !loading;
            return true;
        },
        60000));
    EXPECT_TRUE(listShown) << "drawn before the staff list shows";
    settleUi();
    QMainWindow& window = terminal->window;
    const QRect told(notice->mapTo(&window, QPoint(0, 0)), notice->size());
    for (const char* control : {"EmployeeSelectionAdd", "EmployeeSelectionSync", "EmployeeSelectionLogout",
                                "EmployeeSelectionRefresh", "NoticeBoardOk", "EmployeeGrid"}) {
        QWidget* shown = window.findChild<QWidget*>(QString::fromLatin1(control));
        ASSERT_NE(shown, nullptr) << control;
        const QRect at(shown->mapTo(&window, QPoint(0, 0)), shown->size());
        EXPECT_FALSE(told.intersects(at)) << "covers " << control;
    }
    EXPECT_GE(window.findChild<QWidget*>(QStringLiteral("NoticeBoardOk"))->height(), 44);
}

// Several sales a stop cut short and paper it cut off, told at the next start on a 1024 x 600 screen
// in either language: every line reads whole, none drawn over another, the way to "OK" is there,
// and the staff list keeps the room of a whole card.
TEST_F(StartUpNoticesUi, SeveralNoticesReadWholeAndLeaveTheStaffListAt1024x600) {
    const ScopedAppTheme theme; // the fonts and sizes of the program
    signInOnAnEarlierRun();
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        OwedSaleSteps steps(store);
        for (int n = 70; n < 74; ++n) {
            SaleRecoveryNotice finished;
            finished.invoiceUuid = QStringLiteral("sale-%1").arg(n);
            finished.order = QStringLiteral("1-000%1").arg(n);
            finished.receipt = n % 2 ? PaperState::waitsForSomeone : PaperState::notSentRetrying;
            finished.kitchen = n % 2 ? PaperState::mayHavePrinted : PaperState::waitsForSomeone;
            await(steps.owe(finished.invoiceUuid, QStringLiteral("session-%1").arg(n)));
            await(steps.settle(finished.invoiceUuid, finished));
        }
        LocalPrintJob cutOff;
        cutOff.id = QStringLiteral("receipt:sale-74:p1");
        cutOff.type = QStringLiteral("receipt");
        cutOff.payload = Json{{"receipt", Json{{"invoice_number", "1-00074"}}}};
        cutOff.status = LocalPrintJobStatus::printing;
        await(PrintCutOffNotices(store).keep({cutOff}));
        start({}, [language](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        terminal->window.resize(1024, 600);
        ASSERT_TRUE(waitUntil([&] { return board().size() == 5; }, 60000))
            << board().join('\n').toStdString();
        ASSERT_TRUE(
            waitUntil([&] { return terminal->window.findChild<QWidget*>(QStringLiteral("EmployeeCard")); }));
        settleUi();

        QMainWindow& window = terminal->window;
        const auto at = [&](const QWidget* widget) {
            return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        };
        const QList<QLabel*> lines = window.findChildren<QLabel*>(QStringLiteral("NoticeBoardLine"));
        ASSERT_EQ(lines.size(), 5);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_GE(lines[i]->height(), lines[i]->heightForWidth(lines[i]->width()))
                << "line " << i << " squeezed: " << lines[i]->text().toStdString();
            for (qsizetype j = i + 1; j < lines.size(); ++j)
                EXPECT_FALSE(at(lines[i]).intersects(at(lines[j]))) << "lines " << i << " and " << j;
        }
        const QWidget* ok = window.findChild<QWidget*>(QStringLiteral("NoticeBoardOk"));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        EXPECT_GE(ok->height(), 44);
        const auto* grid = window.findChild<QAbstractScrollArea*>(QStringLiteral("EmployeeGrid"));
        const QWidget* card = window.findChild<QWidget*>(QStringLiteral("EmployeeCard"));
        ASSERT_TRUE(grid && card);
        EXPECT_GE(grid->viewport()->height(), card->height()) << "no whole card of the staff list shows";
        QTest::mouseClick(const_cast<QWidget*>(ok), Qt::LeftButton);
    }
}

// Jobs a stop cut off are kept until they were shown: an announcer that goes before the screen that
// holds them (the terminal stopped again) leaves them stored, and the next one tells them, once.
TEST(PrintProblemsUi, CutOffJobsAreKeptUntilShown) {
    auto store = std::make_shared<MemoryOfflineStore>();
    auto cutOffs = std::make_shared<PrintCutOffNotices>(store);
    LocalPrintJob cutOff;
    cutOff.id = QStringLiteral("receipt:sale-53:p1");
    cutOff.payload = Json{{"receipt", Json{{"invoice_number", "1-00053"}}}};
    cutOff.status = LocalPrintJobStatus::printing;
    await(cutOffs->keep({cutOff}));
    AnnouncedWindow window("en");
    PrintRunEvents events;
    {
        auto* first = new PrintProblemAnnouncer(
            &events, window.widget(), [] { return false; }, cutOffs);
        first->hold();
        first->tellCutOffsNotYetShown();
        emit events.leftUnknown({cutOff});
        settleUi();
        delete first; // stopped before a board was ready
    }
    EXPECT_EQ(await(cutOffs->untold()).size(), 1u) << "kept: it was never shown";

    {
        auto* shownOnly = new PrintProblemAnnouncer(
            &events, window.widget(), [] { return false; }, cutOffs);
        shownOnly->hold();
        shownOnly->tellCutOffsNotYetShown();
        auto* board = new NoticeBoard(window.widget());
        board->setReady(true);
        ASSERT_TRUE(waitUntil([&] { return board->lines().size() == 1; }));
        settleUi();
        delete board; // stopped while the notice stood on the board, before anyone tapped "OK"
        delete shownOnly;
    }
    EXPECT_EQ(await(cutOffs->untold()).size(), 1u) << "kept: nobody said they had seen it";

    auto* second = new PrintProblemAnnouncer(
        &events, window.widget(), [] { return false; }, cutOffs);
    second->hold();
    second->tellCutOffsNotYetShown();
    auto* board = new NoticeBoard(window.widget());
    board->setReady(true);
    ASSERT_TRUE(waitUntil([&] { return board->lines().size() == 1; }));
    EXPECT_TRUE(board->lines()[0].contains(QStringLiteral("1-00053")));
    board->findChild<QAbstractButton*>(QStringLiteral("NoticeBoardOk"))->click();
    EXPECT_TRUE(waitUntil([&] { return await(cutOffs->untold()).empty(); })) << "seen: it goes";
    emit events.leftUnknown({cutOff});
    EXPECT_TRUE(board->lines().isEmpty()) << "told once";
}
