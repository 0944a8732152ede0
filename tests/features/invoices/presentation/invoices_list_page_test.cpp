#include "features/invoices/presentation/invoice_texts.h"
#include "invoice_screens_fixture.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/transport/tcp_printer_transport.h"
#include "shared/ui/theme/app_colors.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "support/bidi_layout.h"
#include "support/currency_signs.h"
#include "support/fake_thermal_printer.h"
#include "support/in_view.h"
#include "support/painted_gap.h"
#include "support/print_fixtures.h"
#include "support/refused_port.h"
#include "support/sample_print_payloads.h"
#include "support/text_icons.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>

using namespace tpos;
using namespace invoice_screens;
using tpos::test::FakeThermalPrinter;

class InvoicesListUi : public InvoiceScreensFixture {
protected:
    InvoicesListPage* list() const { return page<InvoicesListPage>(); }
    bool loaded() {
        return waitUntil([&] { return list() && !list()->isLoading() && !list()->error(); }, 15000);
    }
    void openList(const char* language = "en", const QString& location = QStringLiteral("/invoices"),
                  int width = 1280, int height = 720) {
        open(language, location, width, height);
        ASSERT_TRUE(loaded());
        settleUi();
    }
    QStringList shownNumbers() const {
        QStringList numbers;
        for (const PosInvoice& invoice : list()->shownInvoices())
            numbers << invoice.invoiceNumber.value_or(QString());
        return numbers;
    }
    int rowOf(const QString& uuid) const {
        for (int row = 0; row < list()->listView()->model()->rowCount(); ++row) {
            if (list()->listView()->model()->index(row, 0).data(Qt::UserRole).toString() == uuid) return row;
        }
        return -1;
    }
    // Taps a row's control as a finger would.
    void tap(int row, InvoiceAction action) {
        const QRect target = list()->actionRect(row, action);
        QTest::mouseClick(list()->listView()->viewport(), Qt::LeftButton, {}, target.center());
    }
    template <typename Dialog = AppDialog> Dialog* dialogNamed(const char* name) {
        Dialog* found = nullptr;
        waitUntil([&] { return (found = window->findChild<Dialog*>(QString::fromLatin1(name))) != nullptr; },
                  10000);
        return found;
    }
    void press(QWidget* root, const char* name) {
        auto* button = root->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
};

// On the smallest screen, with the side navigation, every figure card is whole across the strip in
// both reading directions: none runs past the page's edge.
TEST_F(InvoicesListUi, FigureCardsStayWholeOnTheSmallestScreen) {
    const ScopedAppTheme theme;
    save(storedSale(1));
    save(storedSale(2, PosInvoiceStatus::refunded));
    for (const char* language : {"ar", "en"}) {
        for (const QSize size : {QSize(1024, 600), QSize(1280, 720), QSize(720, 720)}) {
            openList(language, QStringLiteral("/invoices?source=sidebar"), size.width(), size.height());
            const auto* strip = list()->findChild<QWidget*>(QStringLiteral("InvoiceStatistics"));
            ASSERT_NE(strip, nullptr);
            const QRect shown(strip->mapTo(window.get(), QPoint(0, 0)), strip->size());
            ASSERT_TRUE(window->rect().contains(shown)) << language << " " << size.width();
            const QList<QFrame*> cards = strip->findChildren<QFrame*>(QStringLiteral("InvoiceStatTile"));
            ASSERT_EQ(cards.size(), 5);
            for (const QFrame* card : cards) {
                const QRect at(card->mapTo(window.get(), QPoint(0, 0)), card->size());
                EXPECT_TRUE(at.left() >= shown.left() && at.right() <= shown.right())
                    << language << " at " << size.width() << "x" << size.height() << ": a card at " << at.x()
                    << ".." << at.right() << " in the strip's " << shown.x() << ".." << shown.right();
            }
        }
    }
}

TEST_F(InvoicesListUi, StatisticsPagesFiltersAndSearch) {
    for (int number = 1; number <= 21; ++number)
        save(storedSale(number));
    save(storedSale(30, PosInvoiceStatus::partiallyRefunded));
    save(storedSale(31, PosInvoiceStatus::voided));
    openList();
    EXPECT_EQ(list()->allInvoices().size(), 23u);
    EXPECT_EQ(list()->allInvoices().front().invoiceNumber, "INV-2026-0031") << "newest first";
    const QList<QLabel*> figures = list()->findChildren<QLabel*>(QStringLiteral("InvoiceStatValue"));
    ASSERT_EQ(figures.size(), 5);
    EXPECT_TRUE(figures[0]->text().contains(QStringLiteral("59.750 KWD")))
        << "21 paid sales of 2.750 and what the partly refunded one kept (2.000)";
    EXPECT_EQ(figures[1]->text(), "21");
    EXPECT_EQ(figures[2]->text(), "1");
    EXPECT_EQ(figures[3]->text(), "1");
    EXPECT_EQ(figures[4]->text(), "23");
    EXPECT_EQ(list()->findChild<QLabel*>(QStringLiteral("InvoiceCount"))->text(), "23 invoices");

    // Two pages; the second holds three rows.
    EXPECT_EQ(list()->currentPage().count, 2);
    EXPECT_EQ(list()->listView()->model()->rowCount(), 20);
    auto* next = list()->findChild<QAbstractButton*>(QStringLiteral("InvoiceNext"));
    ASSERT_TRUE(next->isVisibleTo(list()));
    next->click();
    EXPECT_EQ(list()->currentPage().current, 2);
    EXPECT_EQ(list()->listView()->model()->rowCount(), 3);
    EXPECT_EQ(list()->findChild<QLabel*>(QStringLiteral("InvoicePageLabel"))->text(), "Page 2 of 2");

    // A keystroke returns to page 1; Arabic-Indic digits search as well.
    QTest::keyClicks(list()->searchField(), QStringLiteral("inv-2026-002"));
    EXPECT_EQ(list()->currentPage().current, 1);
    EXPECT_EQ(shownNumbers(), QStringList({"INV-2026-0021", "INV-2026-0020"}));
    list()->searchField()->setText(QStringLiteral("٠٠٣١"));
    EXPECT_EQ(shownNumbers(), QStringList({"INV-2026-0031"}));
    list()->searchField()->clear();

    press(list(), "InvoiceChip_refunded");
    EXPECT_EQ(shownNumbers(), QStringList({"INV-2026-0030"}));
    EXPECT_EQ(list()->statusFilter(), InvoiceStatusFilter::refunded);
    EXPECT_FALSE(list()->findChild<QWidget*>(QStringLiteral("InvoicePagination"))->isVisibleTo(list()));
    list()->searchField()->setText(QStringLiteral("nothing like this"));
    EXPECT_TRUE(list()->findChild<QWidget*>(QStringLiteral("InvoicesEmpty"))->isVisibleTo(list()));
    EXPECT_TRUE(list()->findChild<QWidget*>(QStringLiteral("InvoiceStatistics"))->isVisibleTo(list()))
        << "the figures stay above the empty state";
    EXPECT_EQ(figures[4]->text(), "23") << "the figures ignore the filters";
}

TEST_F(InvoicesListUi, TheSearchParameterFillsTheFieldAfterEveryLoad) {
    save(storedSale(1));
    save(storedSale(2));
    openList("en", QStringLiteral("/invoices?search=%20INV-2026-0002%20"));
    ASSERT_TRUE(
        waitUntil([&] { return list()->searchField()->text() == QStringLiteral(" INV-2026-0002 "); }));
    EXPECT_EQ(shownNumbers(), QStringList({"INV-2026-0002"}));
    list()->searchField()->setText(QStringLiteral("something else"));
    list()->findChild<QAbstractButton*>(QStringLiteral("InvoicesRefresh"))->click();
    ASSERT_TRUE(
        waitUntil([&] { return list()->searchField()->text() == QStringLiteral(" INV-2026-0002 "); }));
    EXPECT_EQ(loads, 2);
}

TEST_F(InvoicesListUi, AFailedLoadShowsTheErrorAndItsRetry) {
    failLoads = 1;
    save(storedSale(1));
    open("en", QStringLiteral("/invoices"));
    ASSERT_TRUE(waitUntil([&] { return list() && list()->error().has_value(); }));
    EXPECT_EQ(*list()->error(), "the store is locked") << "its first \"Exception: \" removed";
    auto* retry = list()->findChild<QAbstractButton*>(QStringLiteral("AppErrorRetry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(list()->allInvoices().size(), 1u);
}

// The table from 760 wide, cards below; the back button and side navigation follow "source".
TEST_F(InvoicesListUi, TableOrCardsByWidth) {
    save(storedSale(1));
    struct Case {
        int width;
        bool table;
    };
    for (const Case& c : {Case{1280, true}, Case{700, false}}) {
        openList("en", QStringLiteral("/invoices?source=sidebar"), c.width);
        ASSERT_TRUE(waitUntil([&] { return list()->rowDelegate()->isWide() == c.table; })) << c.width;
        EXPECT_EQ(list()->findChild<QWidget*>(QStringLiteral("InvoiceTableHeader"))->isVisibleTo(list()),
                  c.table);
        for (InvoiceAction action : kInvoiceActions) {
            const QRect target = list()->actionRect(0, action);
            EXPECT_GE(target.width(), 44);
            EXPECT_TRUE(list()->listView()->viewport()->rect().contains(target))
                << c.width << " " << static_cast<int>(action);
        }
    }
    tap(0, InvoiceAction::details);
    EXPECT_EQ(detailsOpened, QStringList({storedSale(1).localOfflineUuid}));
}

// The cashier of each row reads in the screen's language where the stored staff record has a name
// in it, and a search finds the sale by that name as well as by the stored one; the details open
// with the same names (and this register's own name).
TEST_F(InvoicesListUi, CashiersAreNamedInTheScreensLanguage) {
    Employee ahmad;
    ahmad.id = QStringLiteral("52");
    ahmad.name = QStringLiteral("أحمد الكاشير");
    ahmad.nameAr = QStringLiteral("أحمد الكاشير");
    ahmad.nameEn = QStringLiteral("Ahmad (Cashier)");
    await(EmployeeLocalRepository(store).save(ahmad));
    PosBootstrap record = *context->current();
    record.posRegister.nameAr = QStringLiteral("الكاشير الرئيسي");
    record.posRegister.nameEn = QStringLiteral("Main till");
    context->replaceLoaded(record);
    PosInvoice known = storedSale(1);
    known.cashierName = QStringLiteral("أحمد الكاشير");
    known.registerId = QStringLiteral("11");
    known.registerName = QStringLiteral("الكاشير الرئيسي");
    save(known);
    PosInvoice unknown = storedSale(2);
    unknown.cashierId = QStringLiteral("77");
    unknown.cashierName = QStringLiteral("سارة");
    save(unknown);
    struct Case {
        const char* language;
        int width;
        const char* knownShown;
    };
    for (const Case& c : {Case{"en", 1280, "Ahmad (Cashier)"}, Case{"en", 700, "Ahmad (Cashier)"},
                          Case{"ar", 1280, "أحمد الكاشير"}}) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.width));
        openList(c.language, QStringLiteral("/invoices"), c.width);
        auto* rows = qobject_cast<InvoiceRowsModel*>(list()->listView()->model());
        ASSERT_NE(rows, nullptr);
        ASSERT_GE(rowOf(known.localOfflineUuid), 0);
        EXPECT_EQ(rows->cashierAt(rowOf(known.localOfflineUuid)), QString::fromUtf8(c.knownShown));
        EXPECT_EQ(rows->cashierAt(rowOf(unknown.localOfflineUuid)), QStringLiteral("سارة"))
            << "no record: as stored";
    }
    openList("en");
    list()->searchField()->setText(QStringLiteral("ahmad"));
    EXPECT_EQ(shownNumbers(), QStringList({*known.invoiceNumber}));
    list()->searchField()->setText(QStringLiteral("أحمد"));
    EXPECT_EQ(shownNumbers(), QStringList({*known.invoiceNumber})) << "the stored name still finds it";
    list()->searchField()->clear();
    tap(rowOf(known.localOfflineUuid), InvoiceAction::details);
    ASSERT_EQ(detailsOpened, QStringList({known.localOfflineUuid}));
    EXPECT_EQ(detailsNames.cashier(known, false), "Ahmad (Cashier)");
    EXPECT_EQ(detailsNames.registerName(known, QStringLiteral("en")), "Main till");
}

