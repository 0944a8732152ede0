#include "features/invoices/application/receipt_card_content.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

const QString kAr = QStringLiteral("ar");
const QString kEn = QStringLiteral("en");

PosInvoice receiptSale() {
    PosInvoice invoice;
    invoice.localOfflineUuid = QStringLiteral("r-1");
    invoice.queueNumber = QStringLiteral("26031-T002-00123");
    invoice.storeName = QStringLiteral("Dar Coffee");
    invoice.cashierName = QStringLiteral("Huda");
    invoice.customerName = QStringLiteral("Fatima");
    invoice.serviceType = QStringLiteral("takeaway");
    invoice.posMode = PosMode::restaurantCafe;
    invoice.subtotalFils = 4'500;
    invoice.discountFils = 500;
    invoice.taxFils = 0;
    invoice.totalFils = 4'000;
    invoice.paidAmountFils = 5'000;
    invoice.changeDueFils = 1'000;
    invoice.paymentMethod = QStringLiteral("card");
    invoice.manualPaymentLast4 = QStringLiteral("4242");
    PosPayment cash;
    cash.amountFils = 4'000;
    cash.cashReceivedFils = 5'000;
    cash.changeFils = 1'000;
    invoice.payments = {cash};
    invoice.syncStatus = SyncStatus::synced;
    return invoice;
}

Json storeWith(Json receipt) {
    Json store = Json::object();
    store["settings_json"] = Json{{"receipt", std::move(receipt)}};
    return store;
}

} // namespace

// Flags read leniently: booleans as they are, the usual words in any case and with blanks, and
// the default for anything else, also when a level of the settings is not a map.
TEST(ReceiptCardSettings, FlagsAreReadLeniently) {
    struct Case {
        Json value;
        bool fallback;
        bool read;
    };
    const Case cases[] = {
        {Json(nullptr), true, true},  {Json(false), true, false}, {Json("false"), true, false},
        {Json(" OFF "), true, false}, {Json("no"), true, false},  {Json(0), true, false},
        {Json("maybe"), true, true},  {Json("yes"), false, true}, {Json(1), false, true},
        {Json("On"), false, true},    {Json(2), false, false},    {Json("null"), false, false},
        {Json::array(), true, true},  {Json(1.0), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReceiptCardSettings(storeWith(Json{{"show_logo", c.value}})).flag("show_logo", c.fallback),
                  c.read)
            << c.value.dump();
    }
    for (const Json& store :
         {Json("x"), Json{{"settings_json", "x"}}, Json{{"settings_json", Json{{"receipt", 3}}}}}) {
        EXPECT_TRUE(ReceiptCardSettings(store).flag("show_logo", true)) << store.dump();
        EXPECT_FALSE(ReceiptCardSettings(store).flag("show_customer", false)) << store.dump();
    }
}

