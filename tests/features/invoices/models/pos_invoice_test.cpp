#include "features/invoices/models/pos_invoice.h"

#include "core/utils/json_read.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

const UtcTime kPosInvoiceNow = UtcTime::fromMillis(1'760'000'000'000);

CartItem invoiceLine(QString productId, std::int64_t quantity, Fils unit,
                     std::optional<QString> variant = std::nullopt) {
    CartItem item;
    item.productId = std::move(productId);
    item.name = QStringLiteral("Latte");
    item.nameAr = QStringLiteral("لاتيه");
    item.nameEn = QStringLiteral("Latte");
    item.quantity = quantity;
    item.unitPriceFils = unit;
    item.productVariantId = std::move(variant);
    return item;
}

PosInvoice sale() {
    PosInvoice invoice;
    invoice.localOfflineUuid = QStringLiteral("0b8f4a3e-6d0c-4c1e-9a53-2f4e5d6c7b8a");
    invoice.queueNumber = QStringLiteral("26031-T002-00123");
    invoice.queueBusinessDate = QStringLiteral("2026-01-31");
    invoice.queueSequence = 123;
    invoice.deviceId = QStringLiteral("3");
    invoice.registerId = QStringLiteral("4");
    invoice.shiftId = QStringLiteral("42");
    invoice.cashierId = QStringLiteral("7");
    invoice.merchantId = QStringLiteral("1");
    invoice.storeId = QStringLiteral("2");
    invoice.posMode = PosMode::retailScanner;
    CartItem withModifier = invoiceLine(QStringLiteral("11"), 2, 1'250);
    withModifier.modifiers.push_back(Json{{"id", "m1"}, {"price_fils", 250}});
    invoice.items = {withModifier, invoiceLine(QStringLiteral("12"), 1, 500, QStringLiteral("5"))};
    invoice.subtotalFils = 3'500;
    invoice.discountFils = 100;
    invoice.taxFils = 0;
    invoice.totalFils = 3'400;
    invoice.paidAmountFils = 5'000;
    invoice.changeDueFils = 1'600;
    PosPayment cash;
    cash.amountFils = 3'400;
    cash.cashReceivedFils = 5'000;
    cash.changeFils = 1'600;
    cash.terminalStatus = QStringLiteral("approved");
    invoice.payments = {cash};
    invoice.createdAt = UtcTime::fromMicros(kPosInvoiceNow.micros() + 123);
    invoice.serviceType = QStringLiteral("takeaway");
    invoice.tableNumber = QStringLiteral("T5");
    invoice.deliveryFeeFils = 750;
    return invoice;
}

} // namespace

TEST(PosInvoiceTest, StoredFormRoundTripsEveryField) {
    PosInvoice invoice = sale();
    invoice.serverId = QStringLiteral("900");
    invoice.syncedAt = kPosInvoiceNow;
    invoice.status = PosInvoiceStatus::partiallyRefunded;
    invoice.customerEmail = QStringLiteral("a@b.kw");
    InvoiceHistoryEntry change;
    change.operationUuid = QStringLiteral("op-1");
    change.changedAt = kPosInvoiceNow;
    change.employeeId = QStringLiteral("7");
    change.paymentMethod = QStringLiteral("knet");
    change.previousPaymentMethod = QStringLiteral("cash");
    change.previousPayments = invoice.payments;
    change.previousPaidAmountFils = 5'000;
    change.previousChangeDueFils = 1'600;
    change.previousManualPaymentLast4 = QStringLiteral("4242");
    invoice.adjustmentHistory = {change};
    const Json stored = invoice.toJson();
    EXPECT_EQ(PosInvoice::fromJson(stored), invoice);
    EXPECT_EQ(PosInvoice::fromJson(Json::parse(stored.dump())), invoice)
        << "through text, as the box keeps it";

    EXPECT_EQ(stored.size(), 48u) << "every key of the stored form, absent values as null";
    EXPECT_EQ(stored.begin().key(), "local_offline_uuid");
    EXPECT_TRUE(stored.at("invoice_number").is_null());
    EXPECT_EQ(stored.at("status"), "partiallyRefunded");
    EXPECT_EQ(stored.at("pos_mode"), "retail_scanner");
    EXPECT_EQ(stored.at("created_at"), "2025-10-09T08:53:20.000123Z") << "microseconds kept";
    for (const char* key : {"cashier_user_id", "store_staff_id", "employee_id", "cashier_id"})
        EXPECT_EQ(stored.at(key), "7") << key;
    EXPECT_EQ(stored.at("payments").at(0).size(), 12u);
}

