#include "features/auth/presentation/staff/employee_selection_page.h"
#include "features/cart/data/held_cart_local_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/presentation/invoice_detail_page.h"
#include "features/pos/presentation/cart_parts.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/shift/presentation/shift_cash_page.h"
#include "features/shift/presentation/shift_details_page.h"
#include "features/shift/presentation/shift_history_list.h"
#include "features/shift/presentation/shift_report_output.h"
#include "features/shift/presentation/shift_texts.h"
#include "features/sync/data/sync_service.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/pdf_preview_dialog.h"
#include "support/bidi_layout.h"
#include "support/currency_signs.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/fake_thermal_printer.h"
#include "support/print_fixtures.h"
#include "support/terminal_fixture.h"

#include "core/offline/offline_queue.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tpos;
using tpos::test::DecodedEscPos;
using tpos::test::FakeThermalPrinter;

namespace {
const QString closePath = QStringLiteral("/api/pos/shifts/%1/close");
const QString openPath = QStringLiteral("/api/pos/registers/11/open-shift");

QString plain(QString text) {
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}
} // namespace

// The shift screens on the demo store: the cashier (52, PIN 1234) at "/shift", its history and the
// shift details with the closing report, against the test back-office and a printer on 127.0.0.1.
class ShiftScreensUi : public TerminalFixture {
protected:
    void SetUp() override {
        TerminalFixture::SetUp();
        AppToast::dismissCurrent();
        // The demo cashier may open and close shifts here.
        for (BackofficeJson& member : backoffice->state().staff) {
            if (member["id"] == 52) {
                member["can_open_shift"] = true;
                member["can_close_shift"] = true;
            }
        }
    }

    // Signed in and linked to REG-1 on an earlier run; this run enters the cashier's PIN.
    // `seed` runs on the stored data after the earlier run's sign-in, before this run starts.
    void enterAsCashier(const char* language = "en", const std::function<void()>& seed = {}) {
        signInOnAnEarlierRun();
        if (seed) seed();
        start({}, [language](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        ASSERT_TRUE(reaches("/employee-selection"));
        QPushButton* card = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (QPushButton* button :
                     terminal->root->findChildren<QPushButton*>(QStringLiteral("EmployeeCard"))) {
                    if (button->property("employeeId").toString() == QLatin1String("52") &&
                        button->isVisible())
                        card = button;
                }
                return card != nullptr;
            },
            15000));
        card->click();
        auto* sheet = terminal->root->findChild<PinSheet*>();
        ASSERT_NE(sheet, nullptr);
        for (QChar digit : QStringLiteral("1234"))
            sheet->typeDigit(digit);
        sheet->findChild<QAbstractButton*>(QStringLiteral("PinSheetEnter"))->click();
        ASSERT_TRUE(reaches("/dashboard"));
    }
    void go(const QString& location) { terminal->root->router()->go(location); }
    std::shared_ptr<ShiftStatusController> shifts() {
        return terminal->container.read(shiftStatusControllerProvider);
    }

    ShiftCashPage* cashPage() {
        ShiftCashPage* page = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                page = terminal->root->findChild<ShiftCashPage*>();
                return page != nullptr && page->isVisible();
            },
            15000));
        return page;
    }
    // The details page of this shift (of any shift when empty), loaded.
    ShiftDetailsPage* detailsPage(const QString& id = {}) {
        ShiftDetailsPage* page = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                page = nullptr;
                for (ShiftDetailsPage* candidate : terminal->root->findChildren<ShiftDetailsPage*>()) {
                    if ((id.isEmpty() || candidate->shiftId() == id) && candidate->isVisible())
                        page = candidate;
                }
                return page != nullptr && !page->isLoading();
            },
            15000));
        return page;
    }
    QLineEdit* amountField(QWidget* page) {
        return page->findChild<QLineEdit*>(QStringLiteral("ShiftAmountField"));
    }
    void typeAmount(QWidget* page, const QString& text) {
        QLineEdit* field = amountField(page);
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    void pressSubmit(QWidget* page) {
        auto* submit = page->findChild<AppButton*>(QStringLiteral("ShiftSubmit"));
        ASSERT_NE(submit, nullptr);
        submit->click();
    }
    AppDialog* confirmDialog() {
        AppDialog* dialog = nullptr;
        waitUntil([&] {
            dialog = terminal->root->findChild<AppDialog*>(QStringLiteral("AppConfirmDialog"));
            return dialog != nullptr;
        });
        return dialog;
    }
    void answerConfirm(bool yes) {
        AppDialog* dialog = confirmDialog();
        ASSERT_NE(dialog, nullptr);
        dialog
            ->findChild<QPushButton*>(yes ? QStringLiteral("ConfirmDialogConfirm")
                                          : QStringLiteral("ConfirmDialogCancel"))
            ->click();
    }
    bool barShows(const QString& text, ToastKind tone) {
        return waitUntil(
            [&] {
                AppToast* bar = AppToast::current();
                return bar && bar->message() == text && bar->kind() == tone;
            },
            15000);
    }
    QString amountError(QWidget* page) {
        auto* label = page->findChild<QLabel*>(QStringLiteral("ShiftAmountError"));
        return label && label->isVisible() ? label->text() : QString();
    }
    // Opens a shift through the page with the amount as typed; the opening continues to the selling
    // screen, and the case goes on from the shift page, in close mode.
    void openShiftWith(const QString& amount) {
        ShiftCashPage* page = cashPage();
        typeAmount(page, amount);
        pressSubmit(page);
        backOnTheShiftPage();
    }
    void backOnTheShiftPage() {
        ASSERT_TRUE(reaches("/pos/retail"))
            << "the opening continues to the selling screen: " << location().toStdString();
        go(QStringLiteral("/shift"));
        ShiftCashPage* page = cashPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([&] { return page->closeMode() && !page->isSubmitting(); }, 15000));
    }
    void recordHistory(int count) {
        for (int i = 1; i <= count; ++i) {
            ShiftState shift;
            shift.shiftId = QString::number(1000 + i);
            shift.openedAt = UtcTime::parse(QStringLiteral("2026-12-01T08:00:00Z"))->addSeconds(i * 86400);
            shift.closedAt = shift.openedAt->addSeconds(8 * 3600);
            shift.openingCashFils = 5000;
            shift.closingCashFils = 25000;
            await(store->put(ShiftStatusController::historyCollection, *shift.shiftId, shift.toJson()));
        }
    }
    void sell(const char* uuid, const QString& shiftId, const std::function<void(Json&)>& change = {}) {
        Json record = printfx::invoice(uuid);
        record["shift_id"] = shiftId;
        if (change) change(record);
        await(PosInvoiceLocalRepository(store).save(PosInvoice::fromJson(record)));
    }
    // `count` orders held on the register, the first `withKitchen` of them sent to the kitchen.
    void holdOrders(int count, int withKitchen) {
        HeldCartLocalRepository held(store, std::make_shared<SystemClock>());
        for (int n = 1; n <= count; ++n) {
            HeldCart order;
            order.id = QStringLiteral("held-%1").arg(n);
            order.cart.sessionId = QStringLiteral("session-%1").arg(n);
            CartItem line;
            line.productId = QStringLiteral("7");
            line.name = QStringLiteral("Chicken Shawarma");
            line.quantity = 1;
            line.unitPriceFils = 1500;
            order.cart.items = {line};
            if (n <= withKitchen) order.cart.kitchenDispatchedQuantities = {{QStringLiteral("7"), 1}};
            await(held.put(order));
        }
    }
    // A customer printer of the register at the fake printer (or at a port that refuses).
    void registerPrinter(quint16 port, const char* language = "en") {
        BackofficeJson printer = BackofficeJson::object();
        printer["id"] = "p1";
        printer["name"] = "Front";
        printer["printer_type"] = "network";
        printer["connection_uri"] = QStringLiteral("tcp://127.0.0.1:%1").arg(port).toStdString();
        BackofficeJson settings = BackofficeJson::object();
        settings["usage"] = "customer";
        settings["language"] = language;
        printer["settings_json"] = settings;
        printer["is_active"] = true;
        backoffice->state().printers = BackofficeJson::array({printer});
    }
    // Closes the open shift from the page (zero counted, confirmed) and comes back to "/shift".
    void closeShiftForTheNextCase(ShiftCashPage* page) {
        typeAmount(page, QStringLiteral("0"));
        pressSubmit(page);
        answerConfirm(true);
        ASSERT_TRUE(waitUntil([&] { return !shifts()->state().isOpen(); }, 15000));
        go(QStringLiteral("/shift"));
    }
    QStringList historyIds() {
        QStringList ids;
        for (QWidget* row : terminal->root->findChildren<QWidget*>(QStringLiteral("ShiftHistoryRow"))) {
            if (row->isVisible()) ids << row->property("shiftId").toString();
        }
        return ids;
    }
};

