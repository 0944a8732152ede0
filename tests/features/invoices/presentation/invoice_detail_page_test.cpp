#include "features/invoices/presentation/invoice_detail_page.h"
#include "features/invoices/presentation/invoice_rows_view.h"

#include "shared/ui/router/route_table.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/responsive_grid.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/currency_signs.h"
#include "support/print_fixtures.h"
#include "support/root_view_support.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// A stored invoice with the given changes over the print fixture's cash sale (1.500 KWD).
PosInvoice invoiceWith(const std::function<void(Json&)>& change = {}) {
    Json record = printfx::invoice("3f2a9c1e-77b0-4c1d-9e8f-0a1b2c3d4e5f");
    record["shift_id"] = "17";
    record["store_id"] = "3";
    record["device_id"] = "71";
    record["register_id"] = "11";
    record["cashier_id"] = "52";
    if (change) change(record);
    return PosInvoice::fromJson(record);
}

QWidget* emptyPage(const RouteMatch&, QWidget* parent) {
    auto* page = new QLabel(QStringLiteral("list"), parent);
    page->setObjectName(QStringLiteral("OpeningPage"));
    return page;
}

const RouteTable& listRoutes() {
    static const RouteTable table(std::vector<RouteDefinition>{
        RouteDefinition::pageWithoutTransition(QStringLiteral("/list"), emptyPage)});
    return table;
}

} // namespace

// The invoice detail page as the invoice list and the shift details push it: alone in a window
// with a router, in the language of the window.
class InvoiceDetailPageUi : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1280, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        router = new RouterView(listRoutes(), &window);
        router->setTransitionsEnabled(false);
        layout->addWidget(router);
        WidgetLanguage::apply(&window, QStringLiteral("en"));
        router->go(QStringLiteral("/list"));
        window.show();
    }

    InvoiceDetailPage* show(const PosInvoice& invoice, const char* language = "en", int width = 1280,
                            const InvoiceShownNames& names = {}) {
        WidgetLanguage::apply(&window, QString::fromLatin1(language));
        window.resize(width, 720);
        EXPECT_TRUE(InvoiceDetailPage::open(router->currentPage(), invoice, names));
        auto* page = qobject_cast<InvoiceDetailPage*>(router->currentPage());
        settleUi();
        return page;
    }
    static QString text(QWidget* page, const char* name) {
        auto* label = page->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text().remove(QChar(0x2066)).remove(QChar(0x2069)) : QStringLiteral("<none>");
    }
    // The value of the detail row with this label, or none when the page has no such row.
    static std::optional<QString> row(QWidget* page, const QString& label) {
        for (QWidget* line : page->findChildren<QWidget*>(QStringLiteral("DetailRow"))) {
            if (line->property("rowLabel").toString() != label) continue;
            auto* value = line->findChild<QLabel*>(QStringLiteral("DetailRowValue"));
            return value->text().remove(QChar(0x2066)).remove(QChar(0x2069));
        }
        return std::nullopt;
    }

    QWidget window;
    RouterView* router = nullptr;
};

