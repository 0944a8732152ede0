#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "features/shift/models/shift_close_report.h"
#include "features/shift/models/shift_state.h"

#include <QString>
#include <QTimeZone>
#include <functional>

namespace tpos {

// The map that describes one shift for the printed closing report and its PDF preview; the
// thermal shift-report layout reads it. Keys in this order: shift_number, report_date, opened_at,
// closed_at, register, cashier, opened_by, closed_by, closing_notes, gross_total, discount_total,
// refund_total, order_count, cash_sale_count, net_sales_total, payment_methods (method, label,
// invoice_count, total_fils). Money totals are dinar texts with three decimals and no currency;
// names are joined with the Arabic comma whatever the interface language; absent texts are null.
// It carries neither the opening float nor the counted cash.
class ShiftReportPayload {
public:
    struct Options {
        UtcTime now;                                  // the report date of a shift still open
        QTimeZone zone = QTimeZone::systemTimeZone(); // the terminal's local time
        // A payment line without its own label; without it such a line's label is null and the paper
        // names the method in its printer's language.
        std::function<QString(const QString&)> methodLabel;
    };

    static Json build(const ShiftState& shift, const ShiftCloseReport& report, const Options& options);
    // "، ": names joined on the report in both languages.
    static inline const QString nameSeparator = QStringLiteral("\u060C ");
};

} // namespace tpos