TEST_F(ShiftScreensUi, OpenWithZeroThenCloseConfirmedLeadsToTheDetails) {
    enterAsCashier();
    go(QStringLiteral("/shift"));
    ShiftCashPage* page = cashPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->closeMode());
    EXPECT_EQ(amountField(page)->text(), "0.000") << "the initial amount opens with a zero float";
    pressSubmit(page);
    ASSERT_TRUE(barShows(QStringLiteral("Shift opened successfully."), ToastKind::success));
    ASSERT_TRUE(reaches("/pos/retail"))
        << "\"Open shift and start selling\" continues to the selling screen: " << location().toStdString();
    go(QStringLiteral("/shift"));
    page = cashPage();
    ASSERT_TRUE(waitUntil([&] { return page->closeMode(); }));
    const QString id = shifts()->state().shiftId.value();
    ASSERT_TRUE(waitUntil([&] { return historyIds() == QStringList{id}; }));
    EXPECT_EQ(amountField(page)->text(), "0.000") << "the closing amount is its own text";

    typeAmount(page, QStringLiteral("12,5"));
    page->findChild<QPlainTextEdit*>(QStringLiteral("ShiftClosingNotes"))
        ->setPlainText(QStringLiteral(" all good "));
    pressSubmit(page);
    AppDialog* dialog = confirmDialog();
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(
        plain(texts.join('|'))
            .contains(QStringLiteral("Counted cash: 12.500 KWD\nShift net sales: 0.000 KWD\nOrders: 0")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join('|').contains(leftToRightIsland(QStringLiteral("12.500 KWD"))) &&
                texts.join('|').contains(leftToRightIsland(QStringLiteral("0.000 KWD"))))
        << "the amounts keep their order inside Arabic text";
    answerConfirm(true);
    ASSERT_TRUE(reaches((QStringLiteral("/shift/details/") + id).toUtf8().constData()));
    EXPECT_TRUE(barShows(QStringLiteral("Shift closed successfully."), ToastKind::success));
    const BackofficeJson closed = backoffice->state().shifts[0];
    EXPECT_EQ(closed["status"], "closed");
    EXPECT_EQ(closed["closing_cash_fils"], 12500);
    EXPECT_EQ(closed["notes"], " all good ") << "the notes go as typed";
    ShiftDetailsPage* details = detailsPage();
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(details->shift());
    EXPECT_EQ(details->shift()->closingCashFils, 12500);
}

// The selling screen sends a cashier without an open shift to the shift page with its own address
// as returnTo; opening the shift goes back there. Opened from the shift page itself, the button
// still does what it says and continues to the selling screen.
TEST_F(ShiftScreensUi, OpeningTheShiftContinuesToTheSellingScreen) {
    enterAsCashier();
    go(QStringLiteral("/pos"));
    ASSERT_TRUE(reaches("/shift?returnTo=%2Fpos%2Fretail")) << location().toStdString();
    ShiftCashPage* page = cashPage();
    ASSERT_NE(page, nullptr);
    pressSubmit(page);
    ASSERT_TRUE(reaches("/pos/retail")) << location().toStdString();
    EXPECT_TRUE(shifts()->state().isOpen());
    go(QStringLiteral("/shift"));
    closeShiftForTheNextCase(cashPage());
    ASSERT_TRUE(reaches("/shift"));
    page = cashPage();
    ASSERT_FALSE(page->closeMode());
    pressSubmit(page);
    EXPECT_TRUE(reaches("/pos/retail")) << location().toStdString();
}

// On the low 1024x600 window the "shift opened" message is the one toast at the top: the selling
// screen it continues to keeps Pay and Discount free for the first sale.
TEST_F(ShiftScreensUi, TheShiftOpenedMessageLeavesPayAndDiscountFree) {
    enterAsCashier();
    terminal->window.resize(1024, 600);
    go(QStringLiteral("/pos"));
    ASSERT_TRUE(reaches("/shift?returnTo=%2Fpos%2Fretail")) << location().toStdString();
    pressSubmit(cashPage());
    ASSERT_TRUE(reaches("/pos/retail")) << location().toStdString();
    ASSERT_TRUE(barShows(QStringLiteral("Shift opened successfully."), ToastKind::success));
    RetailCartPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        panel = terminal->root->findChild<RetailCartPanel*>();
        return panel && panel->payButton()->isVisible();
    }));
    settleUi();
    AppToast* toast = AppToast::current();
    ASSERT_NE(toast, nullptr);
    const auto onWindow = [&](const QWidget* widget) {
        return QRect(widget->mapTo(&terminal->window, QPoint(0, 0)), widget->size());
    };
    EXPECT_FALSE(onWindow(toast).intersects(onWindow(panel->payButton()))) << "Pay is free";
    EXPECT_FALSE(onWindow(toast).intersects(onWindow(panel->discountButton()))) << "Discount is free";
    terminal->window.resize(1280, 720);
}

TEST_F(ShiftScreensUi, AmountsAreCheckedBeforeAnythingIsSent) {
    enterAsCashier();
    go(QStringLiteral("/shift"));
    ShiftCashPage* page = cashPage();
    backoffice->clearRequests();
    for (const QString& text : {QStringLiteral("."), QString(), QStringLiteral("1.2.3")}) {
        page->setAmountText(text);
        pressSubmit(page);
        EXPECT_EQ(amountError(page), "Enter a valid amount with no more than three decimal places.")
            << text.toStdString();
    }
    EXPECT_TRUE(backoffice->requestsTo(openPath).isEmpty());
    typeAmount(page, QStringLiteral("-5a,b"));
    EXPECT_EQ(amountField(page)->text(), "5,") << "signs and letters cannot be typed";
    EXPECT_TRUE(amountError(page).isEmpty()) << "an edit clears the error";
    page->findChildren<QPushButton*>(QStringLiteral("ShiftQuickAmount"))[3]->click();
    EXPECT_EQ(amountField(page)->text(), "50.000");
    EXPECT_TRUE(page->findChildren<QPushButton*>(QStringLiteral("ShiftQuickAmount"))[3]->isChecked());
    EXPECT_EQ(page->findChildren<QPushButton*>(QStringLiteral("ShiftQuickAmount"))[0]->text(), "Zero");
}

// The quick amounts of the Arabic page read as every other amount of the interface does (the
// dashboard, the cart and the payment dialog).
TEST_F(ShiftScreensUi, QuickAmountsReadAsEveryOtherAmount) {
    enterAsCashier("ar");
    go(QStringLiteral("/shift"));
    ShiftCashPage* page = cashPage();
    ASSERT_NE(page, nullptr);
    const QList<QPushButton*> chips = page->findChildren<QPushButton*>(QStringLiteral("ShiftQuickAmount"));
    ASSERT_GE(chips.size(), 4);
    for (QPushButton* chip : chips.mid(1)) {
        const Fils fils = chip->property("fils").toLongLong();
        EXPECT_EQ(chip->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                  FilsMoney::formatKwdValue(fils) + QStringLiteral(" د.ك"));
    }
}

TEST_F(ShiftScreensUi, OpeningOfflineShowsTheOfflineTextAndQueuesTheShift) {
    enterAsCashier();
    BackofficeReply dropped;
    dropped.status = 0;
    dropped.drop = true;
    backoffice->script("POST", openPath, dropped, -1);
    go(QStringLiteral("/shift?returnTo=%2Fdashboard"));
    ShiftCashPage* page = cashPage();
    page->setAmountText(QStringLiteral("١٢٫٥"));
    pressSubmit(page);
    ASSERT_TRUE(
        barShows(QStringLiteral("The shift was opened locally and will sync when the connection returns."),
                 ToastKind::warning));
    ASSERT_TRUE(reaches("/dashboard")) << "returnTo after an offline open too";
    EXPECT_EQ(shifts()->state().openingCashFils, 12500);
    EXPECT_TRUE(shifts()->state().syncPending);
    const auto queued = await(terminal->container.read(offlineQueueProvider)->all());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].operation, "open");
    go(QStringLiteral("/shift"));
    page = cashPage();
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("ShiftHeroSyncPending")), nullptr);
}

