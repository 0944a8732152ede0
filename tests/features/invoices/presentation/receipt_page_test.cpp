#include "features/invoices/presentation/invoice_pdf.h"
#include "features/invoices/presentation/invoice_preview.h"
#include "invoice_screens_fixture.h"
#include "shared/services/printing/documents/print_job_payloads.h"
#include "shared/services/printing/documents/printable_invoice.h"
#include "shared/services/printing/documents/receipt_settings.h"
#include "shared/services/printing/layouts/receipt_layout.h"
#include "shared/services/printing/rendering/receipt_pdf_preview_service.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/pdf_preview_dialog.h"
#include "support/currency_signs.h"
#include "support/sample_print_payloads.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <limits>

using namespace tpos;
using namespace invoice_screens;

namespace {

QString labelText(const QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

// The text a one-line strip label holds (it paints its text cut to fit).
QString stripText(const QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->toolTip() : QString();
}

QString withoutIsolates(QString text) {
    text.remove(QChar(0x2066));
    text.remove(QChar(0x2069));
    return text;
}

} // namespace

// The printed receipt of a sale, as the print path lays it out for a receipt language (the lines
// before they become dots).
namespace receiptOnPaper {

ReceiptLines linesOf(const PosInvoice& sale, const char* language, const Json& store = Json::object()) {
    ReceiptContext context;
    context.store = store;
    context.settings = ReceiptSettings::defaults();
    context.settings["language"] = language;
    Json payload = Json::object();
    payload["receipt"] =
        PrintJobPayloads::receipt(PrintableInvoice(sale.toJson(), sale.displayOrderNumber()), context);
    return ReceiptLayout::receiptLines(payload, context.settings);
}

QString sellerOf(const PosInvoice& sale, const char* language) {
    for (const ReceiptLine& line : linesOf(sale, language))
        if (line.metaBox) return test::seenOnPaper(line.sellerText);
    return QStringLiteral("<no seller box>");
}

// What one receipt says, screen or paper alike: per line its name, quantity and line total; the
// sums with their amounts; the tenders by name and amount; the net payable and the seller. Amounts
// without their currency.
struct ReadReceipt {
    QStringList lines;
    QStringList sums;
    QStringList tenders;
    QString netPayable;
    QString seller;
};

QString amountOnly(QString text) {
    text = test::seenOnPaper(text);
    text.remove(QStringLiteral(" KWD"));
    text.remove(QStringLiteral(" د.ك"));
    return text.trimmed();
}

ReadReceipt read(const ReceiptLines& lines, const char* language) {
    const bool english = QLatin1String(language) == QLatin1String("en");
    ReadReceipt read;
    int tableRows = 0;
    bool afterNetPayable = false;
    int rulesAfterNetPayable = 0;
    for (const ReceiptLine& line : lines) {
        if (line.metaBox) read.seller = test::seenOnPaper(line.sellerText);
        if (line.separator && afterNetPayable) ++rulesAfterNetPayable;
        if (line.cells.size() == 5) {
            // Header, one row per line, the summary; English runs number to total, Arabic the reverse.
            auto at = [&](int column) { return line.cells[english ? column : 4 - column].text; };
            if (tableRows++ > 0 && !at(0).isEmpty())
                read.lines << at(1).section(QLatin1Char('\n'), 0, 0) + QLatin1Char('|') + at(2) +
                                  QLatin1Char('|') + amountOnly(at(4));
            continue;
        }
        if (line.cells.size() != 2) continue;
        const QString label = line.cells[english ? 0 : 1].text;
        const QString value = amountOnly(line.cells[english ? 1 : 0].text);
        if (line.strongBorder) {
            read.netPayable = value;
            afterNetPayable = true;
        } else if (rulesAfterNetPayable == 1) {
            read.tenders << test::seenOnPaper(label) + QLatin1Char('|') + value;
        } else if (rulesAfterNetPayable == 0) {
            read.sums << value;
        }
    }
    return read;
}

} // namespace receiptOnPaper

class ReceiptPageUi : public InvoiceScreensFixture {
protected:
    ReceiptPage* receipt() const { return page<ReceiptPage>(); }
    InvoicePreview* card() const { return receipt() ? receipt()->findChild<InvoicePreview*>() : nullptr; }
};

TEST_F(ReceiptPageUi, BeforeAnyInvoiceOnlyTheLoadingIndicator) {
    open("en", QStringLiteral("/receipt"));
    ASSERT_NE(receipt(), nullptr);
    EXPECT_NE(receipt()->findChild<AppLoading*>(), nullptr);
    EXPECT_EQ(card(), nullptr);
    EXPECT_FALSE(receipt()->pdfButton()->isVisibleTo(receipt())) << "no PDF action without an invoice";

    published->publish(storedSale(1));
    settleUi();
    EXPECT_NE(card(), nullptr) << "redrawn when the controller publishes an invoice";
    EXPECT_TRUE(receipt()->pdfButton()->isVisibleTo(receipt()));
}

// The badge tells the invoice's own synchronisation state, not "saved offline" for all.
TEST_F(ReceiptPageUi, TheBadgeShowsTheInvoicesSyncStatus) {
    struct Case {
        SyncStatus status;
        const char* english;
        SyncStatusTone tone;
    };
    const Case cases[] = {{SyncStatus::synced, "Invoice synced", SyncStatusTone::synced},
                          {SyncStatus::syncing, "Syncing", SyncStatusTone::syncing},
                          {SyncStatus::failed, "Sync failed", SyncStatusTone::failed},
                          {SyncStatus::conflict, "Sync conflict", SyncStatusTone::failed},
                          {SyncStatus::pending, "Invoice saved offline", SyncStatusTone::offline},
                          {SyncStatus::blocked, "Invoice saved offline", SyncStatusTone::offline}};
    open("en", QStringLiteral("/receipt"));
    for (const Case& c : cases) {
        PosInvoice sale = storedSale(1);
        sale.syncStatus = c.status;
        published->publish(sale);
        settleUi();
        auto* badge = card() ? card()->findChild<SyncStatusBadge*>() : nullptr;
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->label(), c.english) << syncStatusName(c.status).toStdString();
        EXPECT_EQ(badge->tone(), c.tone) << syncStatusName(c.status).toStdString();
    }
}

