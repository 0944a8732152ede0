#include "features/pos/presentation/retail_pos_page.h"

#include "core/errors/app_exception.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/invoices/presentation/payment_dialog.h"
#include "features/pos/presentation/cart_parts.h"
#include "features/pos/presentation/pos_discount_editor.h"
#include "features/pos/presentation/pos_header.h"
#include "features/pos/presentation/product_grid_model.h"
#include "features/pos/presentation/product_grid_view.h"
#include "features/pos/presentation/retail_screen_fixture.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/numeric_keyboard.h"
#include "support/bidi_layout.h"
#include "support/in_view.h"
#include "support/root_view_support.h"
#include "support/text_icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace tpos;
using namespace tpos::testing;

namespace {

class RetailPosPageUi : public RetailScreenFixture {
protected:
    template <typename T> T* overlay(const char* name = nullptr) const {
        for (T* found : window->findChildren<T*>())
            if (!name || found->objectName() == QLatin1String(name)) return found;
        return nullptr;
    }
    QPushButton* sheetRow(const char* sheet, int index) const {
        QWidget* panel = overlay<QWidget>(sheet);
        if (!panel) return nullptr;
        const QList<QPushButton*> rows = panel->findChildren<QPushButton*>(QStringLiteral("SheetRow"));
        return index < rows.size() ? rows[index] : nullptr;
    }
    // The titles of the rows a sheet shows, in order.
    QStringList shownRows(const char* sheet) const {
        QStringList titles;
        QWidget* panel = overlay<QWidget>(sheet);
        if (!panel) return titles;
        for (QPushButton* row : panel->findChildren<QPushButton*>(QStringLiteral("SheetRow")))
            if (row->isVisibleTo(panel)) titles << row->property("rowTitle").toString();
        return titles;
    }
    void tap(int row) {
        ASSERT_GE(row, 0);
        const QRect rect = page->grid()->tileRect(row);
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    PosInvoice paidInvoice(const char* id, Fils total, Fils refunded, int minute) {
        Json record = Json::object();
        record["local_offline_uuid"] = id;
        record["total_fils"] = total;
        record["refunded_amount_fils"] = refunded;
        record["status"] = refunded > 0 ? "partiallyRefunded" : "paid";
        record["created_at"] =
            UtcTime::fromMillis(1'760'000'000'000 + minute * 60'000).toIsoString().toStdString();
        record["items"] = Json::array();
        return PosInvoice::fromJson(record);
    }
};

} // namespace

TEST_F(RetailPosPageUi, ScanningTheCoffeesBarcodesAddsTheRightSize) {
    open();
    scan(QStringLiteral("6281000000331"));
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    EXPECT_EQ(cart->state().items[0].productVariantId, "313");
    EXPECT_EQ(cart->state().items[0].unitPriceFils, 1250);
    scan(QStringLiteral("6281000000317"));
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 2; }));
    EXPECT_EQ(cart->state().items[1].productVariantId, "311");
    EXPECT_EQ(page->cartPanel()->tiles().size(), 2);

    scan(QStringLiteral("999999"));
    AppDialog* notFound = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (notFound = overlay<AppDialog>("ProductNotFoundDialog")) != nullptr; }));
    EXPECT_EQ(cart->state().items.size(), 2u) << "nothing added for an unknown code";
    scan(QStringLiteral("6281000000027"));
    settleUi();
    EXPECT_EQ(quantityOf("32"), 0) << "keys are not taken while the dialog is open";
    notFound->done(AppDialog::Rejected);
    ASSERT_TRUE(waitUntil([&] { return overlay<AppDialog>("ProductNotFoundDialog") == nullptr; }));

    // Typing into the search field searches; nothing is scanned.
    page->header()->searchField()->setFocus();
    QTest::keyClicks(page->header()->searchField(), QStringLiteral("6281000000027"));
    QTest::keyClick(page->header()->searchField(), Qt::Key_Return);
    settleUi();
    EXPECT_EQ(quantityOf("32"), 0);
    EXPECT_EQ(page->searchText(), "6281000000027");
    EXPECT_EQ(page->products()->count(), 1) << "the karak tea only";
}