// A row control that is offered looks unlike one that is not, so the cashier sees which taps do
// something: a paid sale offers refund, void and the payment change, a voided one none of them.
TEST_F(InvoicesListUi, AnOfferedControlLooksUnlikeOneThatIsNot) {
    save(storedSale(1));
    save(storedSale(2, PosInvoiceStatus::voided));
    for (const int width : {1280, 700}) {
        openList("en", QStringLiteral("/invoices"), width);
        const int offered = rowOf(storedSale(1).localOfflineUuid);
        const int withheld = rowOf(storedSale(2).localOfflineUuid);
        ASSERT_GE(offered, 0);
        ASSERT_GE(withheld, 0);
        const QImage shown = list()->listView()->viewport()->grab().toImage();
        for (const InvoiceAction action :
             {InvoiceAction::refund, InvoiceAction::voidSale, InvoiceAction::paymentMethod}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(action)) + " at " + std::to_string(width));
            const QImage on = shown.copy(list()->actionRect(offered, action));
            const QImage off = shown.copy(list()->actionRect(withheld, action)).scaled(on.size());
            int differing = 0;
            for (int y = 0; y < on.height(); ++y) {
                for (int x = 0; x < on.width(); ++x) {
                    const QColor a = on.pixelColor(x, y);
                    const QColor b = off.pixelColor(x, y);
                    if (std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())}) > 40)
                        ++differing;
                }
            }
            EXPECT_GT(differing, on.width() * on.height() / 50) << "the two looks are told apart at a glance";
        }
    }
}