TEST(ReceiptCardContent, WhatTheCardGetsFromAnInvoiceWithDefaultSettings) {
    const ReceiptCardContent content = ReceiptCardContent::of(receiptSale(), Json::object(), kEn);
    EXPECT_EQ(content.orderNumber, "2-00123");
    EXPECT_EQ(content.storeName, "Dar Coffee");
    EXPECT_TRUE(content.showLogo);
    EXPECT_TRUE(content.showStoreName);
    EXPECT_FALSE(content.logoUrl);
    EXPECT_FALSE(content.thankYouText);
    EXPECT_EQ(content.cashierName, "Huda");
    EXPECT_EQ(content.serviceTypeLabel, "Takeaway");
    EXPECT_FALSE(content.customerName) << "a takeaway names its customer only when asked to";
    EXPECT_EQ(content.subtotalText, "4.500 KWD");
    EXPECT_EQ(content.discountText, "-0.500 KWD");
    EXPECT_FALSE(content.taxText) << "no tax row for a tax of 0";
    EXPECT_FALSE(content.deliveryFeeText);
    EXPECT_EQ(content.totalText, "4.000 KWD");
    EXPECT_EQ(content.totalFils, 4'000);
    EXPECT_EQ(content.paidText, "5.000 KWD");
    EXPECT_EQ(content.changeText, "1.000 KWD");
    EXPECT_FALSE(content.paymentMethodText) << "tender lines stand for the method";
    EXPECT_FALSE(content.manualLast4);
    ASSERT_TRUE(content.paymentRows);
    ASSERT_EQ(content.paymentRows->size(), 1u);
    EXPECT_EQ(content.paymentRows->at(0), (ReceiptPaymentLine{"Cash", "4.000 KWD", "5.000 KWD", "1.000 KWD",
                                                              std::nullopt, std::nullopt}));
    EXPECT_EQ(content.syncStatus, SyncStatus::synced) << "the badge shows the invoice's own status";
    EXPECT_EQ(content.currencyCode, "KWD");
}

// The sums the card lists over the net payable add up to it, as on the printed receipt, which
// also prints the coupon discount on a row of its own.
TEST(ReceiptCardContent, TheSumsAddUpToTheNetPayableWithACoupon) {
    const auto fils = [](const std::optional<QString>& text) -> Fils {
        if (!text) return 0;
        QString number = *text;
        number.remove(QStringLiteral(" KWD"));
        number.remove(QStringLiteral(" د.ك"));
        return FilsMoney::parseKwd(number).value_or(-999'999);
    };
    struct Case {
        Fils subtotal, discount, coupon, tax, fee;
        const char* settings;
        bool couponShown;
        const char* why;
    };
    const Case cases[] = {
        {5'500, 500, 1'000, 0, 0, "{}", true, "discount and coupon"},
        {5'500, 0, 1'500, 0, 250, "{}", true, "coupon alone, with a delivery fee"},
        {5'500, 500, 0, 0, 0, "{}", false, "no coupon: no row"},
        {5'500, 500, 1'000, 0, 0, R"({"show_coupon_discount": "off"})", false, "hidden as on paper"},
    };
    for (const Case& c : cases) {
        PosInvoice sale = receiptSale();
        sale.subtotalFils = c.subtotal;
        sale.discountFils = c.discount;
        sale.couponDiscountFils = c.coupon;
        sale.taxFils = c.tax;
        sale.deliveryFeeFils = c.fee;
        sale.totalFils = c.subtotal - c.discount - c.coupon + c.tax + c.fee;
        for (const QString& language : {kAr, kEn}) {
            const ReceiptCardContent content =
                ReceiptCardContent::of(sale, storeWith(Json::parse(c.settings)), language);
            EXPECT_EQ(content.couponDiscountText.has_value(), c.couponShown) << c.why;
            if (!c.couponShown) continue;
            EXPECT_EQ(content.couponDiscountText, QLatin1Char('-') + FilsMoney::formatKwd(c.coupon, language))
                << c.why;
            const Fils rows = fils(content.subtotalText) + fils(content.discountText) +
                              fils(content.couponDiscountText) + fils(content.taxText) +
                              fils(content.deliveryFeeText);
            EXPECT_EQ(rows, content.totalFils) << c.why << ": the rows add up to the net payable";
        }
    }
}

TEST(ReceiptCardContent, SettingsChangeWhatIsPassed) {
    PosInvoice sale = receiptSale();
    Json store = storeWith(Json{{"show_queue_number", "0"},
                                {"show_cashier", false},
                                {"show_customer", "yes"},
                                {"show_discount", "off"},
                                {"show_payment_details", "off"},
                                {"logo_url", "  null "},
                                {"thank_you_ar", " شكراً "},
                                {"thank_you_en", ""}});
    store["logo_url"] = " https://cdn.example/logo.png ";
    const ReceiptCardContent content = ReceiptCardContent::of(sale, store, kEn);
    EXPECT_FALSE(content.orderNumber);
    EXPECT_FALSE(content.cashierName);
    EXPECT_EQ(content.customerName, "Fatima");
    EXPECT_FALSE(content.discountText);
    EXPECT_FALSE(content.paymentRows) << "no tender lines";
    EXPECT_FALSE(content.paymentMethodText);
    EXPECT_FALSE(content.manualLast4);
    EXPECT_EQ(content.paidText, "5.000 KWD") << "paid and change stay";
    EXPECT_EQ(content.changeText, "1.000 KWD");
    EXPECT_EQ(content.logoUrl, "https://cdn.example/logo.png")
        << "the store's address when the settings' is unusable";
    EXPECT_EQ(content.thankYouText, "شكراً") << "English falls back to the Arabic line";

    Json english = storeWith(Json{{"thank_you_ar", "شكراً"}, {"thank_you_en", "Thanks!"}});
    EXPECT_EQ(ReceiptCardContent::of(sale, english, kAr).thankYouText, "شكراً");
    EXPECT_EQ(ReceiptCardContent::of(sale, english, kEn).thankYouText, "Thanks!");
}

TEST(ReceiptCardContent, PaymentWithoutTenderLinesAndStoreNames) {
    PosInvoice sale = receiptSale();
    sale.payments.clear();
    sale.storeName.reset();
    sale.changeDueFils = 0;
    ReceiptCardContent content = ReceiptCardContent::of(sale, Json::object(), kAr);
    EXPECT_EQ(content.paymentMethodText, "بطاقة");
    EXPECT_EQ(content.manualLast4, "4242");
    ASSERT_TRUE(content.paymentRows);
    EXPECT_TRUE(content.paymentRows->empty());
    EXPECT_FALSE(content.changeText);
    EXPECT_EQ(content.storeName, "Tarvelo");
    sale.storeName = QString();
    EXPECT_EQ(ReceiptCardContent::of(sale, Json::object(), kAr).storeName, "")
        << "the card shows Tarvelo POS";
}

// One language at a time: a sale rung up in Arabic and shown on an English screen reads its store
// and its tender lines in English where the data has English names.
TEST(ReceiptCardContent, NamesFollowTheScreensLanguage) {
    PosInvoice sale = receiptSale();
    sale.storeName = QStringLiteral("متجر السالمية");
    PosPayment cash;
    cash.method = QStringLiteral("cash");
    cash.label = QStringLiteral("نقدي");
    cash.amountFils = 3'000;
    PosPayment voucher;
    voucher.method = QStringLiteral("voucher");
    voucher.label = QStringLiteral("قسيمة");
    voucher.amountFils = 1'000;
    sale.payments = {cash, voucher};
    Json store = Json::parse(R"({"name_ar":"متجر السالمية","name_en":"Salmiya Store"})");
    const ReceiptCardContent english = ReceiptCardContent::of(sale, store, kEn);
    EXPECT_EQ(english.storeName, "Salmiya Store");
    ASSERT_TRUE(english.paymentRows);
    ASSERT_EQ(english.paymentRows->size(), 2u);
    EXPECT_EQ((*english.paymentRows)[0].label, "Cash") << "a standard method in the screen's language";
    EXPECT_EQ((*english.paymentRows)[1].label, "قسيمة") << "a store's own method has no other name";

    sale.storeName = QStringLiteral("Salmiya Store");
    sale.payments[0].label = QStringLiteral("Cash");
    const ReceiptCardContent arabic = ReceiptCardContent::of(sale, store, kAr);
    EXPECT_EQ(arabic.storeName, "متجر السالمية");
    EXPECT_EQ((*arabic.paymentRows)[0].label, "نقدي");
    EXPECT_EQ(ReceiptCardContent::of(sale, Json::object(), kAr).storeName, "Salmiya Store")
        << "without the store's names: the sale's own";
}

TEST(ReceiptCardContent, ServiceTypesAndCustomers) {
    struct Case {
        std::optional<QString> serviceType;
        std::optional<QString> label;
        bool namesCustomer; // with show_customer off
    };
    const Case cases[] = {
        {"dineIn", "Dine in", false},   {"dine_in", "Dine in", false},       {"takeaway", "Takeaway", false},
        {"delivery", "Delivery", true}, {" Delivery ", " Delivery ", true},  {"DineIn", "DineIn", false},
        {"table", "table", false},      {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        PosInvoice sale = receiptSale();
        sale.serviceType = c.serviceType;
        const ReceiptCardContent content = ReceiptCardContent::of(sale, Json::object(), kEn);
        EXPECT_EQ(content.serviceTypeLabel, c.label) << c.serviceType.value_or("<none>").toStdString();
        EXPECT_EQ(content.customerName.has_value(), c.namesCustomer)
            << c.serviceType.value_or("<none>").toStdString();
    }
    EXPECT_EQ(ReceiptCardContent::serviceTypeLabelOf(QStringLiteral("dineIn"), kAr), "محلي");
}

// A sale on the retail screen is filed as taken away, but the counter serves no table and no
// delivery: the walk-in customer reads alone, with no service beside it. A restaurant's takeaway
// keeps its service.
TEST(ReceiptCardContent, ACounterSaleNamesNoService) {
    struct Case {
        PosMode mode;
        std::optional<QString> label;
    };
    for (const Case& c : {Case{PosMode::retailScanner, std::nullopt}, Case{PosMode::hybrid, std::nullopt},
                          Case{PosMode::restaurantCafe, QStringLiteral("Takeaway")}}) {
        PosInvoice sale = receiptSale();
        sale.posMode = c.mode;
        sale.customerName.reset();
        const ReceiptCardContent content = ReceiptCardContent::of(sale, Json::object(), kEn);
        EXPECT_EQ(content.serviceTypeLabel, c.label) << posModeValue(c.mode).toStdString();
    }
}

TEST(ReceiptFormats, TimesDatesQuantitiesAndScripts) {
    struct Case {
        int hour;
        int minute;
        const char* english;
        const char* arabic;
    };
    for (const Case& c : {Case{0, 5, "12:05 AM", "12:05 ص"}, Case{12, 0, "12:00 PM", "12:00 م"},
                          Case{13, 40, "1:40 PM", "1:40 م"}, Case{9, 7, "9:07 AM", "9:07 ص"},
                          Case{23, 59, "11:59 PM", "11:59 م"}}) {
        const QDateTime local(QDate(2026, 1, 5), QTime(c.hour, c.minute));
        EXPECT_EQ(ReceiptFormats::time(local, kEn), QString::fromUtf8(c.english));
        EXPECT_EQ(ReceiptFormats::time(local, kAr), QString::fromUtf8(c.arabic));
    }
    EXPECT_EQ(ReceiptFormats::date(QDateTime(QDate(2026, 1, 5), QTime(0, 0))), "2026/01/05");
    EXPECT_EQ(ReceiptFormats::quantity(6), "6");
    EXPECT_EQ(ReceiptFormats::quantity(1.5), "1.50");
    EXPECT_TRUE(ReceiptFormats::hasArabic(QStringLiteral("قهوة 2")));
    EXPECT_FALSE(ReceiptFormats::hasArabic(QStringLiteral("Latte 2")));
    EXPECT_TRUE(ReceiptFormats::readsAsName(QStringLiteral("سارة")));
    EXPECT_TRUE(ReceiptFormats::readsAsName(QStringLiteral("7 Huda")));
    EXPECT_FALSE(ReceiptFormats::readsAsName(QStringLiteral("1234")));
    EXPECT_FALSE(ReceiptFormats::readsAsName(QStringLiteral(" #-1 ")));
}