// "Manual search" on the not-found dialog leaves the cashier typing in the search field, the code
// they scanned selected so the first key replaces it; "Close" leaves the focus where it was.
TEST_F(RetailPosPageUi, ManualSearchAfterAnUnknownCodeTypesIntoTheSearchField) {
    open();
    const auto pressOnDialog = [this](const QString& text) {
        AppDialog* dialog = nullptr;
        if (!waitUntil([&] { return (dialog = overlay<AppDialog>("ProductNotFoundDialog")) != nullptr; }))
            return false;
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                button->click();
                return waitUntil([&] { return overlay<AppDialog>("ProductNotFoundDialog") == nullptr; });
            }
        }
        return false;
    };
    QLineEdit* search = page->header()->searchField();
    scan(QStringLiteral("999999"));
    ASSERT_TRUE(pressOnDialog(QStringLiteral("Close")));
    settleUi();
    EXPECT_NE(search->window()->focusWidget(), search);

    scan(QStringLiteral("999999"));
    ASSERT_TRUE(pressOnDialog(QStringLiteral("Manual search")));
    ASSERT_TRUE(waitUntil([&] { return search->window()->focusWidget() == search; }))
        << "the cursor waits in the search field";
    QTest::keyClicks(search, QStringLiteral("Karak"));
    settleUi();
    EXPECT_EQ(page->searchText(), "Karak");
    EXPECT_EQ(page->products()->count(), 1) << "the karak tea only";
}

TEST_F(RetailPosPageUi, TappingTilesAddsAndTheStockRefusalShowsItsToast) {
    open();
    tap(rowOf("32"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf("32") == 1; }));
    tap(rowOf("32"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf("32") == 2; }));
    tap(rowOf("35"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf("35") == 1; }));
    tap(rowOf("35"));
    ASSERT_TRUE(waitUntil([&] { return toast() == "Insufficient stock"; }));
    EXPECT_EQ(quantityOf("35"), 1) << "the cart is unchanged";
    EXPECT_TRUE(AppToast::current()->showsErrorIcon()) << "a refusal is red with the error mark";
    EXPECT_EQ(AppToast::current()->background(), QColor::fromRgba(AppToast::errorColor));

    // The same refusal from the cart panel's plus button.
    AppToast::dismissCurrent();
    CartItemTile* zaatar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (CartItemTile* tile : page->cartPanel()->tiles())
            if (tile->title() == "Zaatar Manakish") zaatar = tile;
        return zaatar != nullptr;
    }));
    zaatar->increaseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toast() == "Quantity is not available in local stock"; }));
    EXPECT_EQ(quantityOf("35"), 1);
    EXPECT_TRUE(AppToast::current()->showsErrorIcon()) << "no check mark on a refusal";
    EXPECT_EQ(AppToast::current()->background(), QColor::fromRgba(AppToast::errorColor)) << "not green";

    // Categories and search narrow the grid; a search that matches nothing says so.
    page->selectCategory(QStringLiteral("22"));
    EXPECT_EQ(page->products()->count(), 2);
    page->setSearch(QStringLiteral("  ZAATAR "));
    EXPECT_EQ(page->products()->count(), 1);
    page->setSearch(QStringLiteral("nothing like it"));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("NoMatchingProducts"))->isVisible());
}