TEST_F(InvoicesListUi, VoidWithAndWithoutTheRight) {
    save(storedSale(1));
    save(storedSale(2));
    employee = invoiceEmployee({EmployeeFlag::refund}); // may refund, may not void
    openList();
    press(list(), "InvoiceChip_paid");
    tap(rowOf(storedSale(1).localOfflineUuid), InvoiceAction::voidSale);
    AppDialog* dialog = dialogNamed("VoidDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("VoidMessage"))->text(),
              "The invoice will be voided and its stock movement will be reversed.");
    // The dialog names the invoice it voids and its amount, so a tap on the wrong row shows.
    auto* which = dialog->findChild<QLabel*>(QStringLiteral("VoidInvoice"));
    ASSERT_NE(which, nullptr);
    EXPECT_TRUE(which->text().contains(storedSale(1).shortNumber())) << which->text().toStdString();
    EXPECT_TRUE(which->text().contains(QStringLiteral("2.750 KWD"))) << which->text().toStdString();
    press(dialog, "VoidConfirm");
    // The service's refusal reads in the screen's language.
    EXPECT_TRUE(showsMessage(QStringLiteral("Void failed: This employee may not void invoices.")));
    EXPECT_EQ(stored(storedSale(1).localOfflineUuid)->status, PosInvoiceStatus::paid);

    employee = invoiceEmployee({EmployeeFlag::voidOrders});
    tap(rowOf(storedSale(1).localOfflineUuid), InvoiceAction::voidSale);
    dialog = dialogNamed("VoidDialog");
    dialog->findChild<QLineEdit*>(QStringLiteral("VoidReason"))->setText(QStringLiteral("  wrong table "));
    press(dialog, "VoidConfirm");
    EXPECT_TRUE(showsMessage(QStringLiteral("Invoice voided")));
    EXPECT_EQ(stored(storedSale(1).localOfflineUuid)->voidReason, "wrong table");
    EXPECT_EQ(shownNumbers(), QStringList({"INV-2026-0002"})) << "a voided invoice leaves the paid filter";
    EXPECT_EQ(list()->currentPage().current, 1);
}

// A void, a refund and a payment change made here are handed to the synchronisation at once, as a
// sale is; a cancelled dialog or a refused change sends nothing.
TEST_F(InvoicesListUi, EveryChangeMadeHereIsSentAtOnce) {
    save(storedSale(1));
    save(storedSale(2));
    save(storedSale(3));
    openList();
    const auto answer = [&](const char* dialogName, const char* button) {
        AppDialog* dialog = dialogNamed(dialogName);
        ASSERT_NE(dialog, nullptr) << dialogName;
        press(dialog, button);
    };
    tap(rowOf(storedSale(1).localOfflineUuid), InvoiceAction::voidSale);
    answer("VoidDialog", "VoidBack");
    settleUi();
    EXPECT_EQ(sendsAsked, 0) << "nothing changed";

    tap(rowOf(storedSale(1).localOfflineUuid), InvoiceAction::voidSale);
    answer("VoidDialog", "VoidConfirm");
    ASSERT_TRUE(showsMessage(QStringLiteral("Invoice voided")));
    EXPECT_EQ(sendsAsked, 1);

    tap(rowOf(storedSale(2).localOfflineUuid), InvoiceAction::refund);
    answer("RefundDialog", "RefundConfirm");
    ASSERT_TRUE(waitUntil(
        [&] { return stored(storedSale(2).localOfflineUuid)->status == PosInvoiceStatus::refunded; }));
    EXPECT_TRUE(waitUntil([&] { return sendsAsked == 2; }));

    tap(rowOf(storedSale(3).localOfflineUuid), InvoiceAction::paymentMethod);
    answer("PaymentMethodDialog", "PaymentMethodOption_knet");
    ASSERT_TRUE(waitUntil([&] { return stored(storedSale(3).localOfflineUuid)->paymentMethod == "knet"; }));
    EXPECT_TRUE(waitUntil([&] { return sendsAsked == 3; }));

    employee = invoiceEmployee({}); // may do none of it
    tap(rowOf(storedSale(3).localOfflineUuid), InvoiceAction::voidSale);
    answer("VoidDialog", "VoidConfirm");
    ASSERT_TRUE(showsMessage(QStringLiteral("Void failed: This employee may not void invoices.")));
    EXPECT_EQ(sendsAsked, 3) << "a refused change sends nothing";
}