// A long receipt scrolls, and its end (the badge) can be reached.
TEST_F(ReceiptPageUi, ASixtyLineReceiptScrollsToItsEnd) {
    PosInvoice sale = storedSale(1);
    sale.items.clear();
    for (int i = 1; i <= 60; ++i)
        sale.items.push_back(soldLine(QString::number(i), QStringLiteral("صنف %1").arg(i),
                                      QStringLiteral("Item %1").arg(i), 1, 100));
    published->publish(sale);
    open("ar", QStringLiteral("/receipt"));
    QScrollArea* scroll = receipt()->scrollArea();
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    EXPECT_GT(card()->height(), scroll->viewport()->height());
    EXPECT_LE(card()->width(), ReceiptPage::maxCardWidth);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settleUi();
    auto* badge = card()->findChild<SyncStatusBadge*>();
    const QPoint badgeInViewport = badge->mapTo(scroll->viewport(), QPoint(0, badge->height()));
    EXPECT_LE(badgeInViewport.y(), scroll->viewport()->height()) << "the foot of the card is on screen";
}

TEST_F(ReceiptPageUi, TheCardsBlocksTimesAndFigures) {
    PosInvoice sale = storedSale(1);
    sale.createdAt = UtcTime::fromQDateTime(QDateTime(QDate(2026, 1, 5), QTime(0, 5)));
    sale.serviceType = QStringLiteral("dineIn");
    sale.tableNumber = QStringLiteral("7");
    sale.cashierName = QStringLiteral("1234");
    CartItem withModifier =
        soldLine(QStringLiteral("20"), QStringLiteral("لاتيه"), QStringLiteral("Latte"), 2, 1'000);
    withModifier.modifiers = {Json{{"name_ar", "حليب شوفان"}, {"name_en", "Oat milk"}, {"price_fils", 250}},
                              Json{{"name_en", ""}, {"name", "Hidden"}, {"price_fils", 0}}};
    withModifier.note = QStringLiteral("hot");
    sale.items = {withModifier,
                  soldLine(QStringLiteral("21"), QStringLiteral("ماء"), QStringLiteral("Water"), 3, 100),
                  soldLine(QStringLiteral("22"), QStringLiteral("كيك"), QStringLiteral("Cake"), 1, 500)};
    published->publish(sale);

    open("en", QStringLiteral("/receipt"));
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(stripText(card(), "ReceiptTime"), "12:05 AM");
    EXPECT_EQ(stripText(card(), "ReceiptDate"), "2026/01/05");
    EXPECT_EQ(stripText(card(), "ReceiptCashier"), "Seller: General Seller") << "a name of digits is no name";
    EXPECT_EQ(labelText(card(), "ReceiptCustomerLine"), QStringLiteral("Cash Customer (Dine in - Table 7)"))
        << "no Arabic word in the English line";
    EXPECT_EQ(withoutIsolates(labelText(card(), "ReceiptOrderNumber")), "Order  1-00001");
    EXPECT_EQ(labelText(card(), "ReceiptStoreName"), "Dar Coffee");
    EXPECT_EQ(labelText(card(), "ReceiptThankYou"), "Thank you for visiting");
    const QList<QLabel*> totals = card()->findChildren<QLabel*>(QStringLiteral("ReceiptLineTotal"));
    ASSERT_EQ(totals.size(), 3);
    EXPECT_EQ(totals[0]->text(), "2.500") << "modifiers in the line total";
    EXPECT_EQ(labelText(card(), "ReceiptQuantitySum"), "6");
    const QString item = card()->findChildren<QLabel*>(QStringLiteral("ReceiptItemCell")).at(0)->text();
    EXPECT_TRUE(item.contains(QStringLiteral("Oat milk")));
    EXPECT_FALSE(item.contains(QStringLiteral("Hidden"))) << "an empty English name hides the modifier";
    EXPECT_TRUE(item.contains(QStringLiteral("(Note: hot)")));
    EXPECT_FALSE(labelText(card(), "ReceiptAmountInWords").isEmpty());

    // Arabic: the Arabic clock words, right-aligned cells read by their own script, and the
    // table's columns still run number .. total from left to right.
    open("ar", QStringLiteral("/receipt"));
    EXPECT_EQ(stripText(card(), "ReceiptTime"), QStringLiteral("12:05 ص"));
    EXPECT_EQ(labelText(card(), "ReceiptCustomerLine"), QStringLiteral("زبون نقدي (محلي - طاولة 7)"));
    const QList<QLabel*> cells =
        card()->findChild<QWidget*>(QStringLiteral("ReceiptLineTable"))->findChildren<QLabel*>();
    QLabel* number = nullptr;
    QLabel* total = nullptr;
    for (QLabel* cell : cells) {
        EXPECT_TRUE(cell->alignment() & Qt::AlignRight) << cell->text().toStdString();
        const bool arabic = ReceiptFormats::hasArabic(cell->text());
        EXPECT_EQ(cell->layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight)
            << cell->text().toStdString();
        if (cell->property("receiptColumn").toInt() == 0 && !number) number = cell;
        if (cell->property("receiptColumn").toInt() == 4 && !total) total = cell;
    }
    ASSERT_TRUE(number && total);
    EXPECT_LT(number->x(), total->x()) << "the number column stays on the left";
}

// The seller on the card is the person the printed receipt of the same sale names, written the same
// way in either language: the name the sale stored, even where the staff record has a name in the
// screen's language.
TEST_F(ReceiptPageUi, TheSellerIsTheOneThePaperNames) {
    Employee cashier;
    cashier.id = QStringLiteral("e7");
    cashier.name = QStringLiteral("أحمد الكاشير");
    cashier.nameAr = QStringLiteral("أحمد الكاشير");
    cashier.nameEn = QStringLiteral("Ahmad (Cashier)");
    await(EmployeeLocalRepository(store).save(cashier));
    struct Case {
        const char* cashierId;
        const char* storedName;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {"e7", "أحمد الكاشير", "Seller: أحمد الكاشير", "الكاشير: أحمد الكاشير"},
        {"gone", "Huda", "Seller: Huda", "الكاشير: Huda"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cashierId);
        PosInvoice sale = storedSale(1);
        sale.cashierId = QString::fromLatin1(c.cashierId);
        sale.cashierName = QString::fromUtf8(c.storedName);
        published->publish(sale);
        for (const auto& [language, shown] : {std::pair{"en", c.english}, std::pair{"ar", c.arabic}}) {
            const QString expected = QString::fromUtf8(shown);
            EXPECT_EQ(receiptOnPaper::sellerOf(sale, language), expected) << "on paper, " << language;
            open(language, QStringLiteral("/receipt"));
            ASSERT_NE(card(), nullptr);
            settleUi();
            EXPECT_EQ(withoutIsolates(stripText(card(), "ReceiptCashier")), expected)
                << "on screen, " << language;
        }
    }
}

// One sale with a discount, two tenders and a product named only in Arabic, on the receipt page and
// on the printed receipt in each language: the same lines, quantities, line totals, sums, tenders,
// net payable and seller.
TEST_F(ReceiptPageUi, TheCardAndThePaperAgree) {
    PosInvoice sale = storedSale(1);
    CartItem karak = soldLine(QStringLiteral("13"), QStringLiteral("شاي كرك"), QString(), 3, 250);
    karak.name = QStringLiteral("شاي كرك");
    sale.items = {soldLine(QStringLiteral("11"), QStringLiteral("قهوة عربية"),
                           QStringLiteral("Arabic coffee"), 2, 1'000),
                  karak};
    sale.subtotalFils = 2'750;
    sale.discountFils = 250;
    sale.totalFils = 2'500;
    sale.paidAmountFils = 2'500;
    sale.changeDueFils = 0;
    sale.paymentMethod = QStringLiteral("mixed");
    PosPayment cash;
    cash.method = QStringLiteral("cash");
    cash.amountFils = 1'500;
    PosPayment knet;
    knet.method = QStringLiteral("knet");
    knet.amountFils = 1'000;
    sale.payments = {cash, knet};
    published->publish(sale);

    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        const receiptOnPaper::ReadReceipt paper =
            receiptOnPaper::read(receiptOnPaper::linesOf(sale, language), language);
        open(language, QStringLiteral("/receipt"));
        ASSERT_NE(card(), nullptr);
        settleUi();

        receiptOnPaper::ReadReceipt screen;
        const QList<QLabel*> cells =
            card()->findChild<QWidget*>(QStringLiteral("ReceiptLineTable"))->findChildren<QLabel*>();
        for (qsizetype row = 5; row + 5 < cells.size(); row += 5) {
            QTextDocument html;
            html.setHtml(cells[row + 1]->text());
            screen.lines << html.toPlainText().section(QLatin1Char('\n'), 0, 0) + QLatin1Char('|') +
                                cells[row + 2]->text() + QLatin1Char('|') + cells[row + 4]->text();
        }
        for (QWidget* row :
             card()->findChildren<QWidget*>(QStringLiteral("ReceiptMetaRow"), Qt::FindDirectChildrenOnly)) {
            // The screen marks a discount with its minus sign; the paper prints it under its label.
            QString value =
                receiptOnPaper::amountOnly(row->findChild<QLabel*>(QStringLiteral("ReceiptMetaValue"))
                                               ->property("plainValue")
                                               .toString());
            if (value.startsWith(QLatin1Char('-'))) value.remove(0, 1);
            screen.sums << value;
        }
        for (QWidget* tender : card()->findChildren<QWidget*>(QStringLiteral("PaymentLineRow"))) {
            QWidget* first = tender->findChild<QWidget*>(QStringLiteral("ReceiptMetaRow"));
            screen.tenders << first->findChild<QLabel*>(QStringLiteral("ReceiptMetaLabel"))->text() +
                                  QLatin1Char('|') +
                                  receiptOnPaper::amountOnly(
                                      first->findChild<QLabel*>(QStringLiteral("ReceiptMetaValue"))
                                          ->property("plainValue")
                                          .toString());
        }
        screen.netPayable = receiptOnPaper::amountOnly(labelText(card(), "ReceiptNetAmount"));
        screen.seller = withoutIsolates(stripText(card(), "ReceiptCashier"));

        EXPECT_EQ(screen.lines, paper.lines);
        EXPECT_EQ(screen.sums, paper.sums);
        EXPECT_EQ(screen.tenders, paper.tenders);
        EXPECT_EQ(screen.netPayable, paper.netPayable);
        EXPECT_EQ(screen.seller, paper.seller);
        EXPECT_EQ(paper.lines.size(), 2);
        EXPECT_EQ(paper.tenders.size(), 2);
    }
}

// A sale with a coupon: the card has the coupon row the printed receipt has ("Coupon"), in both
// languages, between the discount and the net payable.
TEST_F(ReceiptPageUi, TheCouponDiscountHasItsRowAsOnPaper) {
    PosInvoice sale = storedSale(1);
    sale.subtotalFils = 2'750;
    sale.discountFils = 250;
    sale.couponDiscountFils = 500;
    sale.totalFils = 2'000;
    published->publish(sale);
    const auto rows = [this] {
        QStringList shown;
        for (QWidget* row : card()->findChildren<QWidget*>(QStringLiteral("ReceiptMetaRow"))) {
            shown << row->findChild<QLabel*>(QStringLiteral("ReceiptMetaLabel"))->text() +
                         QStringLiteral(" = ") +
                         row->findChild<QLabel*>(QStringLiteral("ReceiptMetaValue"))
                             ->property("plainValue")
                             .toString();
        }
        return shown;
    };
    open("en", QStringLiteral("/receipt"));
    ASSERT_NE(card(), nullptr);
    QStringList shown = rows();
    EXPECT_EQ(shown.mid(0, 3),
              (QStringList{"Subtotal = 2.750 KWD", "Discount = -0.250 KWD", "Coupon = -0.500 KWD"}))
        << shown.join(" | ").toStdString();
    EXPECT_EQ(withoutIsolates(labelText(card(), "ReceiptNetAmount")), "2.000 KWD");

    open("ar", QStringLiteral("/receipt"));
    shown = rows();
    EXPECT_TRUE(shown.contains(QStringLiteral("خصم الكوبون = -0.500 د.ك")))
        << shown.join(" | ").toStdString();
}

// A stored line whose total no longer fits in fils (modifier prices at the 64-bit edge, as a damaged
// or foreign record may hold) shows a dash in its total; the page is drawn, nothing is thrown out
// of the redraw.
TEST_F(ReceiptPageUi, ALineTotalBeyondTheRangeShowsADash) {
    PosInvoice sale = storedSale(1);
    CartItem edge =
        soldLine(QStringLiteral("30"), QStringLiteral("قهوة"), QStringLiteral("Coffee"), 2, 1'000);
    edge.modifiers = {Json{{"name_en", "Gold"}, {"price_fils", std::numeric_limits<Fils>::max()}},
                      Json{{"name_en", "Leaf"}, {"price_fils", 1'000}}};
    sale.items = {edge,
                  soldLine(QStringLiteral("31"), QStringLiteral("ماء"), QStringLiteral("Water"), 1, 100)};
    published->publish(sale);
    open("en", QStringLiteral("/receipt"));
    ASSERT_NE(card(), nullptr);
    const QList<QLabel*> totals = card()->findChildren<QLabel*>(QStringLiteral("ReceiptLineTotal"));
    ASSERT_EQ(totals.size(), 2);
    EXPECT_EQ(totals[0]->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(totals[1]->text(), "0.100") << "the other lines as usual";
}

// The logo from the receipts' logo cache; one that cannot be had keeps the storefront mark.
TEST_F(ReceiptPageUi, TheLogoComesFromTheLogoCache) {
    setContext(Json::array(), Json{{"logo_url", " http://127.0.0.1/logo.png "}});
    QStringList asked;
    bool available = false;
    logo = [&](QString url) -> QCoro::Task<std::optional<QByteArray>> {
        asked << url;
        if (!available) co_return std::nullopt;
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        co_return bytes;
    };
    published->publish(storedSale(1));
    open("en", QStringLiteral("/receipt"));
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked.first(), "http://127.0.0.1/logo.png");
    settleUi();
    ASSERT_NE(card()->findChild<QLabel*>(QStringLiteral("ReceiptLogo")), nullptr);
    EXPECT_FALSE(card()->showsLogoImage());
    available = true;
    published->publish(storedSale(2));
    ASSERT_TRUE(waitUntil([&] { return card() && card()->showsLogoImage(); }));

    setContext(Json::array(), Json{{"logo_url", "http://127.0.0.1/logo.png"}, {"show_logo", "false"}});
    settleUi();
    EXPECT_EQ(card()->findChild<QLabel*>(QStringLiteral("ReceiptLogo")), nullptr)
        << "\"false\" as text hides the logo";
}

TEST_F(ReceiptPageUi, NoOrderNumberNoOrderBlock) {
    PosInvoice sale = storedSale(1);
    sale.queueNumber.reset();
    sale.customerName = QStringLiteral("Fatima");
    sale.serviceType = QStringLiteral("delivery");
    published->publish(sale);
    open("en", QStringLiteral("/receipt"));
    EXPECT_EQ(card()->findChild<QWidget*>(QStringLiteral("ReceiptOrderBlock")), nullptr);
    for (QLabel* label : card()->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("Fatima")))
            << "the customer is named in the order block only";
}

// The PDF is the printed receipt on one page; no printer anywhere: the built-in 80 mm one.
TEST_F(ReceiptPageUi, ThePdfPreviewOpensOnePageWithACleanFileName) {
    PosInvoice sale = storedSale(1);
    sale.invoiceNumber = QStringLiteral("INV/../2026 01");
    published->publish(sale);
    open("en", QStringLiteral("/receipt"));
    receipt()->pdfButton()->click();
    EXPECT_TRUE(receipt()->pdfBusy());
    PdfPreviewDialog* preview = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (preview = window->findChild<PdfPreviewDialog*>()) != nullptr; }, 30000));
    EXPECT_EQ(preview->pageCount(), 1);
    EXPECT_EQ(preview->fileName(), "invoice-INV_.._2026_01.pdf");
    EXPECT_FALSE(preview->fileName().contains(QLatin1Char('/')));
    EXPECT_TRUE(preview->findChild<QLabel*>(QStringLiteral("PdfPreviewTitle"))
                    ->text()
                    .startsWith(QStringLiteral("PDF Invoice — ")));
    receipt()->pdfButton()->click(); // busy: ignored
    preview->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !receipt()->pdfBusy(); }));
    EXPECT_EQ(InvoicePdf::choosePrinter({}).id(), "default");
    EXPECT_EQ(InvoicePdf::choosePrinter({}).settings().at("paper_width_mm"), 80);
}