// A tile's badge shows what the cart allows: the terminal's own balance, which sales made offline
// have taken from while the catalogue's figure waits for the next pull, and it follows each sale.
// Products that keep no stock (the coffee sizes) show no badge.
TEST_F(RetailPosPageUi, StockBadgesShowWhatTheCartAllows) {
    // A register that keeps stock. The catalogue says 200 Karak teas; two were sold here offline since.
    Json retail = demoRegisterContext();
    retail["pos_mode"] = "retail";
    context = PosBootstrap::fromJson(retail);
    registerState->setState(PosBootstrapState::data(*context));
    await(store->put(LocalStockRepository::balances, QStringLiteral("32"),
                     Json::object({{"quantity", 198}, {"server_quantity", 200}})));
    open();
    const auto badge = [&](const char* productId) {
        return page->products()->indexOf(rowOf(productId)).data(ProductGridModel::badgeRole).toString();
    };
    // A figure is a left-to-right island, as stock below zero needs.
    const auto figure = [](const char* text) { return leftToRightIsland(QString::fromLatin1(text)); };
    EXPECT_TRUE(waitUntil([&] { return badge("32") == figure("198"); })) << badge("32").toStdString();
    EXPECT_EQ(badge("34"), figure("40")) << "no balance of its own yet: the catalogue's figure";
    ProductGridModel* model = page->products();
    for (int row = 0; row < model->count(); ++row) {
        if (model->productAt(row).id() == QLatin1String("31"))
            EXPECT_EQ(model->indexOf(row).data(ProductGridModel::badgeRole).toString(), QString())
                << "a coffee size keeps no stock";
    }

    // One more sold: the badge follows the balance the sale moved.
    tap(rowOf("32"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf("32") == 1; }));
    QTest::keyClick(page, Qt::Key_F4);
    PaymentDialog* dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = overlay<PaymentDialog>()) != nullptr && dialog->isVisible(); }));
    dialog->cashField()->setFocus();
    QTest::keyClicks(dialog->cashField(), QStringLiteral("1.000"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return visited.contains("/receipt"); }));
    EXPECT_TRUE(waitUntil([&] { return badge("32") == figure("197"); })) << badge("32").toStdString();
}

TEST_F(RetailPosPageUi, QuantitiesChangeFromTheCartPanel) {
    open();
    tap(rowOf("33"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf("33") == 1; }));
    RetailCartPanel* panel = page->cartPanel();
    ASSERT_TRUE(waitUntil([&] { return panel->tiles().size() == 1; }));
    panel->tiles()[0]->increaseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return quantityOf("33") == 2; }));
    ASSERT_TRUE(
        waitUntil([&] { return panel->tiles().size() == 1 && panel->tiles()[0]->quantity() == "2"; }));
    EXPECT_EQ(panel->tiles()[0]->lineTotal(), "0.200 KWD");
    EXPECT_EQ(panel->totals()->valueOf("Total"), "0.200 KWD");
    EXPECT_EQ(panel->totals()->valueOf("Tax"), "0.000 KWD");
    EXPECT_EQ(panel->totals()->valueOf("Discount"), std::nullopt);
    panel->tiles()[0]->decreaseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return quantityOf("33") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return panel->tiles().size() == 1; }));
    panel->tiles()[0]->decreaseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.empty(); }));
    ASSERT_TRUE(waitUntil([&] { return panel->showsEmptyState(); }));
    EXPECT_FALSE(panel->payButton()->isEnabled());
    EXPECT_FALSE(panel->discountButton()->isEnabled());
}

// The discount type dialog shows each choice's name and explanation whole, in either language.
TEST_F(RetailPosPageUi, TheDiscountChoicesShowTheirTextsWhole) {
    const ScopedAppTheme theme; // the theme's button style is what cut the explanation
    grant(EmployeeFlag::giveDiscounts);
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        open(language);
        cart->clear();
        tap(rowOf("34"));
        ASSERT_TRUE(waitUntil([&] { return page->cartPanel()->discountButton()->isEnabled(); }));
        page->cartPanel()->discountButton()->click();
        AppDialog* kind = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (kind = openDiscountTypeDialog(page)) != nullptr; }));
        settleUi();
        for (const char* name : {"DiscountPercentage", "DiscountFixedAmount"}) {
            auto* choice = kind->findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(choice, nullptr);
            for (QLabel* label : choice->findChildren<QLabel*>()) {
                if (label->text().isEmpty()) continue;
                EXPECT_TRUE(choice->rect().contains(QRect(label->mapTo(choice, QPoint(0, 0)), label->size())))
                    << name << ": " << label->text().toStdString() << " lies inside its choice";
                EXPECT_GE(label->height(), label->sizeHint().height())
                    << label->text().toStdString() << " is not cut";
            }
        }
        kind->done(AppDialog::Rejected);
        delete window;
        window = nullptr;
        settleUi();
    }
}