// Every dialog that changes an invoice names it and its amount at its head, as the void's does, so a
// tap on the wrong row shows before anything changes: the refund and the payment-method change too.
TEST_F(InvoicesListUi, EveryDialogThatChangesAnInvoiceNamesItAndItsAmount) {
    save(storedSale(1));
    save(storedSale(2));
    const struct {
        InvoiceAction action;
        const char* dialog;
        const char* line;
    } cases[] = {
        {InvoiceAction::voidSale, "VoidDialog", "VoidInvoice"},
        {InvoiceAction::refund, "RefundDialog", "RefundInvoice"},
        {InvoiceAction::paymentMethod, "PaymentMethodDialog", "PaymentMethodInvoice"},
    };
    const PosInvoice second = storedSale(2);
    for (const char* language : {"en", "ar"}) {
        openList(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.dialog);
            tap(rowOf(second.localOfflineUuid), c.action);
            AppDialog* dialog = dialogNamed(c.dialog);
            ASSERT_NE(dialog, nullptr);
            auto* which = dialog->findChild<QLabel*>(QString::fromLatin1(c.line));
            ASSERT_NE(which, nullptr) << "the dialog names its invoice";
            EXPECT_TRUE(which->text().contains(second.shortNumber())) << which->text().toStdString();
            EXPECT_TRUE(which->text().contains(QStringLiteral("2.750"))) << which->text().toStdString();
            EXPECT_FALSE(which->text().contains(storedSale(1).shortNumber())) << "not another row's";
            settleUi();
            EXPECT_TRUE(tpos::testing::inView(which));
            // From the start edge of the dialog's language, the number first.
            const bool arabic = QLatin1String(language) == QLatin1String("ar");
            const std::optional<std::pair<int, int>> ink = tpos::testing::inkColumns(which);
            ASSERT_TRUE(ink.has_value());
            if (arabic) {
                EXPECT_GE(ink->second, which->width() - 4) << "at the right edge in Arabic";
            } else {
                EXPECT_LE(ink->first, 4) << "at the left edge in English";
            }
            tpos::testing::LaidOutLine line(which->text(), Qt::LayoutDirectionAuto, which->font());
            EXPECT_EQ(line.leftOf(which->text().indexOf(QStringLiteral("2.750")),
                                  which->text().indexOf(second.shortNumber())),
                      arabic)
                << "the number read first";
            dialog->reject();
            ASSERT_TRUE(waitUntil(
                [&] { return window->findChild<AppDialog*>(QString::fromLatin1(c.dialog)) == nullptr; }));
        }
    }
    EXPECT_EQ(stored(second.localOfflineUuid)->status, PosInvoiceStatus::paid) << "nothing changed";
}

TEST_F(InvoicesListUi, RefundOffersWhatIsLeftAndRestocksOnlyWhenTicked) {
    save(storedSale(3, PosInvoiceStatus::partiallyRefunded));
    openList();
    tap(0, InvoiceAction::refund);
    AppDialog* dialog = dialogNamed("RefundDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("RefundQuestion"))
                    ->text()
                    .contains(QStringLiteral("2.000 KWD")));
    auto* restock = dialog->findChild<QCheckBox*>(QStringLiteral("RefundRestock"));
    ASSERT_NE(restock, nullptr) << "a retail sale keeps stock";
    EXPECT_TRUE(restock->isChecked());
    restock->setChecked(false);
    press(dialog, "RefundConfirm");
    EXPECT_TRUE(showsMessage(QStringLiteral("Refund recorded without returning quantity to stock")));
    EXPECT_EQ(stored(storedSale(3).localOfflineUuid)->status, PosInvoiceStatus::refunded);

    // A restaurant sale: no stock box, no stock change.
    PosInvoice cafe = storedSale(4);
    cafe.posMode = PosMode::restaurantCafe;
    save(cafe);
    list()->findChild<QAbstractButton*>(QStringLiteral("InvoicesRefresh"))->click();
    ASSERT_TRUE(loaded());
    tap(rowOf(cafe.localOfflineUuid), InvoiceAction::refund);
    dialog = dialogNamed("RefundDialog");
    EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("RefundRestock")), nullptr);
    press(dialog, "RefundCancel");
    settleUi();
    EXPECT_EQ(stored(cafe.localOfflineUuid)->status, PosInvoiceStatus::paid) << "cancel changes nothing";
}