// An invoice's PDF is a copy of its receipt, and a voided or refunded sale says so on it: each mark is
// a line more than the receipt as the printers page previews it.
TEST_F(ReceiptPageUi, TheInvoicePdfIsMarkedAsACopyWithTheSalesState) {
    const auto pageHeight = [](const QByteArray& pdf) {
        QPdfDocument document;
        QBuffer buffer;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
        return document.pageCount() == 1 ? document.pagePointSize(0).height() : -1.0;
    };
    const PosInvoice paid = storedSale(1);
    ReceiptPdfPreviewService::ReceiptPreview preview;
    preview.invoice = PrintableInvoice(paid.toJson(), paid.displayOrderNumber());
    preview.printer = InvoicePdf::builtInPrinter();
    preview.store = context->current()->store;
    preview.user = context->current()->user;
    const double original = pageHeight(await(ReceiptPdfPreviewService().buildPdf(preview)));
    const double copy = pageHeight(*await(InvoicePdf::build({context, printers}, paid)));
    const double voided =
        pageHeight(*await(InvoicePdf::build({context, printers}, storedSale(1, PosInvoiceStatus::voided))));
    ASSERT_GT(original, 0);
    EXPECT_GT(copy, original) << "the copy mark";
    EXPECT_GT(voided, copy) << "the void mark";
}