// The items being charged are in sight: with eight lines in the cart, at least six whole lines show at
// 1280 x 720 and four at 1024 x 600, in either language.
TEST_F(RetailPosPageUi, TheCartShowsSixLinesAt1280AndFourAt1024) {
    const ScopedAppTheme theme; // the typeface and styles of the terminal
    struct Case {
        QSize size;
        const char* language;
        int atLeast;
    };
    const Case cases[] = {
        {{1280, 720}, "en", 6}, {{1280, 720}, "ar", 6}, {{1024, 600}, "en", 4}, {{1024, 600}, "ar", 4}};
    int lines = 0;
    for (const PosProduct& product : context->products) {
        if (lines == 8) break;
        cart->addProduct(product, {});
        ++lines;
    }
    ASSERT_EQ(cart->state().items.size(), 8u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.size.width()));
        open(c.language, c.size);
        ASSERT_TRUE(waitUntil([&] { return page->cartPanel()->tiles().size() == 8; }));
        settleUi();
        int whole = 0;
        for (CartItemTile* tile : page->cartPanel()->tiles())
            if (inView(tile)) ++whole;
        EXPECT_GE(whole, c.atLeast);
        for (CartItemTile* tile : page->cartPanel()->tiles()) {
            EXPECT_GE(tile->increaseButton()->height(), 44) << "touch height kept";
            EXPECT_GE(tile->decreaseButton()->width(), 44);
        }
        EXPECT_TRUE(inView(page->cartPanel()->payButton()));
        EXPECT_EQ(textIcons(page), QStringList()) << "the plus and minus are kit glyphs";
        delete window;
        window = nullptr;
        settleUi();
    }
}