TEST_F(InvoicesListUi, PaymentMethodChangeKeepsTheReplacedLinesAndTheSameMethodDoesNothing) {
    PosInvoice card = storedSale(5);
    card.paymentMethod = QStringLiteral("card");
    card.payments[0].method = QStringLiteral("card");
    save(card);
    openList();
    tap(0, InvoiceAction::paymentMethod);
    AppDialog* dialog = dialogNamed("PaymentMethodDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("PaymentMethodOption_card"))
                    ->property("current")
                    .toBool());
    EXPECT_EQ(tpos::testing::textIcons(dialog), QStringList()) << "the current method's mark is a kit glyph";
    press(dialog, "PaymentMethodOption_card");
    settleUi();
    EXPECT_TRUE(await(OfflineQueue(store).all()).empty()) << "the current method: no call, no queue entry";

    tap(0, InvoiceAction::paymentMethod);
    press(dialogNamed("PaymentMethodDialog"), "PaymentMethodOption_cash");
    EXPECT_TRUE(showsMessage(QStringLiteral("Payment method changed to Cash")));
    const PosInvoice changed = *stored(card.localOfflineUuid);
    EXPECT_EQ(changed.paymentMethod, "cash");
    ASSERT_EQ(changed.adjustmentHistory.size(), 1u);
    EXPECT_EQ(changed.adjustmentHistory[0].previousPayments, card.payments);

    employee = invoiceEmployee({EmployeeFlag::sell});
    tap(0, InvoiceAction::paymentMethod);
    press(dialogNamed("PaymentMethodDialog"), "PaymentMethodOption_knet");
    EXPECT_TRUE(showsMessage(
        QStringLiteral("Could not update payment method: This employee may not change the payment method.")));
}

// The payment-method change lists its methods one under the other and apart (frames that touch read
// as one block, and a tap near the seam could be either), each with its mark on the leading side the
// kit's gap from its name, in either language.
TEST_F(InvoicesListUi, ThePaymentMethodChoicesStandApartWithTheirMarksBesideTheirNames) {
    const ScopedAppTheme theme;
    save(storedSale(1));
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        openList(language);
        tap(0, InvoiceAction::paymentMethod);
        AppDialog* dialog = dialogNamed("PaymentMethodDialog");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitForAStillFrame(window.get()));
        QList<QPushButton*> options;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->objectName().startsWith(QStringLiteral("PaymentMethodOption_"))) options << button;
        std::sort(options.begin(), options.end(),
                  [](const QPushButton* a, const QPushButton* b) { return a->y() < b->y(); });
        ASSERT_GE(options.size(), 3);
        for (qsizetype i = 0; i < options.size(); ++i) {
            QPushButton* option = options[i];
            SCOPED_TRACE(option->objectName().toStdString());
            if (i > 0) {
                const int apart = option->geometry().top() - options[i - 1]->geometry().bottom() - 1;
                EXPECT_GE(apart, AppSpacing::choiceGap) << "the choices do not touch";
            }
            const tpos::testing::PaintedIconAndLabel painted =
                tpos::testing::paintedIconAndLabel(option->grab().toImage(), option->isRightToLeft());
            EXPECT_GT(painted.firstRun, 0);
            EXPECT_LE(painted.firstRun, option->iconSize().width() + 2) << "the mark leads";
            EXPECT_GE(painted.gap, AppSpacing::iconGap - 1) << "the mark stands clear of the name";
            EXPECT_LE(painted.gap, AppSpacing::iconGap + 4) << "and with it";
        }
        dialog->reject();
        settleUi();
    }
}

// Reprint to a printer on 127.0.0.1: printed at once, also where receipts are not printed
// automatically (a person asked for this one), and the toast says it printed.
TEST_F(InvoicesListUi, ReprintQueuesAJobThatReachesThePrinterWithAutomaticPrintingOff) {
    FakeThermalPrinter thermal;
    Json settings = Json{{"usage", "customer"}, {"paper_width_mm", 80}, {"auto_print", false}};
    setContext(Json::array(
        {printfx::printer("p1", "Front", settings,
                          QStringLiteral("tcp://127.0.0.1:%1").arg(thermal.port()).toUtf8().constData())}));
    save(storedSale(1));
    openList();
    tap(0, InvoiceAction::reprint);
    EXPECT_TRUE(showsMessage(QStringLiteral("Invoice printed")));
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::success);
    EXPECT_TRUE(thermal.waitForJobs(1, 30000));
    const std::vector<LocalPrintJob> jobs = await(printers->jobs());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].invoiceReference, storedSale(1).localOfflineUuid);
}

namespace {

// The warning a sale gives when its receipt's printer cannot be reached (after the paper's name).
const QString frontIsOff =
    QStringLiteral("did not print: printer “\u2068Front\u2069” cannot be reached. It will "
                   "print by itself when the printer is back.");

Json frontPrinterOff() {
    return Json::array({printfx::printer(
        "p1", "Front", Json{{"usage", "customer"}, {"paper_width_mm", 80}},
        QStringLiteral("tcp://127.0.0.1:%1").arg(refusedLoopbackPort).toUtf8().constData())});
}

// The receipt of order 1-00044 for `printer`, tried once.
LocalPrintJob receiptOfOrder44(Json printer) {
    Json payload = test::receiptPayload("en");
    payload["receipt"]["invoice_number"] = "1-00044";
    payload["printer"] = std::move(printer);
    LocalPrintJob receipt;
    receipt.id = QStringLiteral("receipt:sale-44:p1");
    receipt.type = QStringLiteral("receipt");
    receipt.payload = payload;
    receipt.createdAt = SystemClock().now();
    receipt.attemptCount = 1;
    return receipt;
}

// That receipt on the printer that is off, failed when the printer refused it (certain: nothing
// printed).
LocalPrintJob receiptFailedOnFront() {
    LocalPrintJob receipt = receiptOfOrder44(frontPrinterOff()[0]);
    receipt.status = LocalPrintJobStatus::failed;
    receipt.lastError = QStringLiteral("Connection refused");
    return receipt;
}

} // namespace

// A reprint whose printer is off says why nothing came out, as a sale says it: the printer, and that
// the receipt prints by itself once the printer is back.
TEST_F(InvoicesListUi, AReprintThatCouldNotPrintSaysWhyAsASaleDoes) {
    setContext(frontPrinterOff());
    save(storedSale(1));
    openList();
    tap(0, InvoiceAction::reprint);
    ASSERT_TRUE(waitUntil([&] { return messageShown().contains(frontIsOff); }, 15000))
        << messageShown().toStdString();
    EXPECT_TRUE(messageShown().startsWith(QStringLiteral("The receipt of order ")))
        << messageShown().toStdString();
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::warning);
    const std::vector<LocalPrintJob> jobs = await(printers->jobs());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, LocalPrintJobStatus::failed);
    EXPECT_FALSE(jobs[0].uncertainResult) << "refused: it prints by itself once the printer is back";
}