TEST(PosInvoiceTest, LenientReadOfLegacyRecords) {
    struct Case {
        const char* why;
        Json record;
        Fils total;
        QString cashier;
    };
    const Case cases[] = {
        {"dinar total text", Json{{"total_amount", "12.345"}}, 12'345, ""},
        {"fils beats dinar", Json{{"total_fils", 500}, {"total", 9}}, 500, ""},
        {"dinar fallback after total_amount", Json{{"total", "1.5"}}, 1'500, ""},
        {"cashier from employee_id", Json{{"employee_id", 17}}, 0, "17"},
        {"store_staff_id first", Json{{"cashier_id", "c"}, {"store_staff_id", "s"}}, 0, "s"},
    };
    for (const Case& c : cases) {
        const PosInvoice invoice = PosInvoice::fromJson(c.record, kPosInvoiceNow);
        EXPECT_EQ(invoice.totalFils, c.total) << c.why;
        EXPECT_EQ(invoice.cashierId, c.cashier) << c.why;
    }
    const Json written = PosInvoice::fromJson(Json{{"employee_id", "E-7"}}, kPosInvoiceNow).toJson();
    for (const char* key : {"cashier_user_id", "store_staff_id", "employee_id", "cashier_id"})
        EXPECT_EQ(written.at(key), "E-7") << key;
}

TEST(PosInvoiceTest, StatusesDefaultsAndTimes) {
    EXPECT_EQ(PosInvoice::fromJson(Json{{"status", "cancelled"}}, kPosInvoiceNow).status,
              PosInvoiceStatus::paid);
    EXPECT_EQ(PosInvoice::fromJson(Json{{"status", "Voided"}}, kPosInvoiceNow).status, PosInvoiceStatus::paid)
        << "names compare exactly";
    EXPECT_EQ(PosInvoice::fromJson(Json{{"status", "voided"}}, kPosInvoiceNow).status,
              PosInvoiceStatus::voided);
    EXPECT_EQ(PosInvoice::fromJson(Json{{"sync_status", "nope"}}, kPosInvoiceNow).syncStatus,
              SyncStatus::pending);
    EXPECT_EQ(PosInvoice::fromJson(Json{{"sync_status", "synced"}}, kPosInvoiceNow).syncStatus,
              SyncStatus::synced);

    const PosInvoice empty = PosInvoice::fromJson(Json::object(), kPosInvoiceNow);
    EXPECT_EQ(empty.createdAt, kPosInvoiceNow) << "missing created_at reads as now";
    EXPECT_EQ(PosInvoice::fromJson(Json{{"created_at", "yesterday"}}, kPosInvoiceNow).createdAt,
              kPosInvoiceNow);
    EXPECT_EQ(empty.paymentMethod, "cash");
    EXPECT_EQ(empty.source, "pos");
    EXPECT_EQ(empty.posMode, PosMode::hybrid);
    EXPECT_FALSE(empty.queueSequence.has_value());
    EXPECT_EQ(PosInvoice::fromJson(Json{{"queue_sequence", 7.9}}, kPosInvoiceNow).queueSequence, 7)
        << "truncated";
    EXPECT_EQ(PosInvoice::fromJson(Json{{"queue_sequence", "12"}}, kPosInvoiceNow).queueSequence, 12);
    EXPECT_EQ(PosInvoice::fromJson(Json{{"id", 55}}, kPosInvoiceNow).serverId, "55")
        << "numbers read as text";
    EXPECT_EQ(PosInvoice::fromJson(Json{{"table_label", "A3"}}, kPosInvoiceNow).tableNumber, "A3");
}

TEST(PosInvoiceTest, ListsOfLinesAndTenders) {
    EXPECT_TRUE(PosInvoice::fromJson(Json{{"items", Json::array({"a", "b"})}}, kPosInvoiceNow).items.empty());
    EXPECT_THROW(PosInvoice::fromJson(Json{{"items", "x"}}, kPosInvoiceNow), JsonTypeError);
    EXPECT_THROW(PosInvoice::fromJson(Json{{"payments", Json::object()}}, kPosInvoiceNow), JsonTypeError);

    Json legacy = Json::object();
    legacy["payments_json"] = Json::array({Json{{"method", "knet"}, {"amount", "2.5"}}, 3});
    const PosInvoice invoice = PosInvoice::fromJson(legacy, kPosInvoiceNow);
    ASSERT_EQ(invoice.payments.size(), 1u) << "non-map entries skipped";
    EXPECT_EQ(invoice.payments[0].method, "knet");
    EXPECT_EQ(invoice.payments[0].amountFils, 2'500);
    EXPECT_FALSE(invoice.payments[0].cashReceivedFils.has_value());
}

// The history only ever adds to what a sale was; damage in it must not hide the sale.
TEST(PosInvoiceTest, AdjustmentHistoryIsReadLenientlyAndKeptOncePerChange) {
    for (const Json& damaged : {Json("x"), Json(7), Json::object(), Json(nullptr)}) {
        Json record = sale().toJson();
        record["adjustment_history"] = damaged;
        EXPECT_TRUE(PosInvoice::fromJson(record, kPosInvoiceNow).adjustmentHistory.empty()) << damaged.dump();
    }
    Json record = sale().toJson();
    record["adjustment_history"] = Json::array({"not an entry", Json{{"operation_uuid", "op-9"}}});
    const PosInvoice read = PosInvoice::fromJson(record, kPosInvoiceNow);
    ASSERT_EQ(read.adjustmentHistory.size(), 1u);
    EXPECT_EQ(read.adjustmentHistory[0].kind, InvoiceHistoryEntry::paymentUpdate);
    EXPECT_EQ(read.adjustmentHistory[0].changedAt, read.createdAt) << "a missing time reads as the sale's";

    PosInvoiceChange change;
    change.historyEntry = InvoiceHistoryEntry{};
    change.historyEntry->operationUuid = QStringLiteral("op-1");
    const PosInvoice once = sale().copyWith(change);
    EXPECT_EQ(once.adjustmentHistory.size(), 1u);
    EXPECT_EQ(once.copyWith(change).adjustmentHistory.size(), 1u) << "the same change is kept once";
    change.historyEntry->operationUuid = QStringLiteral("op-2");
    EXPECT_EQ(once.copyWith(change).adjustmentHistory.size(), 2u);
}

TEST(PosInvoiceTest, CopyIsPendingAgainAndKeepsSyncedAt) {
    PosInvoice synced = sale();
    synced.syncStatus = SyncStatus::synced;
    synced.syncedAt = kPosInvoiceNow;
    synced.manualPaymentLast4 = QStringLiteral("1234");
    synced.manualPaymentNote = QStringLiteral("note");

    const PosInvoice voided = synced.copyWith({.status = PosInvoiceStatus::voided, .voidReason = "wrong"});
    EXPECT_EQ(voided.status, PosInvoiceStatus::voided);
    EXPECT_EQ(voided.syncStatus, SyncStatus::pending);
    EXPECT_EQ(voided.syncedAt, kPosInvoiceNow);
    EXPECT_EQ(voided.voidReason, "wrong");
    EXPECT_EQ(voided.manualPaymentLast4, "1234") << "kept unless cleared";
    EXPECT_EQ(voided.totalFils, synced.totalFils);

    const PosInvoice cleared = synced.copyWith({.paymentMethod = "cash", .clearManualPaymentDetails = true});
    EXPECT_FALSE(cleared.manualPaymentLast4.has_value());
    EXPECT_FALSE(cleared.manualPaymentNote.has_value());
    EXPECT_EQ(cleared.status, PosInvoiceStatus::paid);
}

TEST(PosInvoiceTest, SyncPayloadShape) {
    const Json payload = sale().toSyncPayload();
    EXPECT_EQ(payload.size(), 48u);
    std::vector<std::string> keys;
    for (auto it = payload.begin(); it != payload.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys.front(), "local_offline_uuid");
    EXPECT_EQ(keys.back(), "items");
    for (const char* absent : {"server_id", "invoice_number", "sync_status", "created_at", "synced_at",
                               "customer_email", "source", "subtotal", "total", "change_due", "table_number"})
        EXPECT_FALSE(payload.contains(absent)) << absent;

    EXPECT_EQ(payload.at("device_id"), 3);
    EXPECT_EQ(payload.at("cashier_id"), 7);
    EXPECT_EQ(payload.at("discount_amount"), "0.100");
    EXPECT_EQ(payload.at("delivery_fee_fils"), 750);
    EXPECT_EQ(payload.at("delivery_fee"), "0.750");
    EXPECT_EQ(payload.at("paid_amount"), "5.000");
    EXPECT_EQ(payload.at("currency_code"), "KWD");
    EXPECT_EQ(payload.at("table_label"), "T5");
    EXPECT_EQ(payload.at("service_type"), "takeaway");

    const Json& tender = payload.at("payments").at(0);
    EXPECT_EQ(tender.size(), 10u) << "terminal fields stay on the device";
    EXPECT_FALSE(tender.contains("terminal_status"));
    EXPECT_EQ(tender.at("cash_received"), "5.000");
    EXPECT_EQ(tender.at("change"), "1.600");

    const Json& first = payload.at("items").at(0);
    EXPECT_FALSE(first.contains("product_variant_id")) << "no variant: absent at the top level";
    EXPECT_TRUE(first.at("meta_json").at("product_variant_id").is_null()) << "but null in the snapshot";
    EXPECT_EQ(first.at("product_id"), 11);
    EXPECT_EQ(first.at("unit_price_fils"), 1'250) << "without modifiers";
    EXPECT_EQ(first.at("total_fils"), 3'000) << "2 x (1250 + 250)";
    EXPECT_EQ(first.at("unit_price"), "1.250");
    EXPECT_EQ(first.at("meta_json").at("name_ar_snapshot"), "لاتيه");
    EXPECT_EQ(first.at("meta_json").at("modifiers").size(), 1u);
    const Json& second = payload.at("items").at(1);
    EXPECT_EQ(second.at("product_variant_id"), 5);
    EXPECT_EQ(second.at("meta_json").at("product_variant_id"), "5");
}

TEST(PosInvoiceTest, SyncPayloadIdentifiers) {
    struct Case {
        const char* shiftId;
        Json shiftNumber;
        Json shiftUuid;
    };
    const Case cases[] = {
        {"42", 42, nullptr},
        {"0b8f4a3e-6d0c-4c1e-9a53-2f4e5d6c7b8a", nullptr, "0b8f4a3e-6d0c-4c1e-9a53-2f4e5d6c7b8a"},
        {"abc", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        PosInvoice invoice = sale();
        invoice.shiftId = QString::fromUtf8(c.shiftId);
        const Json payload = invoice.toSyncPayload();
        EXPECT_EQ(payload.at("shift_id"), c.shiftNumber) << c.shiftId;
        EXPECT_EQ(payload.at("shift_uuid"), c.shiftUuid) << c.shiftId;
    }
    PosInvoice invoice = sale();
    invoice.cashierId = QStringLiteral("E-7");
    const Json payload = invoice.toSyncPayload();
    for (const char* key : {"cashier_user_id", "store_staff_id", "employee_id", "cashier_id"})
        EXPECT_TRUE(payload.at(key).is_null()) << key;
}

TEST(PosInvoiceTest, DisplayOrderNumber) {
    struct Case {
        std::optional<QString> queueNumber;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {"26031-T002-00123", "2-00123"},    // the device's own form
        {"T002-20260131-00123", "2-00123"}, // server form with a date
        {"T002-00123", "2-00123"},          // server form
        {"002-000123", "2-00123"},          // six digits padded back to five
        {"26001-T001-00001", "1-00001"},
        {"T010-123456", "10-123456"}, // a sequence above 99999 stays as matched
        {"A-17", "A-17"},             // any other form as it is
        {"  T002-00123 ", "2-00123"},
        {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        PosInvoice invoice;
        invoice.queueNumber = c.queueNumber;
        EXPECT_EQ(invoice.displayOrderNumber(), c.shown) << c.queueNumber.value_or("<none>").toStdString();
    }
}

TEST(PosInvoiceTest, ShortNumber) {
    struct Case {
        const char* why;
        std::optional<QString> queueNumber;
        std::optional<QString> invoiceNumber;
        QString shown;
    };
    const Case cases[] = {
        {"the order number first", "26031-T002-00123", "INV-2026-000777", "#2-00123"},
        {"else the invoice number, dashes out, 8 at most", std::nullopt, "inv-2026-000777", "#INV20260"},
        {"a short number whole", std::nullopt, "a-12", "#A12"},
        {"else the local id", std::nullopt, std::nullopt, "#3F2A9C1E"},
        {"an empty invoice number counts as none", "  ", "", "#3F2A9C1E"},
    };
    for (const Case& c : cases) {
        PosInvoice invoice;
        invoice.localOfflineUuid = QStringLiteral("3f2a9c1e-77b0-4c1e-9a53-2f4e5d6c7b8a");
        invoice.queueNumber = c.queueNumber;
        invoice.invoiceNumber = c.invoiceNumber;
        EXPECT_EQ(invoice.shortNumber(), c.shown) << c.why;
    }
}

// A method added on the payment dialog is stored as a code ("custom_1007") and its tender line
// keeps the name the cashier saw: that name is what the invoice screens show for the code.
TEST(PosInvoiceTest, APaymentMethodIsReadByTheNameItsLineRecorded) {
    PosInvoice invoice;
    invoice.paymentMethod = QStringLiteral("custom_1007");
    PosPayment custom;
    custom.method = QStringLiteral("custom_1007");
    custom.label = QStringLiteral(" Talabat ");
    PosPayment unnamed;
    unnamed.method = QStringLiteral("custom_2000");
    unnamed.label = QStringLiteral("  ");
    invoice.payments = {unnamed, custom};
    EXPECT_EQ(invoice.paymentMethodName(QStringLiteral("custom_1007"), "en"), "Talabat");
    EXPECT_EQ(invoice.paymentMethodName(QStringLiteral("custom_2000"), "ar"), "custom_2000")
        << "no name: the code";
    EXPECT_EQ(invoice.paymentMethodName(QStringLiteral("custom_3000"), "en"), "custom_3000")
        << "a code no line has";
    // A standard method reads by its own name in the screen's language, whatever its line stored.
    PosPayment cash;
    cash.method = QStringLiteral("cash");
    cash.label = QStringLiteral("كاش");
    invoice.payments.push_back(cash);
    EXPECT_EQ(invoice.paymentMethodName(QStringLiteral("cash"), "en"), "Cash");
    EXPECT_EQ(invoice.paymentMethodName(QStringLiteral("cash"), "ar"), "نقدي");
    EXPECT_EQ(invoice.paymentMethodName(QStringLiteral("knet"), "ar"), "كي نت") << "a code no line has";
}