// The discount gives up to the whole subtotal away: only an employee with the discount permission
// may open it.
TEST_F(RetailPosPageUi, TheDiscountNeedsThePermission) {
    open();
    tap(rowOf("34"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf("34") == 1; }));
    EXPECT_FALSE(page->cartPanel()->discountButton()->isEnabled()) << "a seller without the permission";
    page->cartPanel()->editDiscount();
    settleUi();
    EXPECT_EQ(openDiscountTypeDialog(page), nullptr);
    // A touch screen has no hover: a tap on the disabled button says why, and opens nothing.
    AppToast::dismissCurrent();
    QTest::mouseClick(page->cartPanel()->discountButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toast() == "Giving discounts needs the discount permission."; }));
    EXPECT_TRUE(AppToast::current()->showsErrorIcon());
    settleUi();
    EXPECT_EQ(openDiscountTypeDialog(page), nullptr);

    grant(EmployeeFlag::giveDiscounts);
    tap(rowOf("34")); // any change of the cart redraws the panel; the permission is read again
    ASSERT_TRUE(waitUntil([&] { return quantityOf("34") == 2; }));
    ASSERT_TRUE(waitUntil([&] { return page->cartPanel()->discountButton()->isEnabled(); }));
    page->cartPanel()->discountButton()->click();
    AppDialog* kind = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (kind = openDiscountTypeDialog(page)) != nullptr; }));
    kind->findChild<QPushButton*>(QStringLiteral("DiscountPercentage"))->click();
    NumericKeyboardSheet* keypad = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (keypad = overlay<NumericKeyboardSheet>()) != nullptr; }));
    for (const QChar key : QStringLiteral("12.5="))
        keypad->press(key);
    ASSERT_TRUE(waitUntil([&] { return cart->state().discountFils == 150; })) << "12.5 % of 1.200 KWD";
    ASSERT_TRUE(waitUntil([&] { return page->cartPanel()->totals()->valueOf("Discount") == "0.150 KWD"; }));

    page->cartPanel()->discountButton()->click();
    ASSERT_TRUE(waitUntil([&] { return (kind = openDiscountTypeDialog(page)) != nullptr; }));
    kind->findChild<QPushButton*>(QStringLiteral("DiscountFixedAmount"))->click();
    ASSERT_TRUE(waitUntil([&] { return (keypad = overlay<NumericKeyboardSheet>()) != nullptr; }));
    EXPECT_EQ(keypad->entry().text(), "0.15") << "the fixed keypad starts at the current discount";
    for (const QChar key : QStringLiteral("C5="))
        keypad->press(key);
    ASSERT_TRUE(waitUntil([&] { return cart->state().discountFils == 1'200; }))
        << "the cart keeps it to the subtotal";
}

// F4 opens one payment dialog; while it is open F4, F6, F8 and the scanner do nothing. Cash pays the
// sale, the cart empties and the screen moves on to the receipt (no printer on this register).
TEST_F(RetailPosPageUi, PayingCashThroughThePaymentDialogCommitsTheSale) {
    open();
    QTest::keyClick(page, Qt::Key_F4);
    settleUi();
    EXPECT_EQ(overlay<PaymentDialog>(), nullptr) << "F4 with an empty cart does nothing";
    scan(QStringLiteral("6281000000324"));
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    page->header()->searchField()->setFocus();
    QTest::keyClick(page->header()->searchField(), Qt::Key_F4);
    PaymentDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (dialog = overlay<PaymentDialog>()) != nullptr && dialog->isVisible();
    })) << "F4 works while the search field has the focus";
    QTest::keyClick(page, Qt::Key_F4);
    QTest::keyClick(page, Qt::Key_F6);
    QTest::keyClick(page, Qt::Key_F8);
    scan(QStringLiteral("6281000000027"));
    settleUi();
    EXPECT_EQ(window->findChildren<PaymentDialog*>().size(), 1) << "no second payment dialog";
    EXPECT_EQ(overlay<QWidget>("RecentReceiptsSheet"), nullptr);
    EXPECT_EQ(overlay<QWidget>("NoRefundableDialog"), nullptr);
    EXPECT_TRUE(await(cart->heldCarts()).empty()) << "F6 held nothing";
    EXPECT_EQ(cart->state().items.size(), 1u) << "the scan was not taken";

    dialog->cashField()->setFocus();
    QTest::keyClicks(dialog->cashField(), QStringLiteral("2.000"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return visited.contains("/receipt"); }));
    EXPECT_TRUE(cart->state().items.empty());
    const std::vector<PosInvoice> invoices = await(records->all());
    ASSERT_EQ(invoices.size(), 1u);
    EXPECT_EQ(invoices[0].totalFils, 1'000);
    EXPECT_EQ(invoices[0].paidAmountFils, 2'000);
    EXPECT_EQ(invoices[0].changeDueFils, 1'000);
    EXPECT_EQ(invoices[0].paymentMethod, "cash");
}

// Online, a code the catalogue here lacks is asked of the server: its "not found" opens the same
// dialog as offline, and any other failure says why. A scan never ends in silence.
TEST_F(RetailPosPageUi, AnUnknownCodeScannedOnlineIsReported) {
    online = true;
    bool serverDown = false;
    remoteLookup = [&serverDown](QString) -> QCoro::Task<std::optional<ProductLookupResult>> {
        if (serverDown)
            throw AppException(QStringLiteral("Service unavailable"), AppExceptionType::server, 503,
                               QStringLiteral("service_unavailable"));
        throw AppException(QStringLiteral("Product not found"), AppExceptionType::validation, 404,
                           QStringLiteral("product_not_found"));
        co_return std::nullopt;
    };
    open();
    scan(QStringLiteral("999999"));
    AppDialog* notFound = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (notFound = overlay<AppDialog>("ProductNotFoundDialog")) != nullptr; }));
    EXPECT_TRUE(cart->state().items.empty());
    notFound->done(AppDialog::Rejected);
    ASSERT_TRUE(waitUntil([&] { return overlay<AppDialog>("ProductNotFoundDialog") == nullptr; }));

    serverDown = true;
    scan(QStringLiteral("888888"));
    ASSERT_TRUE(waitUntil([&] { return toast().contains(QStringLiteral("Service unavailable")); }))
        << toast().toStdString();
    EXPECT_TRUE(toast().contains(QStringLiteral("888888")));
    EXPECT_EQ(overlay<AppDialog>("ProductNotFoundDialog"), nullptr);
}

