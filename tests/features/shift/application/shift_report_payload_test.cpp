#include "features/payments/models/payment_method_codes.h"
#include "features/shift/application/shift_formats.h"
#include "features/shift/application/shift_report_payload.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

const QTimeZone kuwait = QTimeZone(3 * 3600);

UtcTime at(const char* iso) {
    return UtcTime::parse(QString::fromLatin1(iso)).value();
}

ShiftReportPayload::Options options(const char* language, const char* now = "2026-12-14T09:00:00Z") {
    ShiftReportPayload::Options o;
    o.now = at(now);
    o.zone = kuwait;
    const QString lang = QString::fromLatin1(language);
    o.methodLabel = [lang](const QString& method) { return PaymentMethods::nameOf(method, lang); };
    return o;
}

} // namespace

// The whole map of a closed shift, key order included: what the thermal layout and the PDF read.
TEST(ShiftReportPayloadTest, AClosedShiftGivesTheGoldenMap) {
    ShiftState shift;
    shift.shiftId = QStringLiteral("0f8c2a7e-3b1d-4e5f-9a6b-7c8d9e0f1a2b");
    shift.openedAt = at("2026-12-14T05:30:00Z");
    shift.closedAt = at("2026-12-14T21:15:00Z"); // after midnight in Kuwait
    shift.openingCashFils = 25000;
    shift.closingCashFils = 61250;
    shift.openedByEmployeeName = QStringLiteral("أحمد");
    shift.closedByEmployeeName = QStringLiteral("Sara");
    shift.closingNotes = QStringLiteral("short by 0.250");

    ShiftCloseReport report;
    report.orderCount = 3;
    report.cashSaleCount = 2;
    report.grossTotalFils = 12750;
    report.discountTotalFils = 250;
    report.refundTotalFils = 1000;
    report.netSalesTotalFils = 11500;
    report.paymentLines = {{QStringLiteral("cash"), std::nullopt, 2, 7000},
                           {QStringLiteral("knet"), QStringLiteral("KNET Desk"), 1, 3500},
                           {QStringLiteral("voucher"), std::nullopt, 1, 1000}};
    report.registerNames = {QStringLiteral("Back"), QStringLiteral("Front")};
    report.cashierNames = {QStringLiteral("Ali"), QStringLiteral("  "), QStringLiteral("Sara")};

    const Json golden = Json::parse(R"({
        "shift_number": "0f8c2a7e-3b1d-4e5f-9a6b-7c8d9e0f1a2b",
        "report_date": "2026-12-15",
        "opened_at": "2026-12-14 08:30",
        "closed_at": "2026-12-15 00:15",
        "register": "Back، Front",
        "cashier": "Ali، Sara",
        "opened_by": "أحمد",
        "closed_by": "Sara",
        "closing_notes": "short by 0.250",
        "gross_total": "12.750",
        "discount_total": "0.250",
        "refund_total": "1.000",
        "order_count": 3,
        "cash_sale_count": 2,
        "net_sales_total": "11.500",
        "payment_methods": [
            {"method": "cash", "label": "Cash", "invoice_count": 2, "total_fils": 7000},
            {"method": "knet", "label": "KNET Desk", "invoice_count": 1, "total_fils": 3500},
            {"method": "voucher", "label": "voucher", "invoice_count": 1, "total_fils": 1000}
        ]
    })");
    const Json payload = ShiftReportPayload::build(shift, report, options("en"));
    EXPECT_EQ(payload.dump(2), golden.dump(2)) << "the order of the keys is part of the format";
    EXPECT_FALSE(payload.contains("store_name")) << "the printer service puts the store in front";
    EXPECT_FALSE(payload.contains("opening_cash")) << "neither the float nor the count is printed";

    // Names are joined with the Arabic comma in both languages; labels follow the language.
    const Json arabic = ShiftReportPayload::build(shift, report, options("ar"));
    EXPECT_EQ(arabic["register"], "Back، Front");
    EXPECT_EQ(arabic["payment_methods"][0]["label"], "نقدي");
}

// A shift still open, with no invoices and nothing recorded about its close.
TEST(ShiftReportPayloadTest, AnOpenShiftWithoutSalesPrintsTodayZerosAndNulls) {
    ShiftState shift;
    shift.shiftId = QStringLiteral("123");
    shift.openedAt = at("2026-12-13T22:00:00Z");
    shift.closingNotes = QStringLiteral("   ");
    const Json payload =
        ShiftReportPayload::build(shift, ShiftCloseReport{}, options("en", "2026-12-14T22:30:00Z"));
    EXPECT_EQ(payload["report_date"], "2026-12-15") << "today, in local time";
    EXPECT_EQ(payload["opened_at"], "2026-12-14 01:00");
    EXPECT_EQ(payload["closed_at"], "\u2014");
    for (const char* key : {"register", "cashier", "opened_by", "closed_by", "closing_notes"})
        EXPECT_TRUE(payload[key].is_null()) << key;
    for (const char* key : {"gross_total", "discount_total", "refund_total", "net_sales_total"})
        EXPECT_EQ(payload[key], "0.000") << key;
    EXPECT_EQ(payload["order_count"], 0);
    EXPECT_EQ(payload["cash_sale_count"], 0);
    EXPECT_EQ(payload["payment_methods"], Json::array());

    ShiftState noTimes;
    noTimes.shiftId = QStringLiteral("9");
    EXPECT_EQ(ShiftReportPayload::build(noTimes, ShiftCloseReport{}, options("ar"))["opened_at"], "\u2014");
}

TEST(ShiftReportPayloadTest, NegativeFiguresKeepTheirSign) {
    ShiftCloseReport report;
    report.netSalesTotalFils = -50;
    report.paymentLines = {{QStringLiteral("mixed"), std::nullopt, 1, -50}};
    const Json payload = ShiftReportPayload::build(ShiftState{}, report, options("ar"));
    EXPECT_EQ(payload["net_sales_total"], "-0.050");
    EXPECT_EQ(payload["payment_methods"][0]["label"], "دفع مختلط");
    EXPECT_EQ(payload["payment_methods"][0]["total_fils"], -50);
    EXPECT_EQ(payload["shift_number"], "");
}