// The receipt page in both languages, and the card beside the printed receipt of the same sale.
TEST_F(ReceiptPageUi, Screenshots) {
    const ScopedAppTheme theme;
    const QString folder = screenshotFolder();
    PosInvoice sale = storedSale(7);
    sale.serviceType = QStringLiteral("takeaway");
    sale.discountFils = 250;
    sale.totalFils = 2'500;
    sale.payments[0].amountFils = 2'500;
    sale.payments[0].changeFils = 500;
    sale.changeDueFils = 500;
    sale.syncStatus = SyncStatus::synced;
    published->publish(sale);
    for (const char* language : {"ar", "en"}) {
        open(language, QStringLiteral("/receipt"));
        ASSERT_TRUE(waitForAStillFrame(window.get())) << language;
        const QString name = QStringLiteral("receipt_%1.png").arg(QString::fromLatin1(language));
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name)));
        EXPECT_EQ(tpos::testing::textsWithTheOtherCurrencySign(window.get()), QStringList()) << language;

        // The printed receipt of the same invoice, rendered from its PDF, beside the card.
        const std::optional<QByteArray> pdf = await(InvoicePdf::build({context, printers}, sale));
        ASSERT_TRUE(pdf);
        QPdfDocument document;
        QBuffer buffer;
        buffer.setData(*pdf);
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
        ASSERT_EQ(document.pageCount(), 1);
        const QSizeF points = document.pagePointSize(0);
        const QImage printed = document.render(0, (points * 1.6).toSize());
        const QPixmap shown = card()->grab();
        QImage side(shown.width() + printed.width() + 60, std::max(shown.height(), printed.height()) + 40,
                    QImage::Format_RGB32);
        side.fill(QColor(0xF2, 0xF2, 0xF7));
        QPainter painter(&side);
        painter.drawPixmap(20, 20, shown);
        painter.drawImage(shown.width() + 40, 20, printed);
        painter.end();
        EXPECT_TRUE(side.save(QDir(folder).filePath(
            QStringLiteral("receipt_beside_print_%1.png").arg(QString::fromLatin1(language)))));
    }
}