// Once the synchronisation has brought the offline opening to the server, nothing says it still
// waits: the dashboard's pending operations and its shift pill follow the queue while the dashboard
// stays on screen, and the shift page shows no pending mark.
TEST_F(ShiftScreensUi, OnceTheOpeningIsSynchronisedNothingSaysItWaits) {
    enterAsCashier();
    BackofficeReply dropped;
    dropped.status = 0;
    dropped.drop = true;
    backoffice->script("POST", openPath, dropped, -1);
    go(QStringLiteral("/shift?returnTo=%2Fdashboard"));
    ShiftCashPage* page = cashPage();
    page->setAmountText(QStringLiteral("5"));
    pressSubmit(page);
    ASSERT_TRUE(reaches("/dashboard"));
    const auto shownLabel = [&](const char* name) -> QString {
        for (QLabel* label : terminal->root->findChildren<QLabel*>(QString::fromLatin1(name))) {
            if (label->isVisible()) return label->text();
        }
        return QStringLiteral("<none>");
    };
    ASSERT_TRUE(waitUntil([&] { return shownLabel("DashboardInfoPending") == QLatin1String("1"); }, 15000))
        << shownLabel("DashboardInfoPending").toStdString();
    EXPECT_EQ(shownLabel("DashboardShiftPill"), "Pending sync");

    backoffice->clearScripts();
    const SyncResult result = await(terminal->container.read(syncServiceProvider)->synchronize(false));
    EXPECT_EQ(result.pushed, 1);
    EXPECT_TRUE(waitUntil([&] { return shownLabel("DashboardInfoPending") == QLatin1String("0"); }, 15000))
        << "the count follows the queue without leaving the page: "
        << shownLabel("DashboardInfoPending").toStdString();
    EXPECT_TRUE(
        waitUntil([&] { return shownLabel("DashboardShiftPill") == QLatin1String("Shift open"); }, 15000))
        << shownLabel("DashboardShiftPill").toStdString();
    EXPECT_FALSE(shifts()->state().syncPending);

    go(QStringLiteral("/shift"));
    page = cashPage();
    ASSERT_TRUE(page->closeMode());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("ShiftHeroSyncPending")), nullptr);
    // The stored shift says so too: a restart shows no pending mark either.
    const Json stored =
        await(store->get(ShiftStatusController::currentCollection, ShiftStatusController::currentKey))
            .value();
    EXPECT_EQ(stored.value("sync_pending", true), false);
}

// The opening reaches the server while the cashier counts the drawer on the shift page: the pending
// mark goes, and the field being typed in stays as it is, with the focus and the cursor, so the next
// keys land where the cashier types.
TEST_F(ShiftScreensUi, ASynchronisedOpeningLeavesTheCountBeingTypedAlone) {
    enterAsCashier();
    BackofficeReply dropped;
    dropped.status = 0;
    dropped.drop = true;
    backoffice->script("POST", openPath, dropped, -1);
    go(QStringLiteral("/shift?returnTo=%2Fdashboard"));
    ShiftCashPage* page = cashPage();
    page->setAmountText(QStringLiteral("5"));
    pressSubmit(page);
    ASSERT_TRUE(reaches("/dashboard"));
    go(QStringLiteral("/shift"));
    page = cashPage();
    ASSERT_TRUE(page->closeMode());
    const auto markShown = [&] {
        for (QLabel* mark : page->findChildren<QLabel*>(QStringLiteral("ShiftHeroSyncPending"))) {
            if (mark->isVisible()) return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(markShown));

    const QPointer<QLineEdit> field = amountField(page);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    typeAmount(page, QStringLiteral("12"));
    const auto notes =
        QPointer<QPlainTextEdit>(page->findChild<QPlainTextEdit*>(QStringLiteral("ShiftClosingNotes")));
    ASSERT_NE(notes, nullptr);
    notes->setPlainText(QStringLiteral("Float counted twice"));

    backoffice->clearScripts();
    const SyncResult result = await(terminal->container.read(syncServiceProvider)->synchronize(false));
    EXPECT_EQ(result.pushed, 1);
    ASSERT_TRUE(waitUntil([&] { return !shifts()->state().syncPending && !markShown(); }, 15000))
        << "the mark goes once the opening is on the server";
    ASSERT_TRUE(field) << "the field being typed in was replaced";
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->window()->focusWidget(), field.data()) << "the field lost the focus";
    EXPECT_EQ(field->cursorPosition(), 2);
    QTest::keyClicks(field, QStringLiteral("5"));
    EXPECT_EQ(page->amountText(), "125");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->toPlainText(), "Float counted twice");
}

// A refusal of the server is shown as the server's message; the shift stays open and nothing is
// reported as saved offline.
TEST_F(ShiftScreensUi, ARefusedCloseShowsTheServersMessageNeverSavedOffline) {
    enterAsCashier();
    go(QStringLiteral("/shift"));
    openShiftWith(QStringLiteral("5"));
    const QString id = shifts()->state().shiftId.value();
    ShiftCashPage* page = cashPage();
    for (int status : {403, 422}) {
        AppToast::dismissCurrent();
        backoffice->script("POST", closePath.arg(id),
                           TestBackoffice::fail(status, QStringLiteral("forbidden"),
                                                QStringLiteral("لا يمكن إغلاق الوردية الآن")));
        pressSubmit(page);
        answerConfirm(true);
        ASSERT_TRUE(waitUntil([&] {
            return amountError(page) == QStringLiteral("لا يمكن إغلاق الوردية الآن");
        })) << status
            << " " << amountError(page).toStdString();
        EXPECT_FALSE(page->isSubmitting());
        EXPECT_TRUE(shifts()->state().isOpen()) << status;
        EXPECT_EQ(AppToast::current(), nullptr) << "no result bar, offline or other";
        EXPECT_EQ(location(), "/shift");
    }
    EXPECT_TRUE(await(terminal->container.read(offlineQueueProvider)->all()).empty());
}

// Closed already on the server (another terminal, the back-office): the cashier is told so and the
// page moves on to the details instead of refusing every later try.
TEST_F(ShiftScreensUi, AShiftTheServerClosedAlreadyTellsTheCashierAndMovesOn) {
    enterAsCashier();
    go(QStringLiteral("/shift"));
    openShiftWith(QStringLiteral("5"));
    const QString id = shifts()->state().shiftId.value();
    backoffice->state().shifts[0]["status"] = "closed";
    pressSubmit(cashPage());
    answerConfirm(true);
    ASSERT_TRUE(barShows(
        QStringLiteral("This shift was already closed on the server; it is now closed on this device too."),
        ToastKind::success));
    ASSERT_TRUE(reaches((QStringLiteral("/shift/details/") + id).toUtf8().constData()));
    EXPECT_TRUE(shifts()->state().isEmpty());
}

TEST_F(ShiftScreensUi, DecliningTheCloseChangesNothing) {
    enterAsCashier();
    go(QStringLiteral("/shift"));
    openShiftWith(QStringLiteral("5"));
    ShiftCashPage* page = cashPage();
    typeAmount(page, QStringLiteral("7.250"));
    backoffice->clearRequests();
    pressSubmit(page);
    answerConfirm(false);
    settleUi();
    EXPECT_TRUE(shifts()->state().isOpen());
    EXPECT_EQ(amountField(page)->text(), "7.250");
    EXPECT_FALSE(page->isSubmitting());
    EXPECT_TRUE(backoffice->requestsTo(closePath.arg(shifts()->state().shiftId.value())).isEmpty())
        << "no close sent";
}