// "Print stuck" while the receipt printer is off: the receipt goes back to the queue, its attempt
// fails again, and the page says so as a sale would, never a green success.
TEST_F(InvoicesListUi, PrintStuckWithThePrinterOffSaysWhyNothingPrinted) {
    setContext(frontPrinterOff());
    save(storedSale(1));
    const LocalPrintJob receipt = receiptFailedOnFront();
    await(PrintJobStore(store, std::make_shared<SystemClock>()).put(receipt));
    openList();
    list()->findChild<QAbstractButton*>(QStringLiteral("InvoicePrintStuck"))->click();
    ASSERT_TRUE(waitUntil([&] { return messageShown().contains(frontIsOff); }, 15000))
        << messageShown().toStdString();
    EXPECT_EQ(messageShown(), QStringLiteral("The receipt of order \u2066"
                                             "1-00044\u2069 ") +
                                  frontIsOff);
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::warning);
    const LocalPrintJob after = *await(printers->job(receipt.id));
    EXPECT_EQ(after.status, LocalPrintJobStatus::failed);
    EXPECT_EQ(after.attemptCount, 2) << "tried once more";
}

// The reprint of a sale whose receipt still waits for its print is that receipt: it prints once,
// without the copy mark, and no copy is queued.
TEST_F(InvoicesListUi, ReprintOfAWaitingReceiptPrintsThatReceipt) {
    FakeThermalPrinter thermal;
    Json settings = Json{{"usage", "customer"}, {"paper_width_mm", 80}, {"auto_print", false}};
    const Json registerPrinters = Json::array(
        {printfx::printer("p1", "Front", settings,
                          QStringLiteral("tcp://127.0.0.1:%1").arg(thermal.port()).toUtf8().constData())});
    setContext(registerPrinters);
    save(storedSale(1));
    const LocalPrintJob waiting = await(printers->enqueueReceipt(registerPrinters, storedSale(1)));
    openList();
    tap(0, InvoiceAction::reprint);
    ASSERT_TRUE(waitUntil(
        [&] { return await(printers->job(waiting.id))->status == LocalPrintJobStatus::completed; }, 30000));
    ASSERT_TRUE(thermal.waitForJobs(1, 30000));
    const std::vector<LocalPrintJob> jobs = await(printers->jobs());
    ASSERT_EQ(jobs.size(), 1u) << "no copy was queued";
    EXPECT_EQ(jobs[0].id, waiting.id);
    EXPECT_FALSE(jobs[0].payload.contains("reprint"));
}

// "Print stuck" while a receipt waits whose terminal stopped in the middle of printing it: the
// receipt is named with its order, printed again only once the cashier has checked the paper, and
// a certain failure goes back to the queue without a question.
TEST_F(InvoicesListUi, PrintStuckNamesReceiptsThatMayHavePrintedAndPrintsThemOnceConfirmed) {
    FakeThermalPrinter front;
    const QByteArray address = QStringLiteral("tcp://127.0.0.1:%1").arg(front.port()).toUtf8();
    PrintJobStore jobs(store, std::make_shared<SystemClock>());
    LocalPrintJob cutOff =
        receiptOfOrder44(printfx::printer("p1", "Front", Json::object(), address.constData()));
    // Claimed a moment ago by a run of a terminal that was killed: no run of this one holds it.
    cutOff.status = LocalPrintJobStatus::printing;
    cutOff.claimToken = QStringLiteral("claim-of-the-killed-terminal");
    cutOff.claimedAt = SystemClock().now();
    await(jobs.put(cutOff));
    openList();

    const auto pressPrintStuck = [&] {
        ASSERT_TRUE(waitUntil([&] { return !list()->printStuckRunning(); }));
        list()->findChild<QAbstractButton*>(QStringLiteral("InvoicePrintStuck"))->click();
    };
    pressPrintStuck();
    AppDialog* question = dialogNamed("AppConfirmDialog");
    ASSERT_NE(question, nullptr) << "the receipt waits, so there is something stuck to name";
    QStringList words;
    for (const QLabel* label : question->findChildren<QLabel*>())
        words << label->text();
    const QString asked = words.join(QLatin1Char('\n'));
    EXPECT_TRUE(asked.contains(QStringLiteral("Customer receipt \u2066"
                                              "1-00044\u2069")))
        << asked.toStdString();
    press(question, "ConfirmDialogCancel");
    ASSERT_TRUE(showsMessage(QStringLiteral("Not printed again, as they may be on paper already: 1.")))
        << messageShown().toStdString();
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::warning) << "one is left unprinted: no success";
    const LocalPrintJob skipped = *await(jobs.find(cutOff.id));
    EXPECT_EQ(skipped.status, LocalPrintJobStatus::failed);
    EXPECT_TRUE(skipped.uncertainResult) << "it may have printed";
    EXPECT_EQ(front.connectionCount(), 0) << "nothing prints unasked";

    LocalPrintJob certain;
    certain.id = QStringLiteral("test-2");
    certain.type = QStringLiteral("test_print");
    certain.status = LocalPrintJobStatus::failed;
    certain.lastError = QStringLiteral("Connection refused");
    certain.payload = test::testPagePayload();
    certain.payload["printer"] = printfx::printer("p1", "Front", Json::object(), address.constData());
    await(jobs.put(certain));
    pressPrintStuck();
    question = dialogNamed("AppConfirmDialog");
    ASSERT_NE(question, nullptr) << "still waiting for the cashier's word";
    press(question, "ConfirmDialogConfirm");
    ASSERT_TRUE(showsMessage(QStringLiteral("Returned 2 stuck invoice jobs to the queue")));
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::success) << "both printed";
    ASSERT_TRUE(front.waitForJobs(2)) << "printed once confirmed";
    ASSERT_TRUE(
        waitUntil([&] { return await(jobs.find(cutOff.id))->status == LocalPrintJobStatus::completed; }));
    EXPECT_EQ(front.jobs().size(), 2);
}