TEST_F(InvoiceDetailPageUi, ShortNumbersPreferTheOrderNumber) {
    struct Case {
        std::function<void(Json&)> change;
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {{}, "#1-00007", "the queue number gives the display order number"},
        {[](Json& r) { r["queue_number"] = nullptr; }, "#3F2A9C1E",
         "the local id without dashes, 8, upper case"},
        {[](Json& r) {
             r["queue_number"] = nullptr;
             r["invoice_number"] = "inv-2026-000123";
         },
         "#INV20260", "the invoice number before the local id"},
        {[](Json& r) {
             r["queue_number"] = nullptr;
             r["invoice_number"] = "a-12";
         },
         "#A12", "shorter than 8: used whole"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InvoiceDetailPage::shortNumber(invoiceWith(c.change)), c.expected) << c.why;
}

TEST_F(InvoiceDetailPageUi, StatusSyncAndNetFollowTheInvoice) {
    struct Case {
        const char* status;
        const char* sync;
        long long refunded;
        const char* pill;
        QRgb color;
        const char* syncText;
        const char* net;
    };
    const Case cases[] = {
        {"paid", "synced", 0, "Paid", 0xFF34C759, "Synced", "1.500 KWD"},
        {"voided", "failed", 0, "Voided", 0xFF8E8E93, "Sync failed", "1.500 KWD"},
        {"partiallyRefunded", "blocked", 400, "Partially refunded", 0xFFFF9500, "Pending sync", "1.100 KWD"},
        {"refunded", "conflict", 1500, "Refunded", 0xFFFF3B30, "Sync conflict", "0.000 KWD"},
    };
    for (const Case& c : cases) {
        InvoiceDetailPage* page = show(invoiceWith([&](Json& r) {
            r["status"] = c.status;
            r["sync_status"] = c.sync;
            r["refunded_amount_fils"] = c.refunded;
        }));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(text(page, "InvoiceDetailStatusPill"), c.pill);
        EXPECT_EQ(
            page->findChild<QLabel*>(QStringLiteral("InvoiceDetailStatusPill"))->property("statusColor"),
            QColor::fromRgba(c.color).name());
        EXPECT_EQ(text(page, "InvoiceDetailSyncLabel"), c.syncText);
        auto* net = page->findChild<QWidget*>(QStringLiteral("InvoiceDetailTileNet"));
        EXPECT_EQ(text(net, "InvoiceDetailTileValue"), c.net) << c.status;
        EXPECT_EQ(row(page, QStringLiteral("Refunded")).has_value(), c.refunded > 0) << c.status;
        router->pop();
        settleUi();
    }
}

TEST_F(InvoiceDetailPageUi, AnInvoiceWithoutItsNumberShowsTheLocalIdAndNoServerRow) {
    InvoiceDetailPage* page = show(invoiceWith([](Json& r) {
        r["payment_method"] = "other";
        r["discount_fils"] = 250;
        r["manual_payment_last4"] = "4242";
    }));
    EXPECT_EQ(text(page, "InvoiceDetailHeroNumber"), "3f2a9c1e-77b0-4c1d-9e8f-0a1b2c3d4e5f");
    EXPECT_EQ(text(page, "InvoiceDetailFullNumber"), "3f2a9c1e-77b0-4c1d-9e8f-0a1b2c3d4e5f");
    EXPECT_FALSE(row(page, QStringLiteral("Server invoice number")));
    EXPECT_EQ(row(page, QStringLiteral("Payment method")), "Other") << "named as the invoice list names it";
    EXPECT_EQ(row(page, QStringLiteral("Discount")), "- 0.250 KWD");
    EXPECT_EQ(row(page, QStringLiteral("Last 4 digits")), "**** 4242");
    EXPECT_EQ(row(page, QStringLiteral("Shift ID")), "17");
    EXPECT_EQ(row(page, QStringLiteral("Store")), "-") << "no store name";
    EXPECT_EQ(row(page, QStringLiteral("Register")), "Front");
    EXPECT_EQ(page->findChild<AppBadge*>(QStringLiteral("InvoiceDetailBadge"))->label(), "#1-00007");
    router->pop();

    page = show(invoiceWith([](Json& r) { r["invoice_number"] = "INV-9"; }));
    EXPECT_EQ(row(page, QStringLiteral("Server invoice number")), "INV-9");
    EXPECT_EQ(text(page, "InvoiceDetailFullNumber"), "INV-9");
}

// The payment card names the coupon discount beside the discount, as the printed receipt does.
TEST_F(InvoiceDetailPageUi, TheCouponDiscountHasItsRow) {
    InvoiceDetailPage* page = show(invoiceWith([](Json& r) {
        r["discount_fils"] = 250;
        r["coupon_discount_fils"] = 500;
    }));
    EXPECT_EQ(row(page, QStringLiteral("Discount")), "- 0.250 KWD");
    EXPECT_EQ(row(page, QStringLiteral("Coupon")), "- 0.500 KWD");
    router->pop();
    page = show(invoiceWith([](Json& r) { r["coupon_discount_fils"] = 500; }), "ar");
    EXPECT_EQ(row(page, QStringLiteral("خصم الكوبون")), "- 0.500 د.ك");
    router->pop();
    page = show(invoiceWith());
    EXPECT_FALSE(row(page, QStringLiteral("Coupon"))) << "no coupon, no row";
}

// A method added on the payment dialog shows by its name on the detail page and the list's badge.
TEST_F(InvoiceDetailPageUi, AnAddedPaymentMethodShowsByItsName) {
    const PosInvoice invoice = invoiceWith([](Json& r) {
        r["payment_method"] = "custom_1007";
        r["payments"] = Json::parse(R"([{"method":"custom_1007","amount_fils":1500,"label":"Talabat"}])");
    });
    InvoiceDetailPage* page = show(invoice);
    EXPECT_EQ(row(page, QStringLiteral("Payment method")), "Talabat");
    EXPECT_EQ(InvoiceListStyle::paymentBadgeText(invoice, QStringLiteral("en")), "Talabat");
    EXPECT_EQ(InvoiceListStyle::paymentBadgeText(invoice, QStringLiteral("ar")), "Talabat");
}

TEST_F(InvoiceDetailPageUi, CustomerAndLinesShowOnlyWhatTheInvoiceHas) {
    InvoiceDetailPage* page = show(invoiceWith([](Json& r) { r["items"] = Json::array(); }));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("InvoiceDetailCustomerAndLines")), nullptr)
        << "neither customer data nor lines: no section";
    router->pop();

    PosInvoice unnamed = invoiceWith([](Json& r) { r["items"] = Json::array(); });
    unnamed.customerName = QString(); // recorded, but empty
    page = show(unnamed);
    ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("InvoiceDetailCustomerCard")), nullptr);
    EXPECT_EQ(row(page, QStringLiteral("Name")), "") << "an empty name is a name";
    EXPECT_EQ(row(page, QStringLiteral("Phone")), "-");
    EXPECT_FALSE(row(page, QStringLiteral("Address")));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("InvoiceDetailItemsCard")), nullptr);
    router->pop();

    // In Arabic a line whose Arabic name is empty shows the English one; variant, modifiers, note.
    PosInvoice lined = invoiceWith([](Json& r) {
        r["items"][0]["product_variant_id"] = "v1";
        r["items"][0]["variant_name_ar"] = "كبير";
        r["items"][0]["note"] = "بدون سكر";
        r["items"][0]["modifiers"] = Json::parse(
            R"([{"name_ar":" حليب ","name_en":"Milk","price_fils":100},{"name_en":"Shot","price_fils":150},{"name":""}])");
    });
    lined.items[0].nameAr = QString(); // an empty Arabic name as another build may have stored it
    page = show(lined, "ar");
    const QList<QWidget*> lines = page->findChildren<QWidget*>(QStringLiteral("InvoiceDetailLine"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(text(lines[0], "InvoiceDetailLineName"), "Latte-en");
    EXPECT_EQ(text(lines[0], "InvoiceDetailLineVariant"), "كبير");
    QStringList modifiers;
    for (QLabel* label : lines[0]->findChildren<QLabel*>(QStringLiteral("InvoiceDetailLineModifier")))
        modifiers << label->text();
    EXPECT_EQ(modifiers, (QStringList{"  + حليب", "  + Shot"})) << "a modifier without a name gets no line";
    EXPECT_EQ(text(lines[0], "InvoiceDetailLineNote"), "(ملاحظة: بدون سكر)");
    EXPECT_EQ(text(lines[0], "InvoiceDetailLineQuantity"), "× 2");
    EXPECT_EQ(text(lines[0], "InvoiceDetailLineTotal"), "1.500 د.ك") << "(0.500 + 0.100 + 0.150) × 2";
    EXPECT_EQ(text(lines[1], "InvoiceDetailLineName"), "Cookie-ar");
}

TEST_F(InvoiceDetailPageUi, CardsAndTilesFollowTheWidth) {
    struct Case {
        int width;
        int detailColumns;
        int totalsPerRow;
    };
    // The page's own inset of 16 on each side comes off the window's width.
    const Case cases[] = {{1232, 4, 4}, {932, 2, 4}, {632, 1, 4}, {532, 1, 2}};
    for (const Case& c : cases) {
        InvoiceDetailPage* page =
            show(invoiceWith([](Json& r) { r["customer_name"] = "Huda"; }), "en", c.width);
        ASSERT_TRUE(waitUntil([&] {
            return page->findChild<ResponsiveGrid*>(QStringLiteral("InvoiceDetailCards"))->columns() ==
                   c.detailColumns;
        })) << c.width;
        EXPECT_EQ(page->findChild<ResponsiveGrid*>(QStringLiteral("InvoiceDetailTotals"))->columns(),
                  c.totalsPerRow)
            << c.width;
        auto* both = page->findChild<ResponsiveGrid*>(QStringLiteral("InvoiceDetailCustomerAndLines"));
        EXPECT_EQ(both->columns(), c.detailColumns >= 2 ? 2 : 1) << c.width;
        router->pop();
        settleUi();
    }
    EXPECT_EQ(InvoiceDetailPage::detailColumns(1100), 4);
    EXPECT_EQ(InvoiceDetailPage::detailColumns(1099), 2);
    EXPECT_EQ(InvoiceDetailPage::detailColumns(760), 2);
    EXPECT_EQ(InvoiceDetailPage::detailColumns(759), 1);
    EXPECT_EQ(InvoiceDetailPage::totalsPerRow(520), 4);
    EXPECT_EQ(InvoiceDetailPage::totalsPerRow(519), 2);
}

TEST_F(InvoiceDetailPageUi, BackReturnsToThePageThatOpenedIt) {
    QWidget* opener = router->currentPage();
    InvoiceDetailPage* page = show(invoiceWith());
    ASSERT_NE(page, nullptr);
    const QPointer<InvoiceDetailPage> guard(page);
    auto* back = page->findChild<QToolButton*>(QStringLiteral("InvoiceDetailBack"));
    EXPECT_EQ(back->text(), "Back");
    EXPECT_GE(back->height(), 44);
    QTest::mouseClick(back, Qt::LeftButton);
    settleUi();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(router->currentPage(), opener);
    EXPECT_EQ(router->location(), "/list") << "no path of its own";
}

// The cashier and the register read in the page's language where this terminal's staff record or
// register has a name in it (the sale stored the Arabic ones); a sale of another register or by an
// employee without a record keeps its stored names. Every value sits at its column's end edge,
// whichever script it is written in.
TEST_F(InvoiceDetailPageUi, CashierAndRegisterAreNamedInThePagesLanguage) {
    Employee cashier;
    cashier.id = QStringLiteral("52");
    cashier.name = QStringLiteral("أحمد الكاشير");
    cashier.nameAr = QStringLiteral("أحمد الكاشير");
    cashier.nameEn = QStringLiteral("Ahmad (Cashier)");
    PosRegister till;
    till.id = QStringLiteral("11");
    till.name = QStringLiteral("الكاشير الرئيسي");
    till.nameAr = QStringLiteral("الكاشير الرئيسي");
    till.nameEn = QStringLiteral("Main till");
    const InvoiceShownNames names({cashier}, till);
    const auto storedArabic = [](const char* cashierId, const char* registerId) {
        return invoiceWith([=](Json& r) {
            r["cashier_id"] = cashierId;
            r["cashier_name"] = "أحمد الكاشير";
            r["register_id"] = registerId;
            r["register_name"] = "الكاشير الرئيسي";
        });
    };
    struct Case {
        const char* cashierId;
        const char* registerId;
        const char* language;
        const char* cashierShown;
        const char* registerShown;
    };
    const Case cases[] = {
        {"52", "11", "en", "Ahmad (Cashier)", "Main till"},
        {"52", "11", "ar", "أحمد الكاشير", "الكاشير الرئيسي"},
        {"77", "12", "en", "أحمد الكاشير", "الكاشير الرئيسي"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.cashierId);
        InvoiceDetailPage* page = show(storedArabic(c.cashierId, c.registerId), c.language, 1280, names);
        ASSERT_NE(page, nullptr);
        const AppLocalizations shared = WidgetLanguage::texts(page);
        EXPECT_EQ(row(page, shared.cashier()), QString::fromUtf8(c.cashierShown));
        EXPECT_EQ(row(page, shared.registerLabel()), QString::fromUtf8(c.registerShown));
        const Qt::Alignment endEdge =
            Qt::AlignAbsolute |
            (QString::fromLatin1(c.language) == QLatin1String("ar") ? Qt::AlignLeft : Qt::AlignRight);
        for (auto* value : page->findChildren<QLabel*>(QStringLiteral("DetailRowValue")))
            EXPECT_EQ(value->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute), endEdge)
                << value->text().toStdString();
        router->pop();
        settleUi();
    }
    // Without names (a caller that has none) the stored ones show.
    InvoiceDetailPage* page = show(storedArabic("52", "11"), "en");
    EXPECT_EQ(row(page, WidgetLanguage::texts(page).cashier()), QStringLiteral("أحمد الكاشير"));
}