// A sale saved, then the printer set-up cannot be read: the pay key still works for the next sale.
TEST_F(RetailPosPageUi, ThePayKeyWorksAfterAFailureFollowingASavedSale) {
    open();
    scan(QStringLiteral("6281000000324"));
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    // Once the sale has cleared the cart, reading the printers fails.
    failing->beforeCall = [this](const StoreCall& call) {
        if (call.is(StoreCall::Kind::getAllEntries, QStringLiteral("local_printers")) &&
            cart->state().items.empty())
            throw std::runtime_error("printer set-up unreadable");
    };
    QTest::keyClick(page, Qt::Key_F4);
    PaymentDialog* dialog = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (dialog = overlay<PaymentDialog>()) != nullptr && dialog->isVisible(); }));
    dialog->confirmButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return cart->state().items.empty() && overlay<PaymentDialog>() == nullptr; }));
    ASSERT_EQ(await(records->all()).size(), 1u);
    settleUi();
    failing->beforeCall = nullptr;

    scan(QStringLiteral("6281000000324"));
    ASSERT_TRUE(waitUntil([&] { return cart->state().items.size() == 1; }));
    QTest::keyClick(page, Qt::Key_F4);
    EXPECT_TRUE(waitUntil([&] { return overlay<PaymentDialog>() != nullptr; }))
        << "F4 opens the payment again";
}

TEST_F(RetailPosPageUi, HeldCartsSwitchAndResume) {
    open();
    QTest::keyClick(page, Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return toast() == "Cart is empty"; }));
    EXPECT_TRUE(AppToast::current()->showsErrorIcon()) << "nothing was held: a refusal";
    scan(QStringLiteral("6281000000034"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf("33") == 1; }));
    page->header()->searchField()->setFocus();
    QTest::keyClick(page->header()->searchField(), Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return toast() == "Invoice held"; })) << "F6 works from the search field";
    EXPECT_FALSE(AppToast::current()->showsErrorIcon());
    EXPECT_TRUE(cart->state().items.empty());
    page->setFocus();
    scan(QStringLiteral("6281000000041"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf("34") == 1; }));

    page->header()->heldInvoicesButton()->click();
    QPushButton* row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = sheetRow("HeldInvoicesSheet", 0)) != nullptr; }));
    EXPECT_EQ(row->property("rowTitle").toString(), "Water")
        << "what the cart holds, not its 36-character id";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"))
                    .match(row->property("rowSubtitle").toString())
                    .hasMatch())
        << "the time to the minute: " << row->property("rowSubtitle").toString().toStdString();
    row->click();
    ASSERT_TRUE(waitUntil([&] { return quantityOf("33") == 1; })) << "the water cart is back";
    EXPECT_EQ(quantityOf("34"), 0);
    const std::vector<HeldCart> held = await(cart->heldCarts());
    ASSERT_EQ(held.size(), 1u) << "the croissant cart was held first";
    EXPECT_EQ(held[0].cart.items[0].productId, "34");
}

// F6 pressed twice while the disk is slow to take the held copy parks the cart once.
TEST_F(RetailPosPageUi, F6PressedTwiceWhileTheHoldIsWrittenHoldsTheCartOnce) {
    open();
    scan(QStringLiteral("6281000000034"));
    ASSERT_TRUE(waitUntil([&] { return quantityOf("33") == 1; }));
    failing->holdNextWrite(QStringLiteral("held_carts"));
    QTest::keyClick(page, Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return failing->holdsAWrite(); }));
    QTest::keyClick(page, Qt::Key_F6);
    settleUi();
    failing->releaseHeldWrite();
    ASSERT_TRUE(waitUntil([&] { return toast() == "Invoice held"; }));
    await(cart->clear()); // after every write already on its way
    EXPECT_EQ(await(cart->heldCarts()).size(), 1u);
    EXPECT_TRUE(cart->state().items.empty());
}