// Held orders still open when the shift closes are named before the close: the summary says how
// many there are and how many the kitchen has, and leads to them; the confirmation says it again,
// and the close is still possible.
TEST_F(ShiftScreensUi, TheCloseTellsOfHeldOrdersStillOpen) {
    enterAsCashier();
    go(QStringLiteral("/shift"));
    openShiftWith(QStringLiteral("5"));
    holdOrders(3, 2);
    go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(reaches("/dashboard"));
    go(QStringLiteral("/shift"));
    ShiftCashPage* page = cashPage();
    QLabel* notice = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        notice = page->findChild<QLabel*>(QStringLiteral("ShiftOpenOrdersText"));
        return notice && notice->isVisible();
    }));
    EXPECT_EQ(plain(notice->text()), QStringLiteral("Held orders still open: 3 (with the kitchen: 2)"));

    typeAmount(page, QStringLiteral("0"));
    pressSubmit(page);
    AppDialog* dialog = confirmDialog();
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << plain(label->text());
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("Held orders still open: 3 (with the kitchen: 2)")))
        << texts.join('|').toStdString();
    answerConfirm(false);
    settleUi();
    ASSERT_TRUE(shifts()->state().isOpen());

    auto* way = page->findChild<AppButton*>(QStringLiteral("ShiftOpenOrdersGo"));
    ASSERT_NE(way, nullptr);
    way->click();
    ASSERT_TRUE(reaches("/pos/retail")) << "the held orders are on the selling screen";

    go(QStringLiteral("/shift"));
    page = cashPage();
    closeShiftForTheNextCase(page);
    EXPECT_FALSE(shifts()->state().isOpen()) << "the close stays possible";
    EXPECT_EQ(await(HeldCartLocalRepository(store, std::make_shared<SystemClock>()).all()).size(), 3u)
        << "the held orders stay held";
}

// The held orders' line says only what applies to the register: a shop's orders are never with a
// kitchen, so it names none; a restaurant names how many of its orders the kitchen has, in either
// language.
TEST_F(ShiftScreensUi, TheHeldOrdersLineNamesTheKitchenOnlyWhereItHasSome) {
    struct Case {
        const char* mode;
        int held;
        int withKitchen;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {"retail_scanner", 2, 0, "Held orders still open: 2", "طلبات معلقة ما زالت مفتوحة: 2"},
        {"restaurant_cafe", 3, 2, "Held orders still open: 3 (with the kitchen: 2)",
         "طلبات معلقة ما زالت مفتوحة: 3 (لدى المطبخ منها: 2)"},
        {"restaurant_cafe", 2, 0, "Held orders still open: 2", "طلبات معلقة ما زالت مفتوحة: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.withKitchen) + " with the kitchen");
        backoffice->state().posMode = c.mode;
        enterAsCashier("en", [&] {
            ShiftState open;
            open.shiftId = QStringLiteral("77");
            open.openedAt = UtcTime::parse(QStringLiteral("2026-12-14T08:00:00Z"));
            open.openedByEmployeeId = QStringLiteral("52");
            await(store->put(ShiftStatusController::currentCollection, ShiftStatusController::currentKey,
                             open.toJson()));
            HeldCartLocalRepository held(store, std::make_shared<SystemClock>());
            for (const HeldCart& order : await(held.all()))
                await(held.remove(order.id));
            holdOrders(c.held, c.withKitchen);
        });
        for (const char* language : {"en", "ar"}) {
            terminal->container.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
            go(QStringLiteral("/dashboard"));
            ASSERT_TRUE(reaches("/dashboard"));
            go(QStringLiteral("/shift"));
            ShiftCashPage* page = cashPage();
            ASSERT_NE(page, nullptr);
            QLabel* line = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                line = page->findChild<QLabel*>(QStringLiteral("ShiftOpenOrdersText"));
                return line && line->isVisible();
            }));
            const bool arabic = QLatin1String(language) == QLatin1String("ar");
            EXPECT_EQ(plain(line->text()), QString::fromUtf8(arabic ? c.arabic : c.english)) << language;
        }
    }
}

// An opening still waiting for the server keeps the shift page busy: leaving and coming back does
// not offer a second opening, and only one shift is opened and queued.
TEST_F(ShiftScreensUi, AnOpeningInProgressKeepsThePageBusyWhereverItIsOpened) {
    enterAsCashier();
    BackofficeReply late = TestBackoffice::fail(503, QStringLiteral("unavailable"), QStringLiteral("busy"));
    late.delayMs = 4000; // time enough to leave the page and come back on a loaded machine
    backoffice->script("POST", openPath, late, 2);
    go(QStringLiteral("/shift"));
    ShiftCashPage* first = cashPage();
    typeAmount(first, QStringLiteral("10"));
    pressSubmit(first);
    ASSERT_TRUE(waitUntil([&] { return first->isSubmitting(); }));
    go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(reaches("/dashboard"));
    go(QStringLiteral("/shift"));
    ShiftCashPage* second = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            second = terminal->root->findChild<ShiftCashPage*>();
            return second && second->isVisible() && second != first;
        },
        15000));
    auto* submit = second->findChild<AppButton*>(QStringLiteral("ShiftSubmit"));
    ASSERT_NE(submit, nullptr);
    EXPECT_TRUE(submit->isBusy()) << "the page opened meanwhile shows the opening under way";
    EXPECT_FALSE(amountField(second)->isEnabled());
    typeAmount(second, QStringLiteral("20"));
    pressSubmit(second);
    // The page builds its form anew on every change of the shift: the button is looked up again.
    ASSERT_TRUE(waitUntil(
        [&] {
            AppButton* current = nullptr;
            for (AppButton* button : second->findChildren<AppButton*>(QStringLiteral("ShiftSubmit"))) {
                if (button->isVisible()) current = button;
            }
            return shifts()->state().isOpen() && second->closeMode() && current && !current->isBusy();
        },
        15000));
    EXPECT_EQ(shifts()->state().openingCashFils, 10000) << "the first opening, and only it";
    const auto queued = await(terminal->container.read(offlineQueueProvider)->all());
    EXPECT_EQ(queued.size(), 1u) << "one opening queued";
    EXPECT_EQ(backoffice->requestsTo(openPath).size(), 1) << "one opening sent";
}

// An amount far beyond what one till holds is asked about before it is used; confirmed, it is kept
// exactly as typed; declined, nothing happens.
TEST_F(ShiftScreensUi, AnAmountBeyondOneTillIsConfirmedFirst) {
    enterAsCashier();
    go(QStringLiteral("/shift"));
    ShiftCashPage* page = cashPage();
    typeAmount(page, QStringLiteral("1000"));
    backoffice->clearRequests();
    pressSubmit(page);
    backOnTheShiftPage();
    EXPECT_EQ(shifts()->state().openingCashFils, 1'000'000) << "1,000.000 KWD opens without a question";
    EXPECT_EQ(terminal->root->findChild<AppDialog*>(QStringLiteral("AppConfirmDialog")), nullptr);
    closeShiftForTheNextCase(cashPage());

    page = cashPage();
    typeAmount(page, QStringLiteral("99999999999999"));
    backoffice->clearRequests();
    pressSubmit(page);
    AppDialog* dialog = confirmDialog();
    ASSERT_NE(dialog, nullptr) << "a float of almost 100 trillion dinars is asked about";
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << plain(label->text());
    EXPECT_TRUE(
        texts.join('|').contains(QStringLiteral("99999999999999.000 KWD is more than a till usually holds")))
        << texts.join('|').toStdString();
    answerConfirm(false);
    settleUi();
    EXPECT_FALSE(shifts()->state().isOpen());
    EXPECT_TRUE(backoffice->requestsTo(openPath).isEmpty()) << "declined: nothing sent";
    EXPECT_EQ(amountField(page)->text(), "99999999999999") << "the typed amount stays";

    pressSubmit(page);
    answerConfirm(true);
    backOnTheShiftPage();
    page = cashPage();
    EXPECT_EQ(shifts()->state().openingCashFils, 99'999'999'999'999'000LL) << "confirmed: the exact value";

    // The counted cash is asked about the same way, before the closing confirmation.
    typeAmount(page, QStringLiteral("5000"));
    pressSubmit(page);
    dialog = confirmDialog();
    ASSERT_NE(dialog, nullptr);
    texts.clear();
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << plain(label->text());
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("5000.000 KWD is more than a till usually holds")))
        << texts.join('|').toStdString();
    answerConfirm(false);
    settleUi();
    EXPECT_TRUE(shifts()->state().isOpen()) << "declined: the shift stays open";
}