// "Print stuck" counts what it leaves: skipped, the jobs that may have printed are counted as left
// unprinted; confirmed with the printer off, the warning names the first three that failed again
// and counts the others. Every job is named as what it is: the shift report among them too.
TEST_F(InvoicesListUi, PrintStuckCountsWhatItLeavesUnprintedAndNamesEveryKindOfJob) {
    setContext(frontPrinterOff());
    save(storedSale(44));
    PrintJobStore jobs(store, std::make_shared<SystemClock>());
    std::vector<QString> ids;
    for (int n = 41; n <= 46; ++n) {
        LocalPrintJob receipt = receiptOfOrder44(frontPrinterOff()[0]);
        receipt.id = QStringLiteral("receipt:sale-%1:p1").arg(n);
        receipt.payload["receipt"]["invoice_number"] = toStdString(QStringLiteral("1-000%1").arg(n));
        receipt.createdAt = SystemClock().now().addSeconds(n - 60);
        receipt.status = LocalPrintJobStatus::failed;
        receipt.uncertainResult = true;
        receipt.lastError = PrintRun::staleError;
        await(jobs.put(receipt));
        ids.push_back(receipt.id);
    }
    LocalPrintJob report = receiptOfOrder44(frontPrinterOff()[0]);
    report.id = QStringLiteral("shift-report:1003:p1:77aa");
    report.type = QStringLiteral("shift_report");
    report.payload = test::shiftReportPayload("en");
    report.payload["shift_report"]["shift_number"] = "1003";
    report.payload["printer"] = frontPrinterOff()[0];
    report.status = LocalPrintJobStatus::failed;
    report.uncertainResult = true;
    report.lastError = TcpPrinterTransport::stoppedTakingText();
    await(jobs.put(report));
    openList();

    const auto askedAfterPrintStuck = [&]() -> AppDialog* {
        waitUntil([&] { return !list()->printStuckRunning(); });
        list()->findChild<QAbstractButton*>(QStringLiteral("InvoicePrintStuck"))->click();
        return dialogNamed("AppConfirmDialog");
    };
    AppDialog* question = askedAfterPrintStuck();
    ASSERT_NE(question, nullptr);
    QStringList words;
    for (const QLabel* label : question->findChildren<QLabel*>())
        words << label->text();
    const QString asked = words.join(QLatin1Char('\n'));
    EXPECT_TRUE(asked.contains(QStringLiteral("Shift report \u20661003\u2069"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Customer receipt \u20661-00046\u2069")))
        << asked.toStdString();
    EXPECT_EQ(asked.count(QStringLiteral("Customer receipt")), 6) << asked.toStdString();
    press(question, "ConfirmDialogCancel");
    ASSERT_TRUE(showsMessage(QStringLiteral("Not printed again, as they may be on paper already: 7.")))
        << messageShown().toStdString();
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::warning);

    AppToast::dismissCurrent();
    question = askedAfterPrintStuck();
    ASSERT_NE(question, nullptr);
    press(question, "ConfirmDialogConfirm");
    ASSERT_TRUE(waitUntil([&] { return !list()->printStuckRunning() && AppToast::current(); }, 30000));
    const QStringList lines = messageShown().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << messageShown().toStdString();
    for (int line = 0; line < 3; ++line)
        EXPECT_TRUE(lines[line].endsWith(frontIsOff)) << lines[line].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("And 4 more."));
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::warning);
    for (const QString& id : ids)
        EXPECT_EQ(await(jobs.find(id))->status, LocalPrintJobStatus::failed) << "the printer is off";
}

TEST_F(InvoicesListUi, RefusalsAlwaysSayWhy) {
    const AppException bare(QString(), AppExceptionType::validation, std::nullopt,
                            QStringLiteral("some_code"));
    EXPECT_EQ(InvoicesListPage::failureText(bare, QStringLiteral("en")), "some_code");
    const AppException nothing(QStringLiteral("  "), AppExceptionType::unknown);
    EXPECT_EQ(InvoicesListPage::failureText(nothing, QStringLiteral("en")), "Unknown error");
    EXPECT_EQ(InvoicesListPage::failureText(nothing, QStringLiteral("ar")), QStringLiteral("خطأ غير معروف"));
    EXPECT_EQ(InvoicesListPage::failureText(std::runtime_error("Exception: disk full"), QStringLiteral("en")),
              "disk full");
}

// The list's count badge in each language's number forms (Arabic dual and plural).
TEST(InvoiceTextsCounts, InvoiceCountsInTheLanguagesOwnForms) {
    struct Case {
        int count;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {1, "1 invoice", "فاتورة واحدة"},
        {2, "2 invoices", "فاتورتان"},
        {5, "5 invoices", "5 فواتير"},
        {23, "23 invoices", "23 فاتورة"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InvoiceTexts(QStringLiteral("en")).invoicesCount(c.count), QString::fromUtf8(c.english));
        EXPECT_EQ(InvoiceTexts(QStringLiteral("ar")).invoicesCount(c.count), QString::fromUtf8(c.arabic));
    }
}

