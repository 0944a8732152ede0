#include "features/shift/application/shift_report_payload.h"

#include "core/money/fils_money.h"
#include "features/shift/application/shift_formats.h"

#include <QStringList>

namespace tpos {

namespace {

Json textOrNull(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return nullptr;
    return *text;
}

Json joinedOrNull(const std::vector<QString>& names) {
    QStringList kept;
    for (const QString& name : names) {
        if (!name.trimmed().isEmpty()) kept << name;
    }
    if (kept.isEmpty()) return nullptr;
    return kept.join(ShiftReportPayload::nameSeparator);
}

} // namespace

Json ShiftReportPayload::build(const ShiftState& shift, const ShiftCloseReport& report,
                               const Options& options) {
    Json payload = Json::object();
    payload["shift_number"] = shift.shiftId.value_or(QString());
    payload["report_date"] = ShiftFormats::date(shift.closedAt ? shift.closedAt : options.now, options.zone);
    payload["opened_at"] = ShiftFormats::dateTime(shift.openedAt, options.zone);
    payload["closed_at"] = ShiftFormats::dateTime(shift.closedAt, options.zone);
    payload["register"] = joinedOrNull(report.registerNames);
    payload["cashier"] = joinedOrNull(report.cashierNames);
    payload["opened_by"] = textOrNull(shift.openedByEmployeeName);
    payload["closed_by"] = textOrNull(shift.closedByEmployeeName);
    payload["closing_notes"] = textOrNull(shift.closingNotes);
    payload["gross_total"] = FilsMoney::formatKwdValue(report.grossTotalFils);
    payload["discount_total"] = FilsMoney::formatKwdValue(report.discountTotalFils);
    payload["refund_total"] = FilsMoney::formatKwdValue(report.refundTotalFils);
    payload["order_count"] = report.orderCount;
    payload["cash_sale_count"] = report.cashSaleCount;
    payload["net_sales_total"] = FilsMoney::formatKwdValue(report.netSalesTotalFils);
    Json methods = Json::array();
    for (const ShiftPaymentSummary& line : report.paymentLines) {
        Json method = Json::object();
        method["method"] = line.method;
        method["label"] = line.label && !line.label->trimmed().isEmpty() ? Json(*line.label)
                          : options.methodLabel ? Json(options.methodLabel(line.method))
                                                : Json();
        method["invoice_count"] = line.invoiceCount;
        method["total_fils"] = line.totalFils;
        methods.push_back(std::move(method));
    }
    payload["payment_methods"] = std::move(methods);
    return payload;
}

} // namespace tpos