// At 1280x720 the status panel of close mode shows its heading without scrolling, in both languages,
// beside a pre-close summary with sales by three payment methods, each named as the shift report
// names it in that language (a KNET tender rung up in English reads "كي نت" in Arabic).
TEST_F(ShiftScreensUi, TheCloseModeHeadingShowsAt1280x720) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        enterAsCashier(language);
        terminal->window.resize(1280, 720);
        go(QStringLiteral("/shift"));
        openShiftWith(QStringLiteral("5"));
        const QString id = shifts()->state().shiftId.value();
        for (const char* method : {"cash", "knet", "card"}) {
            sell(method, id, [method](Json& invoice) {
                invoice["payments"][0]["method"] = method;
                if (QLatin1String(method) == QLatin1String("knet")) invoice["payments"][0]["label"] = "KNET";
            });
        }
        go(QStringLiteral("/dashboard"));
        ASSERT_TRUE(reaches("/dashboard"));
        go(QStringLiteral("/shift"));
        ShiftCashPage* page = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                page = cashPage();
                return page &&
                       page->findChildren<QWidget*>(QStringLiteral("ShiftSummaryPaymentRow")).size() == 3;
            },
            15000));
        settleUi();
        QStringList names;
        for (QLabel* name : page->findChildren<QLabel*>(QStringLiteral("ShiftSummaryPaymentName")))
            names << name->text();
        names.sort();
        QStringList expected =
            QLatin1String(language) == QLatin1String("en")
                ? QStringList{QStringLiteral("Cash"), QStringLiteral("KNET"), QStringLiteral("Card")}
                : QStringList{QStringLiteral("نقدي"), QStringLiteral("كي نت"), QStringLiteral("بطاقة")};
        expected.sort();
        EXPECT_EQ(names, expected);
        auto* heading = page->findChild<QLabel*>(QStringLiteral("ShiftHeroHeading"));
        ASSERT_NE(heading, nullptr);
        ASSERT_TRUE(waitUntil([&] { return heading->isVisible(); }));
        auto* scroll = qobject_cast<QScrollArea*>(page->findChild<QScrollArea*>());
        ASSERT_NE(scroll, nullptr);
        QWidget* viewport = scroll->viewport();
        const QRect shown(heading->mapTo(viewport, QPoint(0, 0)), heading->size());
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << "at the top of the page";
        EXPECT_TRUE(viewport->rect().contains(shown))
            << "the heading at " << shown.y() << ".." << shown.bottom() << " of a view " << viewport->height()
            << " high";
        EXPECT_EQ(heading->text(), QLatin1String(language) == QLatin1String("en")
                                       ? QStringLiteral("Finish the work day")
                                       : QStringLiteral("إنهاء يوم العمل"));
        await(shifts()->closeShift(0, QString()));
    }
}

// The summary's calculation line reads right to left in Arabic, part after part, while each amount
// inside it reads left to right.
TEST_F(ShiftScreensUi, TheCalculationLineReadsInTheReadingDirection) {
    enterAsCashier("ar");
    go(QStringLiteral("/shift"));
    openShiftWith(QStringLiteral("5"));
    sell("calculation-sale", shifts()->state().shiftId.value());
    go(QStringLiteral("/dashboard"));
    go(QStringLiteral("/shift"));
    ShiftCashPage* page = cashPage();
    QLabel* calculation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        calculation = page->findChild<QLabel*>(QStringLiteral("ShiftSummaryCalculation"));
        return calculation != nullptr;
    }));
    const QString text = calculation->text();
    QList<qsizetype> amounts; // the first digit of each amount
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QChar(0x2066)) amounts << i + 1;
    }
    ASSERT_EQ(amounts.size(), 4) << "gross, discounts, refunds and net, each its own island: "
                                 << text.toStdString();
    ASSERT_EQ(calculation->layoutDirection(), Qt::RightToLeft);
    tpos::testing::LaidOutLine line(text, Qt::RightToLeft, calculation->font());
    const qsizetype discountsWord = text.indexOf(QStringLiteral("خصومات"));
    const qsizetype refundsWord = text.indexOf(QStringLiteral("مرتجعات"));
    ASSERT_GT(discountsWord, 0);
    EXPECT_TRUE(line.leftOf(amounts[1], amounts[0])) << "discounts come after the gross, to its left";
    EXPECT_TRUE(line.leftOf(discountsWord, amounts[1]));
    EXPECT_TRUE(line.leftOf(amounts[2], discountsWord));
    EXPECT_TRUE(line.leftOf(refundsWord, amounts[2]));
    EXPECT_TRUE(line.leftOf(amounts[3], refundsWord)) << "the net ends the line";
    for (const qsizetype amount : amounts) {
        EXPECT_TRUE(line.leftOf(amount, text.indexOf(QStringLiteral("د.ك"), amount)))
            << "digits before the currency sign";
    }
}

// In Arabic a synchronised sale is listed by its receipt's order number, which starts at the
// right edge like the Arabic line under it (a number alone would otherwise sit on the left).
TEST_F(ShiftScreensUi, ArabicInvoiceRowsShowTheReceiptNumberFromTheRight) {
    const QString id = QStringLiteral("1001");
    enterAsCashier("ar", [&] {
        recordHistory(1);
        sell("synced", id, [](Json& r) { r["invoice_number"] = "INV-1004"; });
    });
    go(QStringLiteral("/shift/details/") + id);
    ShiftDetailsPage* page = detailsPage();
    ASSERT_NE(page, nullptr);
    QLabel* title = page->findChild<QLabel*>(QStringLiteral("ShiftInvoiceTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "1-00007");
    EXPECT_TRUE(title->alignment().testFlag(Qt::AlignRight) && title->alignment().testFlag(Qt::AlignAbsolute))
        << "alignment " << int(title->alignment());
}

TEST_F(ShiftScreensUi, HistoryPagesByTen) {
    enterAsCashier("ar", [&] { recordHistory(11); });
    go(QStringLiteral("/shift"));
    ASSERT_TRUE(waitUntil([&] { return historyIds().size() == 10; }));
    EXPECT_EQ(historyIds().first(), "1011") << "newest first";
    auto* bar = terminal->root->findChild<ShiftPaginationBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->pageLabel()->text(), "صفحة 1 من 2");
    EXPECT_FALSE(bar->previousButton()->isEnabled());
    EXPECT_FALSE(bar->previousButton()->property("pointsLeft").toBool())
        << "right to left: previous points right";
    EXPECT_GT(bar->previousButton()->mapTo(bar, QPoint()).x(), bar->nextButton()->mapTo(bar, QPoint()).x())
        << "and stands at the right end";
    bar->nextButton()->click();
    ASSERT_TRUE(waitUntil([&] { return historyIds() == QStringList{"1001"}; }));
    bar = terminal->root->findChild<ShiftPaginationBar*>();
    EXPECT_EQ(bar->pageLabel()->text(), "صفحة 2 من 2");
    EXPECT_FALSE(bar->nextButton()->isEnabled());

    // A shift opened while page 2 shows: back on the shift page, page 1 with the new shift first.
    openShiftWith(QStringLiteral("0"));
    const QString id = shifts()->state().shiftId.value();
    ASSERT_TRUE(waitUntil([&] { return historyIds().size() == 10 && historyIds().first() == id; }));
    auto* row = terminal->root->findChildren<QWidget*>(QStringLiteral("ShiftHistoryRow")).first();
    EXPECT_TRUE(row->findChild<QLabel*>(QStringLiteral("ShiftHistoryRowTimes"))
                    ->text()
                    .endsWith(QStringLiteral(" — مفتوحة")));
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("ShiftHistoryRowClosing")), nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(reaches((QStringLiteral("/shift/details/") + id).toUtf8().constData()));
}

TEST_F(ShiftScreensUi, ExactlyTenShiftsNeedNoPaging) {
    enterAsCashier("en", [&] { recordHistory(10); });
    go(QStringLiteral("/shift"));
    ASSERT_TRUE(waitUntil([&] { return historyIds().size() == 10; }));
    EXPECT_EQ(terminal->root->findChild<ShiftPaginationBar*>(), nullptr);
    EXPECT_EQ(ShiftHistoryList::detailsPath(QStringLiteral(" a/b c ")), "/shift/details/a%2Fb%20c");
    EXPECT_EQ(ShiftHistoryList::detailsPath(QStringLiteral("  ")), "");
}