// One number per sale: the recent receipts (F8) read the number printed on each receipt, newest
// first, and a number typed in the sheet finds its sale also beyond the twenty listed.
TEST_F(RetailPosPageUi, RecentReceiptsShowAndFindThePrintedNumber) {
    for (int i = 1; i <= 25; ++i) {
        const QByteArray id = QStringLiteral("inv-%1").arg(i).toUtf8();
        PosInvoice invoice = paidInvoice(id.constData(), 1'000, 0, i);
        invoice.queueNumber = QStringLiteral("26349-T001-%1").arg(i, 5, 10, QLatin1Char('0'));
        invoice.invoiceNumber = QStringLiteral("INV-%1").arg(1000 + i);
        await(records->save(invoice));
    }
    grant(EmployeeFlag::refund); // F8 is the refund key
    open();
    QTest::keyClick(page, Qt::Key_F8);
    ASSERT_TRUE(waitUntil([&] { return sheetRow("RecentReceiptsSheet", 0) != nullptr; }));
    const QStringList listed = shownRows("RecentReceiptsSheet");
    ASSERT_EQ(listed.size(), 20);
    EXPECT_EQ(listed.first(), "1-00025") << "the number on the receipt, not INV-1025";
    EXPECT_EQ(listed.last(), "1-00006");

    auto* search = overlay<QWidget>("RecentReceiptsSheet")
                       ->findChild<QLineEdit*>(QStringLiteral("RecentReceiptsSearch"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("3"));
    EXPECT_EQ(shownRows("RecentReceiptsSheet"), QStringList{"1-00003"}) << "found beyond the first twenty";
    search->clear();
    QTest::keyClicks(search, QStringLiteral("1-00024"));
    EXPECT_EQ(shownRows("RecentReceiptsSheet"), QStringList{"1-00024"});
    // A tap asks before refunding, naming the receipt and what goes back.
    QPushButton* found = nullptr;
    for (QPushButton* row :
         overlay<QWidget>("RecentReceiptsSheet")->findChildren<QPushButton*>(QStringLiteral("SheetRow")))
        if (row->isVisibleTo(overlay<QWidget>("RecentReceiptsSheet"))) found = row;
    ASSERT_NE(found, nullptr);
    found->click();
    QWidget* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = overlay<QWidget>("AppConfirmDialog")) != nullptr; }));
    QString asked;
    for (QLabel* label : question->findChildren<QLabel*>())
        asked += label->text() + QLatin1Char('|');
    asked.remove(QChar(0x2066)).remove(QChar(0x2069));
    EXPECT_TRUE(asked.contains(QStringLiteral("1-00024")) && asked.contains(QStringLiteral("1.000 KWD")))
        << asked.toStdString();
    question->findChild<QPushButton*>(QStringLiteral("ConfirmDialogCancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return overlay<QWidget>("AppConfirmDialog") == nullptr; }));
    QTest::keyClick(page, Qt::Key_F8);
    ASSERT_TRUE(waitUntil([&] { return sheetRow("RecentReceiptsSheet", 0) != nullptr; }));
    search = overlay<QWidget>("RecentReceiptsSheet")
                 ->findChild<QLineEdit*>(QStringLiteral("RecentReceiptsSearch"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("99"));
    EXPECT_TRUE(shownRows("RecentReceiptsSheet").isEmpty());
    EXPECT_TRUE(overlay<QWidget>("RecentReceiptsSheet")
                    ->findChild<QLabel*>(QStringLiteral("RecentReceiptsNone"))
                    ->isVisibleTo(overlay<QWidget>("RecentReceiptsSheet")))
        << "a number that finds nothing says so";
}

// In Arabic a receipt's number starts at the right edge of its row, like the Arabic around it.
TEST_F(RetailPosPageUi, RecentReceiptNumbersKeepTheArabicStartEdge) {
    PosInvoice invoice = paidInvoice("inv-1", 1'000, 0, 1);
    invoice.queueNumber = QStringLiteral("26349-T001-00001");
    await(records->save(invoice));
    grant(EmployeeFlag::refund);
    open("ar");
    QTest::keyClick(page, Qt::Key_F8);
    QPushButton* row = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (row = sheetRow("RecentReceiptsSheet", 0)) != nullptr && row->isVisible(); }));
    settleUi();
    auto* title = row->findChild<QLabel*>(QStringLiteral("SheetRowTitle"));
    ASSERT_NE(title, nullptr);
    const auto ink = inkColumns(title);
    ASSERT_TRUE(ink.has_value());
    EXPECT_GT(ink->first, title->width() / 2) << "the number hugs the right edge";
}