// The list in both languages, wide and narrow, with every status on screen.
TEST_F(InvoicesListUi, Screenshots) {
    const ScopedAppTheme theme;
    const QString folder = screenshotFolder();
    save(storedSale(1));
    save(storedSale(2, PosInvoiceStatus::partiallyRefunded));
    save(storedSale(3, PosInvoiceStatus::refunded));
    save(storedSale(4, PosInvoiceStatus::voided));
    PosInvoice card = storedSale(5);
    card.paymentMethod = QStringLiteral("card");
    card.manualPaymentLast4 = QStringLiteral("4242");
    card.cashierName = QStringLiteral("سارة المطيري");
    save(card);
    PosInvoice knet = storedSale(6);
    knet.paymentMethod = QStringLiteral("knet");
    save(knet);
    for (const char* language : {"ar", "en"}) {
        // Wide, the restaurant tablets' 1024 x 600 and narrow.
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600), QSize(720, 720)}) {
            openList(language, QStringLiteral("/invoices?source=sidebar"), size.width(), size.height());
            ASSERT_TRUE(waitForAStillFrame(window.get())) << language;
            const QString name = QStringLiteral("invoices%1_%2.png")
                                     .arg(size.width() < 760    ? QStringLiteral("_narrow")
                                          : size.width() < 1280 ? QStringLiteral("_1024x600")
                                                                : QString(),
                                          QString::fromLatin1(language));
            EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name)));
            EXPECT_EQ(tpos::testing::textsWithTheOtherCurrencySign(window.get()), QStringList())
                << name.toStdString();
        }
    }
}

// The void, refund and payment-method dialogs of a row, each naming its invoice and its amount, in
// both languages.
TEST_F(InvoicesListUi, ScreenshotsOfTheDialogsThatChangeAnInvoice) {
    const ScopedAppTheme theme;
    save(storedSale(7));
    const struct {
        InvoiceAction action;
        const char* dialog;
        const char* file;
    } dialogs[] = {
        {InvoiceAction::voidSale, "VoidDialog", "invoices_void_dialog"},
        {InvoiceAction::refund, "RefundDialog", "invoices_refund_dialog"},
        {InvoiceAction::paymentMethod, "PaymentMethodDialog", "invoices_payment_method_dialog"},
    };
    for (const char* language : {"ar", "en"}) {
        openList(language, QStringLiteral("/invoices?source=sidebar"));
        for (const auto& d : dialogs) {
            tap(0, d.action);
            AppDialog* dialog = dialogNamed(d.dialog);
            ASSERT_NE(dialog, nullptr) << d.dialog;
            ASSERT_TRUE(waitForAStillFrame(window.get())) << language;
            EXPECT_TRUE(grabWithDialog(window.get(), dialog)
                            .save(QDir(screenshotFolder())
                                      .filePath(QStringLiteral("%1_%2.png").arg(d.file, language))));
            dialog->reject();
            ASSERT_TRUE(waitUntil(
                [&] { return window->findChild<AppDialog*>(QString::fromLatin1(d.dialog)) == nullptr; }));
        }
    }
}

// "Print stuck" asking about a receipt and a kitchen ticket that may have printed, in both languages.
TEST_F(InvoicesListUi, ScreenshotsOfPrintStuckNamingWhatMayHavePrinted) {
    const ScopedAppTheme theme;
    save(storedSale(44));
    PrintJobStore jobs(store, std::make_shared<SystemClock>());
    LocalPrintJob receipt;
    receipt.id = QStringLiteral("receipt:sale-44:p1");
    receipt.payload = Json{{"receipt", Json{{"invoice_number", "1-00044"}}}};
    receipt.status = LocalPrintJobStatus::failed;
    receipt.uncertainResult = true;
    receipt.lastError = PrintRun::staleError;
    await(jobs.put(receipt));
    LocalPrintJob ticket = receipt;
    ticket.id = QStringLiteral("kitchen:sale-44:initial:grill");
    ticket.type = QStringLiteral("kitchen_ticket");
    ticket.payload = Json{{"ticket", Json{{"reference", "1-00044"}}}};
    await(jobs.put(ticket));
    for (const char* language : {"ar", "en"}) {
        openList(language, QStringLiteral("/invoices?source=sidebar"));
        list()->findChild<QAbstractButton*>(QStringLiteral("InvoicePrintStuck"))->click();
        AppDialog* question = dialogNamed("AppConfirmDialog");
        ASSERT_NE(question, nullptr) << language;
        ASSERT_TRUE(waitForAStillFrame(window.get())) << language;
        EXPECT_TRUE(grabWithDialog(window.get(), question)
                        .save(QDir(screenshotFolder())
                                  .filePath(QStringLiteral("invoices_print_stuck_%1.png").arg(language))));
        press(question, "ConfirmDialogCancel");
        ASSERT_TRUE(waitUntil([&] { return !list()->printStuckRunning(); }));
    }
}

// "Print stuck" with the receipt printer off: the sale's warning of each receipt that did not print,
// three of them named and the fourth counted, in both languages.
TEST_F(InvoicesListUi, ScreenshotsOfPrintStuckWithThePrinterOff) {
    const ScopedAppTheme theme;
    AppToast::setDurationMillis(120'000); // it stays while the picture is taken
    const auto restored = qScopeGuard([] { AppToast::setDurationMillis(AppToast::defaultDurationMillis); });
    setContext(frontPrinterOff());
    save(storedSale(44));
    PrintJobStore jobs(store, std::make_shared<SystemClock>());
    for (const char* language : {"ar", "en"}) {
        for (int n = 41; n <= 44; ++n) {
            LocalPrintJob receipt = receiptFailedOnFront();
            receipt.id = QStringLiteral("receipt:sale-%1:p1").arg(n);
            receipt.payload["receipt"]["invoice_number"] = toStdString(QStringLiteral("1-000%1").arg(n));
            await(jobs.put(receipt));
        }
        openList(language, QStringLiteral("/invoices?source=sidebar"));
        list()->findChild<QAbstractButton*>(QStringLiteral("InvoicePrintStuck"))->click();
        ASSERT_TRUE(waitUntil([&] {
            return !list()->printStuckRunning() && AppToast::current() &&
                   AppToast::current()->kind() == ToastKind::warning;
        })) << language;
        ASSERT_TRUE(waitForAStillFrame(window.get())) << language;
        EXPECT_TRUE(window->grab().save(
            QDir(screenshotFolder())
                .filePath(QStringLiteral("invoices_print_stuck_printer_off_%1.png").arg(language))));
        AppToast::dismissCurrent();
    }
}