// The English report names the register and the staff in English where the register context and
// the stored staff have English names; a name the terminal cannot look up shows as stored.
TEST_F(ShiftScreensUi, TheReportNamesRegisterAndStaffInTheScreensLanguage) {
    const QString id = QStringLiteral("1001");
    enterAsCashier("en", [&] {
        ShiftState shift;
        shift.shiftId = id;
        shift.openedAt = UtcTime::parse(QStringLiteral("2026-12-01T08:00:00Z"));
        shift.closedAt = shift.openedAt->addSeconds(8 * 3600);
        shift.openedByEmployeeId = QStringLiteral("52");
        shift.openedByEmployeeName = QStringLiteral("أحمد الكاشير");
        shift.closedByEmployeeId = QStringLiteral("77");
        shift.closedByEmployeeName = QStringLiteral("Huda");
        await(store->put(ShiftStatusController::historyCollection, id, shift.toJson()));
        for (const char* uuid : {"ahmad-1", "ahmad-2"}) {
            sell(uuid, id, [](Json& r) {
                r["cashier_id"] = "52";
                r["cashier_name"] = "أحمد الكاشير";
                r["register_id"] = "11";
                r["register_name"] = "الكاشير الرئيسي";
            });
        }
        sell("unknown", id, [](Json& r) {
            r["cashier_id"] = "77";
            r["cashier_name"] = "Huda";
        });
    });
    go(QStringLiteral("/shift/details/") + id);
    ShiftDetailsPage* page = detailsPage();
    ASSERT_NE(page, nullptr);
    const auto chip = [&](const char* name) {
        auto* label = page->findChild<QLabel*>(QStringLiteral("ShiftChip") + QLatin1String(name));
        return label ? plain(label->text()) : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return chip("OpenedBy") == QStringLiteral("Opened by: Ahmad (Cashier)"); }))
        << chip("OpenedBy").toStdString();
    EXPECT_EQ(chip("ClosedBy"), QStringLiteral("Closed by: Huda"));
    EXPECT_TRUE(chip("Cashier").contains(QStringLiteral("Ahmad (Cashier)"))) << chip("Cashier").toStdString();
    EXPECT_TRUE(chip("Cashier").contains(QStringLiteral("Huda")));
    EXPECT_TRUE(chip("Register").contains(QStringLiteral("Main Register"))) << chip("Register").toStdString();
    for (const char* name : {"Register", "Cashier", "OpenedBy", "ClosedBy"})
        EXPECT_FALSE(chip(name).contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]"))))
            << name;
}

// The figures and the payment table against the report computed from the same invoices; a tap on
// an invoice opens its details and back returns here.
TEST_F(ShiftScreensUi, DetailsShowTheShiftsFiguresAndInvoices) {
    const QString id = QStringLiteral("1001");
    enterAsCashier("en", [&] {
        recordHistory(1);
        sell("cash-1", id);
        sell("split", id, [](Json& r) {
            r["total_fils"] = 3000;
            r["payment_method"] = "mixed";
            r["discount_fils"] = 200;
            r["payments"] =
                Json::parse(R"([{"method":"cash","amount_fils":1000},{"method":"knet","amount_fils":2000}])");
            r["created_at"] = "2026-03-01T11:00:00.000Z";
            r["invoice_number"] = "INV-1014"; // the server's number, once synchronised
            r["queue_number"] = "26001-T001-00008";
        });
        sell("voided", id, [](Json& r) {
            r["status"] = "voided";
            r["created_at"] = "2026-03-01T09:00:00.000Z";
        });
        sell("refunded", id, [](Json& r) {
            r["status"] = "partiallyRefunded";
            r["refunded_amount_fils"] = 500;
            r["queue_number"] = nullptr;
            r["payment_method"] = "custom_1007"; // added on the payment dialog as "Talabat"
            r["payments"][0]["method"] = "custom_1007";
            r["payments"][0]["label"] = "Talabat";
            r["created_at"] = "2026-03-01T12:00:00.000Z";
        });
        sell("other-shift", QStringLiteral("1002"));
    });
    go(QStringLiteral("/shift/details/") + id);
    ShiftDetailsPage* page = detailsPage();
    ASSERT_NE(page, nullptr);
    const ShiftCloseReport report = ShiftCloseReport::fromInvoices(page->invoices());
    EXPECT_EQ(report.orderCount, 3);
    QMap<QString, QString> figures;
    for (QWidget* tile : page->findChildren<QWidget*>(QStringLiteral("ShiftFigure")))
        figures[tile->property("figureLabel").toString()] =
            plain(tile->findChild<QLabel*>(QStringLiteral("ShiftFigureValue"))->text());
    EXPECT_EQ(figures["Gross before discounts"], FilsMoney::formatKwd(report.grossTotalFils, "en"));
    EXPECT_EQ(figures["Gross before discounts"], "6.200 KWD");
    EXPECT_EQ(figures["Discounts"], "0.200 KWD");
    EXPECT_EQ(figures["Order count"], "3");
    EXPECT_EQ(figures["Orders paid with cash"], "2");
    EXPECT_EQ(figures["Refunds"], "0.500 KWD");
    EXPECT_EQ(figures["Shift net sales"], "5.500 KWD");
    QStringList rows;
    for (QLabel* name : page->findChildren<QLabel*>(QStringLiteral("ShiftPaymentRowName")))
        rows << name->text();
    EXPECT_EQ(rows, (QStringList{"Cash", "KNET", "Talabat"}))
        << "largest total first; an added method by its name";
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("ShiftPaymentFinalCount"))->text(), "4")
        << "the split sale is a payment under cash and one under KNET";
    EXPECT_EQ(plain(page->findChild<QLabel*>(QStringLiteral("ShiftPaymentFinalTotal"))->text()), "5.500 KWD");

    QStringList titles;
    for (QLabel* title : page->findChildren<QLabel*>(QStringLiteral("ShiftInvoiceTitle")))
        titles << title->text();
    EXPECT_EQ(titles.size(), 4) << "the voided sale is listed, the other shift's is not";
    EXPECT_EQ(titles.first(), "Offline invoice #REFUND")
        << "newest first; without a number its short local id";
    // A sale is listed by the order number printed on its receipt, synchronised or not.
    EXPECT_EQ(titles.mid(1), (QStringList{"1-00008", "1-00007", "1-00007"}))
        << titles.join(" | ").toStdString();
    const QString subtitle =
        page->findChildren<QLabel*>(QStringLiteral("ShiftInvoiceSubtitle")).first()->text();
    EXPECT_TRUE(subtitle.contains("Talabat") && !subtitle.contains("custom_")) << subtitle.toStdString();
    QStringList amounts;
    for (QLabel* amount : page->findChildren<QLabel*>(QStringLiteral("ShiftInvoiceAmount")))
        amounts << plain(amount->text());
    EXPECT_EQ(amounts.first(), "1.000 KWD") << "total less the refund";

    auto* row = page->findChildren<QWidget*>(QStringLiteral("ShiftInvoiceRow")).first();
    QTest::mouseClick(row, Qt::LeftButton);
    auto* detail = qobject_cast<InvoiceDetailPage*>(terminal->root->router()->currentPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->invoice().localOfflineUuid, "refunded");
    EXPECT_EQ(location(), QStringLiteral("/shift/details/") + id) << "no path change";
    detail->findChild<QToolButton*>(QStringLiteral("InvoiceDetailBack"))->click();
    ASSERT_TRUE(waitUntil([&] { return terminal->root->router()->currentPage() != detail; }));
    EXPECT_TRUE(page->isVisible());
}