TEST_F(RetailPosPageUi, RefundsOfRecentReceiptsAndTheirRefusal) {
    await(records->save(paidInvoice("inv-a", 5'000, 2'000, 1)));
    await(records->save(paidInvoice("inv-b", 1'000, 0, 2)));
    open();
    // A seller who may not refund is told so at the key, before choosing a receipt and confirming.
    QTest::keyClick(page, Qt::Key_F8);
    ASSERT_TRUE(waitUntil([&] { return toast() == "You do not have permission to refund invoices."; }))
        << "a refused refund says why";
    EXPECT_EQ(AppToast::current()->background(), QColor::fromRgba(AppToast::errorColor));
    EXPECT_TRUE(AppToast::current()->showsErrorIcon()) << "red and with the error mark, not a tick";
    settleUi();
    EXPECT_EQ(sheetRow("RecentReceiptsSheet", 1), nullptr) << "no receipts to choose from";
    EXPECT_FALSE(OverlayHost::isModalOpen(page)) << "nothing to confirm";
    EXPECT_EQ(await(records->find("inv-a"))->refundedAmountFils, 2'000) << "the invoice is unchanged";

    QPushButton* row = nullptr;
    QAbstractButton* confirm = nullptr;

    grant(EmployeeFlag::refund);
    AppToast::dismissCurrent();
    QTest::keyClick(page, Qt::Key_F8);
    ASSERT_TRUE(waitUntil([&] { return (row = sheetRow("RecentReceiptsSheet", 1)) != nullptr; }));
    row->click();
    ASSERT_TRUE(waitUntil([&] {
        return (confirm = window->findChild<QAbstractButton*>(QStringLiteral("ConfirmDialogConfirm"))) !=
               nullptr;
    }));
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return toast() == "Refund queued locally"; }));
    EXPECT_FALSE(AppToast::current()->showsErrorIcon());
    EXPECT_EQ(AppToast::current()->background(), QColor::fromRgba(AppToast::successColor));
    EXPECT_EQ(await(records->find("inv-a"))->refundedAmountFils, 5'000) << "the remaining 3.000 KWD";
}

// The header offers only the pages the seller may open: a seller without the settings permission
// sees no synchronisation and no settings icon (the sync page would refuse them), without the
// invoice list no recent receipts; with the permissions they come back, in the bar and in its menu.
TEST_F(RetailPosPageUi, TheHeaderOffersOnlyThePagesTheSellerMayOpen) {
    const auto shownNavigation = [this] {
        QStringList names;
        for (const char* name : {"PrinterSettingsButton", "CloseShiftButton", "RecentReceiptsButton",
                                 "SyncButton", "HomeButton"}) {
            auto* button = page->header()->findChild<QAbstractButton*>(QString::fromLatin1(name));
            if (button && button->isVisible()) names << QString::fromLatin1(name);
        }
        return names;
    };
    open();
    EXPECT_EQ(shownNavigation(), (QStringList{"HomeButton"}));
    EXPECT_EQ(page->header()->menuValues(), (QStringList{"exit"}));
    delete window;
    window = nullptr;

    grant(EmployeeFlag::accessSettings);
    grant(EmployeeFlag::closeShift);
    grant(EmployeeFlag::voidOrders);
    open();
    EXPECT_EQ(shownNavigation(), (QStringList{"PrinterSettingsButton", "CloseShiftButton",
                                              "RecentReceiptsButton", "SyncButton", "HomeButton"}));
    EXPECT_EQ(page->header()->menuValues(), (QStringList{"recent", "printer", "shift", "sync", "exit"}));
    page->header()->findChild<QAbstractButton*>(QStringLiteral("SyncButton"))->click();
    EXPECT_TRUE(visited.contains(QStringLiteral("/sync")));
}
