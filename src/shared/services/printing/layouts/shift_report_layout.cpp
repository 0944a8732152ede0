#include "shared/services/printing/layouts/shift_report_layout.h"

#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/layouts/kitchen_ticket_layout.h"
#include "shared/services/printing/layouts/receipt_line_builders.h"

#include <algorithm>

namespace tpos {
namespace {

using namespace ReceiptValues;
using namespace ReceiptLineBuilders;

ReceiptLine tableRow(const QString& lang, QList<ReceiptCell> cells) {
    if (lang != QLatin1String("en")) std::reverse(cells.begin(), cells.end());
    ReceiptLine line;
    line.cells = std::move(cells);
    line.bordered = true;
    line.columnDividers = true;
    line.cellInset = 4;
    return line;
}

ReceiptLine tableHeader(const QString& lang) {
    ReceiptLine line = tableRow(
        lang, {cell(label(lang, paperText("paperShiftMethod")), 4.5, true, 13, ReceiptAlign::start),
               cell(label(lang, paperText("paperShiftPayments")), 1.5, true, 13, ReceiptAlign::center),
               cell(label(lang, paperText("paperShiftTotal")), 2.5, true, 13, ReceiptAlign::end,
                    ReceiptDirection::leftToRight)});
    line.verticalPadding = 6;
    return line;
}

ReceiptLine paymentRow(const QString& lang, const Json& entry, bool total) {
    const QString name = cleaned(member(entry, "label"))
                             .value_or(cleaned(member(entry, "method")).value_or(QStringLiteral("-")));
    const qint64 count = KitchenTicketLayout::integer(member(entry, "invoice_count")).value_or(0);
    ReceiptLine line = tableRow(lang, {cell(name, 4.5, total, 14, ReceiptAlign::start),
                                       cell(QString::number(count), 1.5, total, 14, ReceiptAlign::center,
                                            ReceiptDirection::leftToRight),
                                       cell(ShiftReportLayout::formatFils(member(entry, "total_fils")), 2.5,
                                            total, 14, ReceiptAlign::end, ReceiptDirection::leftToRight)});
    line.strongBorder = total;
    line.verticalPadding = total ? 7 : 5;
    return line;
}

ReceiptLine plain(const QString& text, bool bold, double size, double topGap, double bottomGap) {
    ReceiptLine line = heading(text, size, topGap, bottomGap);
    line.bold = bold;
    return line;
}

QString amountText(const Json& value) {
    return value.is_null() ? QStringLiteral("0.000") : text(value);
}

} // namespace

QString ShiftReportLayout::formatFils(const Json& value) {
    const qint64 fils = KitchenTicketLayout::integer(value).value_or(0);
    const qint64 magnitude = fils < 0 ? -fils : fils;
    return QStringLiteral("%1%2.%3 KWD")
        .arg(fils < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 1000)
        .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

ReceiptLines ShiftReportLayout::lines(const Json& payload, const Json& settings) {
    const Json shift = map(member(payload, "shift_report"));
    const QString lang = language(member(settings, "language"));
    ReceiptLines lines;

    if (const auto store = cleaned(member(shift, "store_name"))) lines.append(heading(*store, 25, 0, 0));
    lines.append(heading(headingLabel(lang, paperText("paperShiftClosingReportHeading")), 23, 0, 4));

    FieldOptions numberField;
    numberField.bold = true;
    numberField.valueDirection = ReceiptDirection::leftToRight;
    FieldOptions timeField;
    timeField.valueDirection = ReceiptDirection::leftToRight;
    const FieldOptions plainField;
    addPairField(lines, lang, paperText("paperShiftNumber"), member(shift, "shift_number"), numberField);
    addPairField(lines, lang, paperText("paperReportDate"), member(shift, "report_date"), timeField);
    addPairField(lines, lang, paperText("paperOpenedAt"), member(shift, "opened_at"), timeField);
    addPairField(lines, lang, paperText("paperClosedAt"), member(shift, "closed_at"), timeField);
    addPairField(lines, lang, paperText("paperRegister"), member(shift, "register"), plainField);
    addPairField(lines, lang, paperText("paperCashier"), member(shift, "cashier"), plainField);
    addPairField(lines, lang, paperText("paperOpenedBy"), member(shift, "opened_by"), plainField);
    addPairField(lines, lang, paperText("paperClosedBy"), member(shift, "closed_by"), plainField);
    lines.append(rule(4, 4));

    MoneyOptions boldMoney;
    boldMoney.bold = true;
    lines.append(moneyLine(lang, paperText("paperGrossBeforeDiscounts"), member(shift, "gross_total"), shift,
                           settings, boldMoney));
    lines.append(
        moneyLine(lang, paperText("paperDiscounts"), member(shift, "discount_total"), shift, settings));
    lines.append(moneyLine(lang, paperText("paperRefunds"), member(shift, "refund_total"), shift, settings));
    addPairField(lines, lang, paperText("paperOrderCount"), member(shift, "order_count"), numberField);
    addPairField(lines, lang, paperText("paperCashSaleCount"), member(shift, "cash_sale_count"), numberField);

    MoneyOptions net;
    net.bold = true;
    net.bordered = true;
    net.verticalPadding = 7;
    net.topGap = 3;
    net.bottomGap = 5;
    ReceiptLine netLine = moneyLine(lang, paperText("paperShiftNetSales"), member(shift, "net_sales_total"),
                                    shift, settings, net);
    netLine.strongBorder = true;
    lines.append(netLine);

    const QString g = amountText(member(shift, "gross_total"));
    const QString d = amountText(member(shift, "discount_total"));
    const QString r = amountText(member(shift, "refund_total"));
    const QString n = amountText(member(shift, "net_sales_total"));
    const auto calculation = [&](QString sentence) {
        return sentence.replace(QStringLiteral("{gross}"), g)
            .replace(QStringLiteral("{discounts}"), d)
            .replace(QStringLiteral("{refunds}"), r)
            .replace(QStringLiteral("{net}"), n);
    };
    const PaperText sentence = paperText("paperShiftCalculation");
    lines.append(
        plain(sentenceInLanguage(lang, calculation(sentence.ar), calculation(sentence.en)), false, 14, 0, 5));

    lines.append(heading(headingLabel(lang, paperText("paperSalesByPaymentMethodHeading")), 18, 3, 3));
    lines.append(tableHeader(lang));
    // The count column counts payments (a sale split between methods is one under each), so its
    // total adds it up; when that is more than the orders, a line under the table says why.
    qint64 totalFils = 0;
    qint64 payments = 0;
    if (const Json& methods = member(shift, "payment_methods"); methods.is_array()) {
        for (const Json& entry : methods) {
            if (!entry.is_object()) continue;
            lines.append(paymentRow(lang, entry, false));
            totalFils += KitchenTicketLayout::integer(member(entry, "total_fils")).value_or(0);
            payments += KitchenTicketLayout::integer(member(entry, "invoice_count")).value_or(0);
        }
    }
    Json totalEntry = Json::object();
    totalEntry["label"] = label(lang, paperText("paperShiftTotal"));
    totalEntry["invoice_count"] = payments;
    totalEntry["total_fils"] = totalFils;
    lines.append(paymentRow(lang, totalEntry, true));
    if (payments > KitchenTicketLayout::integer(member(shift, "order_count")).value_or(0)) {
        const PaperText split = paperText("paperShiftSplitPaymentsNote");
        lines.append(plain(sentenceInLanguage(lang, split.ar, split.en), false, 13, 4, 0));
    }

    addPairField(lines, lang, paperText("paperClosingNotes"), member(shift, "closing_notes"), plainField);
    lines.append(rule(5, 3));
    lines.append(heading(headingLabel(lang, paperText("paperShiftClosedHeading")), 18, 0, 0));
    return lines;
}

} // namespace tpos