// A sale split between cash and KNET is one order and a payment under each method. The per-method
// figures count payments and say so, add up to their total row, and a note tells why they come to
// more than the orders; the count of orders with cash is named for what it is. The same on the close
// screen and the details, in both languages.
TEST_F(ShiftScreensUi, ASplitSaleIsOneOrderAndAPaymentUnderEachMethod) {
    enterAsCashier();
    go(QStringLiteral("/shift"));
    openShiftWith(QStringLiteral("0"));
    const QString id = shifts()->state().shiftId.value();
    sell("cash-only", id);
    sell("split", id, [](Json& r) {
        r["total_fils"] = 3000;
        r["payment_method"] = "mixed";
        r["payments"] =
            Json::parse(R"([{"method":"cash","amount_fils":1000},{"method":"knet","amount_fils":2000}])");
    });
    sell("knet-only", id, [](Json& r) {
        r["payment_method"] = "knet";
        r["payments"][0]["method"] = "knet";
    });
    struct Case {
        const char* language;
        const char* cashOrders;
        const char* twoPayments;
        const char* paymentsHead;
        const char* note;
    };
    const Case cases[] = {
        {"en", "Orders paid with cash", "2 payments", "Payments",
         "An order paid with more than one method is a payment under each of them."},
        {"ar", "عدد الطلبات المدفوعة نقدًا", "دفعتان", "عدد الدفعات",
         "الطلب المدفوع بأكثر من طريقة يُحسب دفعةً تحت كل طريقة منها."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        terminal->container.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(c.language)));
        go(QStringLiteral("/dashboard"));
        ASSERT_TRUE(reaches("/dashboard"));
        go(QStringLiteral("/shift"));
        ShiftCashPage* page = cashPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil(
            [&] { return page->findChild<QWidget*>(QStringLiteral("ShiftSummaryTiles")) != nullptr; }));
        QMap<QString, QString> tiles;
        for (QWidget* tile : page->findChildren<QWidget*>(QStringLiteral("ShiftSummaryMetric")))
            tiles[tile->property("metricLabel").toString()] =
                plain(tile->findChild<QLabel*>(QStringLiteral("ShiftSummaryMetricValue"))->text());
        EXPECT_EQ(tiles.value(QString::fromUtf8(c.cashOrders)), "2") << tiles.keys().join('|').toStdString();
        QStringList counts;
        for (QLabel* count : page->findChildren<QLabel*>(QStringLiteral("ShiftSummaryPaymentCount")))
            counts << count->text();
        EXPECT_EQ(counts, (QStringList{QString::fromUtf8(c.twoPayments), QString::fromUtf8(c.twoPayments)}));
        auto* note = page->findChild<QLabel*>(QStringLiteral("ShiftSplitPaymentsNote"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QString::fromUtf8(c.note));

        go(QStringLiteral("/shift/details/") + id);
        ShiftDetailsPage* details = detailsPage(id);
        ASSERT_NE(details, nullptr);
        QMap<QString, QString> figures;
        for (QWidget* tile : details->findChildren<QWidget*>(QStringLiteral("ShiftFigure")))
            figures[tile->property("figureLabel").toString()] =
                plain(tile->findChild<QLabel*>(QStringLiteral("ShiftFigureValue"))->text());
        EXPECT_EQ(figures.value(QString::fromUtf8(c.cashOrders)), "2");
        EXPECT_EQ(details->findChild<QLabel*>(QStringLiteral("ShiftPaymentHeaderCount"))->text(),
                  QString::fromUtf8(c.paymentsHead));
        QStringList rowCounts;
        for (QLabel* count : details->findChildren<QLabel*>(QStringLiteral("ShiftPaymentRowCount")))
            rowCounts << count->text();
        EXPECT_EQ(rowCounts, (QStringList{"2", "2"}));
        EXPECT_EQ(details->findChild<QLabel*>(QStringLiteral("ShiftPaymentFinalCount"))->text(), "4")
            << "the total row adds up its column";
        auto* detailsNote = details->findChild<QLabel*>(QStringLiteral("ShiftSplitPaymentsNote"));
        ASSERT_NE(detailsNote, nullptr);
        EXPECT_EQ(detailsNote->text(), QString::fromUtf8(c.note));
    }
}

TEST_F(ShiftScreensUi, DetailsOfAnUnknownShiftAndManyInvoices) {
    enterAsCashier("en", [&] {
        sell("lonely", QStringLiteral("77"));
        recordHistory(1);
        for (int i = 0; i < 21; ++i)
            sell(QStringLiteral("inv-%1").arg(i).toUtf8().constData(), QStringLiteral("1001"));
    });
    go(QStringLiteral("/shift/details/77"));
    ShiftDetailsPage* page = detailsPage();
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("ShiftNotFound")), nullptr)
        << "invoices alone do not make a shift";
    EXPECT_FALSE(page->findChild<AppButton*>(QStringLiteral("ShiftReportPrint"))->isEnabled());

    go(QStringLiteral("/shift/details/1001"));
    page = detailsPage(QStringLiteral("1001"));
    auto* bar = page->findChild<ShiftPaginationBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->pageLabel()->text(), "Page 1 of 3");
    bar->nextButton()->click();
    settleUi();
    bar = page->findChild<ShiftPaginationBar*>();
    EXPECT_EQ(bar->pageLabel()->text(), "Page 2 of 3");
    bar->nextButton()->click();
    settleUi();
    EXPECT_EQ(page->invoicePage(), 2);
    sell("inv-new", QStringLiteral("1001"));
    page->findChild<AppButton*>(QStringLiteral("ShiftDetailsRefresh"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->invoices().size() == 22; }));
    EXPECT_EQ(page->invoicePage(), 0) << "a new number of invoices returns to the first page";
}

// The report printed on the register's printer, read back with the independent decoder; a
// printer that refuses leaves a failed job and the warning a receipt gets: it prints by itself once
// the printer is back (so pressing again is not needed, and would print it twice).
TEST_F(ShiftScreensUi, TheClosingReportPrintsAndARefusingPrinterIsReported) {
    FakeThermalPrinter printer;
    registerPrinter(printer.port());
    enterAsCashier("en", [&] {
        recordHistory(1);
        sell("cash-1", QStringLiteral("1001"));
    });
    go(QStringLiteral("/shift/details/1001"));
    ShiftDetailsPage* page = detailsPage();
    page->findChild<AppButton*>(QStringLiteral("ShiftReportPrint"))->click();
    ASSERT_TRUE(
        barShows(QStringLiteral("The shift closing report was printed successfully."), ToastKind::success));
    ASSERT_TRUE(printer.waitForJobs(1));
    const DecodedEscPos decoded = DecodedEscPos::decode(printer.jobs().first());
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_GT(decoded.height, 400) << "a whole report, not a blank strip";
    EXPECT_GT(decoded.blackDots(), 1000);

    printer.refuse();
    AppToast::dismissCurrent();
    page->findChild<AppButton*>(QStringLiteral("ShiftReportPrint"))->click();
    ASSERT_TRUE(barShows(QStringLiteral("The report of shift \u20661001\u2069 did not print: printer "
                                        "“\u2068Front\u2069” cannot be reached. It will print by itself when "
                                        "the printer is back."),
                         ToastKind::warning));
    const std::vector<LocalPrintJob> jobs = await(terminal->container.read(printerServiceProvider)->jobs());
    ASSERT_EQ(jobs.size(), 2u) << "every press stores a new job";
    EXPECT_NE(jobs[0].id, jobs[1].id);
    const auto failed = std::count_if(jobs.begin(), jobs.end(), [](const LocalPrintJob& job) {
        return job.status == LocalPrintJobStatus::failed && job.type == QLatin1String("shift_report");
    });
    EXPECT_EQ(failed, 1);
}

// The report names the payment methods in its printer's language, as receipts do: printed from an
// English screen and again from an Arabic one, the Arabic printer's report reads the same.
TEST_F(ShiftScreensUi, TheReportNamesPaymentMethodsInThePrintersLanguage) {
    FakeThermalPrinter printer;
    registerPrinter(printer.port(), "ar");
    enterAsCashier("en", [&] {
        recordHistory(1);
        for (const char* method : {"cash", "knet", "card"}) {
            sell(method, QStringLiteral("1001"), [method](Json& invoice) {
                invoice["payments"][0]["method"] = method;
                // A tender rung up on an English screen keeps the name it was rung up with.
                if (QLatin1String(method) == QLatin1String("knet")) invoice["payments"][0]["label"] = "KNET";
            });
        }
    });
    const std::shared_ptr<PrinterService> service = terminal->container.read(printerServiceProvider);
    const auto printedNames = [&] {
        QStringList names;
        for (const LocalPrintJob& job : await(service->jobs())) {
            if (job.type != QLatin1String("shift_report")) continue;
            for (const Json& line : job.payload["shift_report"]["payment_methods"])
                names << toQString(line["label"].is_string() ? line["label"].get<std::string>() : "");
            break; // the newest report
        }
        names.sort();
        return names;
    };
    QStringList expected{QStringLiteral("نقدي"), QStringLiteral("كي نت"), QStringLiteral("بطاقة")};
    expected.sort();
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        terminal->container.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        go(QStringLiteral("/dashboard"));
        ASSERT_TRUE(reaches("/dashboard"));
        go(QStringLiteral("/shift/details/1001"));
        ShiftDetailsPage* page = detailsPage(QStringLiteral("1001"));
        ASSERT_NE(page, nullptr);
        AppToast::dismissCurrent();
        page->findChild<AppButton*>(QStringLiteral("ShiftReportPrint"))->click();
        ASSERT_TRUE(waitUntil([&] {
            AppToast* bar = AppToast::current();
            return bar && bar->kind() == ToastKind::success;
        }));
        EXPECT_EQ(printedNames(), expected);
    }
    EXPECT_TRUE(printer.waitForJobs(2));
}