// The store is named like the cashier and the register: in the page's language where this terminal's
// store record has a name in it, else as the sale stored it (also for a sale of another store).
TEST_F(InvoiceDetailPageUi, StoreIsNamedInThePagesLanguage) {
    const Json store = Json::parse(R"({"id":3,"name":"متجر تارفيلو","name_ar":"متجر تارفيلو",
                                       "name_en":"Tarvelo Store"})");
    const InvoiceShownNames names({}, std::nullopt, store);
    struct Case {
        const char* storeId;
        const char* language;
        const char* shown;
    };
    const Case cases[] = {
        {"3", "en", "Tarvelo Store"},
        {"3", "ar", "متجر تارفيلو"},
        {"9", "en", "متجر تارفيلو القديم"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " store " + c.storeId);
        const PosInvoice sold = invoiceWith([&](Json& r) {
            r["store_id"] = c.storeId;
            r["store_name"] = "متجر تارفيلو القديم";
        });
        InvoiceDetailPage* page = show(sold, c.language, 1280, names);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(row(page, WidgetLanguage::texts(page).store()), QString::fromUtf8(c.shown));
        router->pop();
        settleUi();
    }
}

// Writes the invoice detail page in both languages at 1280x720 to TPOS_SCREENSHOT_DIR.
TEST_F(InvoiceDetailPageUi, Screenshots) {
    const ScopedAppTheme theme;
    const PosInvoice invoice = invoiceWith([](Json& r) {
        r["invoice_number"] = "INV-2026-000123";
        r["store_name"] = "Tarvelo Café";
        r["status"] = "partiallyRefunded";
        r["refunded_amount_fils"] = 300;
        r["refund_reason"] = "Cookie returned";
        r["discount_fils"] = 100;
        r["customer_name"] = "Huda";
        r["customer_phone"] = "+96550001234";
        r["items"][0]["product_variant_id"] = "v1";
        r["items"][0]["variant_name_en"] = "Large";
        r["items"][0]["variant_name_ar"] = "كبير";
        r["items"][0]["modifiers"] = Json::parse(R"([{"name_ar":"حليب شوفان","name_en":"Oat milk"}])");
        r["items"][0]["note"] = "Less sugar";
    });
    for (const char* language : {"ar", "en"}) {
        InvoiceDetailPage* page = show(invoice, language);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(waitForAStillFrame(&window));
        const QString file =
            QDir(screenshotFolder()).filePath(QStringLiteral("invoice_detail_%1.png").arg(language));
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        EXPECT_EQ(tpos::testing::textsWithTheOtherCurrencySign(&window), QStringList()) << language;
        // The customer, the lines and the full number further down.
        page->findChild<QScrollArea*>(QStringLiteral("InvoiceDetailScroll"))
            ->verticalScrollBar()
            ->setValue(100000);
        EXPECT_TRUE(waitForAStillFrame(&window));
        const QString lower =
            QDir(screenshotFolder()).filePath(QStringLiteral("invoice_detail_%1_lower.png").arg(language));
        EXPECT_TRUE(window.grab().save(lower)) << lower.toStdString();
        router->pop();
        settleUi();
    }
}