TEST_F(ShiftScreensUi, WithoutAPrinterPrintingSaysSoAndThePreviewStillOpens) {
    enterAsCashier("en", [&] { recordHistory(1); });
    go(QStringLiteral("/shift/details/1001"));
    ShiftDetailsPage* page = detailsPage();
    page->findChild<AppButton*>(QStringLiteral("ShiftReportPrint"))->click();
    ASSERT_TRUE(barShows(QStringLiteral("No customer receipt printer is configured."), ToastKind::failure));
    EXPECT_TRUE(await(terminal->container.read(printerServiceProvider)->jobs()).empty());

    page->findChild<AppButton*>(QStringLiteral("ShiftReportPreview"))->click();
    PdfPreviewDialog* preview = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            preview = terminal->root->findChild<PdfPreviewDialog*>();
            return preview != nullptr;
        },
        30000));
    EXPECT_EQ(preview->pageCount(), 1);
    EXPECT_EQ(preview->fileName(), "shift-1001-closing-report.pdf");
    EXPECT_TRUE(page->isPreviewing()) << "until the dialog is closed";
    preview->findChild<QAbstractButton*>(QStringLiteral("PdfPreviewClose"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isPreviewing(); }));
}

// The file name of the report comes from the shift id, which may be anything the server sent:
// it is cleaned before the save dialog writes it.
TEST_F(ShiftScreensUi, TheReportsFileNameIsCleanedBeforeSaving) {
    EXPECT_EQ(PdfPreviewDialog::cleanFileName(ShiftReportOutput::fileName(QStringLiteral("../../etc/x y"))),
              "shift-.._.._etc_x_y-closing-report.pdf");
    const QString local = QStringLiteral("0f8c2a7e-3b1d-4e5f-9a6b-7c8d9e0f1a2b");
    EXPECT_EQ(PdfPreviewDialog::cleanFileName(ShiftReportOutput::fileName(local)),
              QStringLiteral("shift-") + local + QStringLiteral("-closing-report.pdf"))
        << "a local UUID whole";
    QTemporaryDir dir;
    QWidget window;
    PdfPreviewDialog dialog(&window, QByteArray("%PDF-1.4\n%%EOF\n"), QStringLiteral("t"),
                            ShiftReportOutput::fileName(QStringLiteral("a/../b")));
    EXPECT_FALSE(dialog.fileName().contains(QLatin1Char('/')));
    EXPECT_TRUE(dialog.saveTo(QDir(dir.path()).filePath(dialog.fileName())));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{dialog.fileName()});
}

// Writes the shift page (open and close), history, details and the invoice detail in both
// languages at 1280x720 to TPOS_SCREENSHOT_DIR.
TEST_F(ShiftScreensUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    const auto shoot = [&](const QString& name) {
        EXPECT_TRUE(waitForAStillFrame(&terminal->window));
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
        EXPECT_EQ(tpos::testing::textsWithTheOtherCurrencySign(&terminal->window), QStringList())
            << name.toStdString();
    };
    bool first = true;
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        if (first) {
            enterAsCashier(language, [&] { recordHistory(12); });
            first = false;
        } else {
            terminal->container.read(localeStateProvider)->setLocale(QLocale(lang));
        }
        terminal->window.resize(1280, 720);
        go(QStringLiteral("/shift"));
        ShiftCashPage* page = cashPage();
        if (page->closeMode()) {
            pressSubmit(page);
            answerConfirm(true);
            ASSERT_TRUE(
                waitUntil([&] { return location().startsWith(QLatin1String("/shift/details/")); }, 15000));
            go(QStringLiteral("/shift"));
            page = cashPage();
        }
        ASSERT_TRUE(waitUntil([&] { return historyIds().size() == 10; }));
        AppToast::dismissCurrent();
        shoot(QStringLiteral("shift_open_%1").arg(lang));
        typeAmount(page, QStringLiteral("2500"));
        pressSubmit(page);
        ASSERT_NE(confirmDialog(), nullptr);
        shoot(QStringLiteral("shift_large_amount_%1").arg(lang));
        answerConfirm(false);
        ASSERT_TRUE(waitUntil([&] {
            return terminal->root->findChild<AppDialog*>(QStringLiteral("AppConfirmDialog")) == nullptr;
        }));
        for (QPushButton* chip : page->findChildren<QPushButton*>(QStringLiteral("ShiftQuickAmount")))
            EXPECT_GE(chip->width(), chip->minimumWidth())
                << "a whole amount on " << chip->text().toStdString();
        openShiftWith(QStringLiteral("25"));
        const QString id = shifts()->state().shiftId.value();
        sell(QStringLiteral("sale-%1-1").arg(lang).toUtf8().constData(), id);
        sell(QStringLiteral("sale-%1-2").arg(lang).toUtf8().constData(), id, [](Json& r) {
            r["total_fils"] = 4250;
            r["payment_method"] = "knet";
            r["payments"][0]["method"] = "knet";
            r["payments"][0]["amount_fils"] = 4250;
            r["queue_number"] = nullptr;
            r["invoice_number"] = "INV-2026-000042";
        });
        // Split between cash and KNET: a payment under each, the note under the methods says so.
        sell(QStringLiteral("sale-%1-3").arg(lang).toUtf8().constData(), id, [](Json& r) {
            r["total_fils"] = 3000;
            r["payment_method"] = "mixed";
            r["payments"] =
                Json::parse(R"([{"method":"cash","amount_fils":1000},{"method":"knet","amount_fils":2000}])");
        });
        holdOrders(3, 2);
        go(QStringLiteral("/dashboard"));
        go(QStringLiteral("/shift"));
        page = cashPage();
        ASSERT_TRUE(waitUntil(
            [&] { return page->findChild<QWidget*>(QStringLiteral("ShiftSummaryTiles")) != nullptr; }));
        typeAmount(page, QStringLiteral("30.750"));
        AppToast::dismissCurrent();
        shoot(QStringLiteral("shift_close_%1").arg(lang));
        terminal->root->findChild<QScrollArea*>()->verticalScrollBar()->setValue(100000);
        shoot(QStringLiteral("shift_history_%1").arg(lang));
        pressSubmit(page);
        ASSERT_NE(confirmDialog(), nullptr);
        shoot(QStringLiteral("shift_close_confirm_%1").arg(lang));
        answerConfirm(true);
        ASSERT_TRUE(reaches((QStringLiteral("/shift/details/") + id).toUtf8().constData()));
        ShiftDetailsPage* details = detailsPage();
        ASSERT_NE(details, nullptr);
        AppToast::dismissCurrent();
        shoot(QStringLiteral("shift_details_%1").arg(lang));
        // The sales by payment method, their total and the note on the split sale.
        if (auto* scroll = details->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(
                details->findChild<QWidget*>(QStringLiteral("ShiftSplitPaymentsNote")));
        shoot(QStringLiteral("shift_details_methods_%1").arg(lang));
        QTest::mouseClick(details->findChildren<QWidget*>(QStringLiteral("ShiftInvoiceRow")).first(),
                          Qt::LeftButton);
        ASSERT_NE(qobject_cast<InvoiceDetailPage*>(terminal->root->router()->currentPage()), nullptr);
        shoot(QStringLiteral("shift_invoice_detail_%1").arg(lang));
        terminal->root->router()->pop();
    }
}

// A count of invoices (the shift's invoice list) and a payment method's count of payments on the
// shift pages, in each language's number forms.
TEST(ShiftTextsCounts, InvoiceCountsInTheLanguagesOwnForms) {
    struct Case {
        int count;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {1, "1 invoice", "فاتورة واحدة"}, {2, "2 invoices", "فاتورتان"}, {7, "7 invoices", "7 فواتير"},
        {12, "12 invoices", "12 فاتورة"}, {0, "0 invoices", "0 فاتورة"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShiftTexts(QStringLiteral("en")).invoiceCount(c.count), QString::fromUtf8(c.english));
        EXPECT_EQ(ShiftTexts(QStringLiteral("ar")).invoiceCount(c.count), QString::fromUtf8(c.arabic));
    }
    // A payment method's count of payments, the same way.
    const Case payments[] = {
        {1, "1 payment", "دفعة واحدة"}, {2, "2 payments", "دفعتان"}, {7, "7 payments", "7 دفعات"},
        {12, "12 payments", "12 دفعة"}, {0, "0 payments", "0 دفعة"},
    };
    for (const Case& c : payments) {
        EXPECT_EQ(ShiftTexts(QStringLiteral("en")).paymentCount(c.count), QString::fromUtf8(c.english));
        EXPECT_EQ(ShiftTexts(QStringLiteral("ar")).paymentCount(c.count), QString::fromUtf8(c.arabic));
    }
}
