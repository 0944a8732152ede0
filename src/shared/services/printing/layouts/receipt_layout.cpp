#include "shared/services/printing/layouts/receipt_layout.h"

#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/layouts/receipt_line_builders.h"

#include <cmath>

namespace tpos {
namespace {

using namespace ReceiptValues;
using namespace ReceiptLineBuilders;

std::optional<QString> firstCleaned(const Json& a, const Json& b) {
    if (auto value = cleaned(a)) return value;
    return cleaned(b);
}

void addItems(ReceiptLines& lines, const Json& doc, const Json& settings, const QString& lang) {
    const Json& items = member(doc, "items");
    if (!items.is_array()) return;
    int number = 0;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        QStringList names = itemNames(item, settings, lang);
        const Json& modifiers = member(item, "modifiers");
        if (modifiers.is_array()) {
            for (const Json& modifier : modifiers) {
                if (!modifier.is_object()) continue;
                const auto name = localizedValue(lang, member(modifier, "name_ar"),
                                                 member(modifier, "name_en"), member(modifier, "name"));
                // The sign and the name are joined by a space that does not break: a narrow names
                // column wraps the name with its "+", never the "+" alone.
                if (name) names.append(QStringLiteral("  +") + QChar(QChar::Nbsp) + *name);
            }
        }
        // The note on its own line, without brackets: a wrapped bracket would close on the next line,
        // drawn on the wrong side of an English word in an Arabic line.
        if (const auto note = cleaned(member(item, "note")))
            names.append(QStringLiteral("  ") + noteLine(lang, paperText("paperNote"), *note));
        const QString quantity = text(member(item, "quantity")).trimmed();
        lines.append(itemLine(lang, ++number, names.join(QLatin1Char('\n')),
                              quantity.isEmpty() ? QStringLiteral("-") : quantity,
                              money(member(item, "unit_price"), doc, settings),
                              money(member(item, "total"), doc, settings)));
    }
}

void addCustomerDetails(ReceiptLines& lines, const Json& doc, const QString& lang) {
    lines.append(heading(headingLabel(lang, paperText("paperCustomerDetails")), 17, 0, 3));
    FieldOptions leftToRight;
    leftToRight.valueDirection = ReceiptDirection::leftToRight;
    addPairField(lines, lang, paperText("paperCustomer"), member(doc, "customer_name"));
    addPairField(lines, lang, paperText("paperCustomerPhone"), member(doc, "customer_phone"), leftToRight);
    addPairField(lines, lang, paperText("paperEmail"), member(doc, "customer_email"), leftToRight);
    addPairField(lines, lang, paperText("paperCivilId"), member(doc, "customer_civil_id"), leftToRight);
    addPairField(lines, lang, paperText("paperAddress"), member(doc, "customer_address"));
    lines.append(rule(4, 4));
}

void addTotals(ReceiptLines& lines, const Json& doc, const Json& totals, const Json& settings,
               const QString& lang) {
    const auto add = [&](const PaperText& text, const char* key, bool shown) {
        const Json& value = member(totals, key);
        if (shown && nonZero(value)) {
            lines.append(moneyLine(lang, text, value, doc, settings));
        }
    };
    add(paperText("paperSubtotal"), "subtotal", true);
    add(paperText("paperDiscount"), "discount", flag(member(settings, "show_discount"), true));
    add(paperText("paperCoupon"), "coupon_discount", flag(member(settings, "show_coupon_discount"), true));
    add(paperText("paperTax"), "tax", flag(member(settings, "show_tax"), true));
    add(paperText("paperDeliveryFee"), "delivery_fee", true);
    MoneyOptions net;
    net.bold = true;
    net.size = 24;
    net.bordered = true;
    net.verticalPadding = 8;
    net.topGap = 6;
    net.bottomGap = 4;
    lines.append(moneyLine(lang, paperText("paperNetPayable"), member(totals, "total"), doc, settings, net));
}

void addPayments(ReceiptLines& lines, const Json& doc, const Json& totals, const Json& settings,
                 const QString& lang) {
    PairOptions bold;
    bold.bold = true;
    lines.append(pairLine(lang, label(lang, paperText("paperPaid")),
                          money(member(totals, "paid"), doc, settings), 16, 16, bold));
    if (nonZero(member(totals, "change"))) {
        lines.append(pairLine(lang, label(lang, paperText("paperChange")),
                              money(member(totals, "change"), doc, settings), 16, 16, bold));
    }
    if (!flag(member(settings, "show_payment_details"), true)) return;
    lines.append(rule(4, 3));
    const Json& payments = member(doc, "payments");
    const bool anyEntry = payments.is_array() && std::any_of(payments.begin(), payments.end(),
                                                             [](const Json& p) { return p.is_object(); });
    if (!anyEntry) {
        FieldOptions field;
        field.bold = true;
        const Json& labelValue = member(doc, "payment_method_label");
        addPairField(lines, lang, paperText("paperPayment"),
                     cleaned(labelValue) ? labelValue : member(doc, "payment_method"), field);
    }
    if (payments.is_array()) {
        for (const Json& payment : payments) {
            if (!payment.is_object()) continue;
            const Json& labelValue = member(payment, "label");
            const auto name = cleaned(labelValue.is_null() ? member(payment, "method") : labelValue);
            if (!name) continue;
            lines.append(pairLine(lang, *name, money(member(payment, "amount"), doc, settings), 16, 16));
        }
    }
    if (flag(member(settings, "show_manual_payment_note"), false)) {
        FieldOptions field;
        field.size = 15;
        addPairField(lines, lang, paperText("paperPaymentNote"), member(doc, "manual_payment_note"), field);
    }
}

} // namespace

QString ReceiptLayout::quantitySum(const Json& items) {
    double sum = 0;
    if (items.is_array()) {
        for (const Json& item : items) {
            if (!item.is_object()) continue;
            bool ok = false;
            const double quantity = text(member(item, "quantity")).trimmed().toDouble(&ok);
            if (ok && std::isfinite(quantity)) sum += quantity;
        }
    }
    if (sum == std::floor(sum)) return QString::number(static_cast<long long>(sum));
    return QString::number(sum, 'f', 2);
}

QString ReceiptLayout::orderTitle(const Json& doc, const QString& lang) {
    const QString table = text(member(doc, "table_number")).trimmed();
    const bool website = text(member(doc, "source")).toLower() == QLatin1String("website");
    // The service in one language, with its table and the website it came from.
    const auto serviceIn = [&](const QString& one) {
        QString service = serviceLabel(one, text(member(doc, "service_type")));
        if (!table.isEmpty()) {
            const QString tableText = label(one, paperText("paperOrderTable")) + QLatin1Char(' ') + table;
            service = service.isEmpty() ? tableText : service + QStringLiteral(" - ") + tableText;
        }
        if (website) {
            const QString site = label(one, paperText("paperWebsite"));
            service = service.isEmpty() ? site : site + QStringLiteral(" - ") + service;
        }
        return service;
    };
    // Each language's service in its own brackets, kept on one line and set apart, so that a wrapped
    // title never leaves "(Pickup" or "4)" alone on a line.
    QStringList groups;
    const QStringList languages = lang == QLatin1String("both")
                                      ? QStringList{QStringLiteral("ar"), QStringLiteral("en")}
                                      : QStringList{lang};
    for (const QString& one : languages) {
        const QString service = serviceIn(one);
        if (service.isEmpty()) continue;
        const QString group = isolate(keepTogether(QLatin1Char('(') + service + QLatin1Char(')')));
        if (!groups.contains(group)) groups.append(group);
    }

    QString title = cleaned(member(doc, "customer_name")).value_or(QString());
    if (title.isEmpty()) {
        const Json& methodLabel = member(doc, "payment_method_label");
        title = !methodLabel.is_null() ? text(methodLabel) : text(member(doc, "payment_method"));
    }
    if (title.isEmpty()) title = label(lang, paperText("paperCashCustomer"));
    title = isolate(title);
    if (!groups.isEmpty()) title += QLatin1Char(' ') + groups.join(QLatin1Char(' '));
    return title;
}

QString ReceiptLayout::documentLanguage(const Json& settings) {
    return language(member(settings, "language"));
}

ReceiptLines ReceiptLayout::receiptLines(const Json& payload, const Json& settings,
                                         const AmountInWords& amountInWords) {
    const Json doc = map(member(payload, "receipt"));
    const QString lang = documentLanguage(settings);
    const bool provisional = member(doc, "provisional") == Json(true);
    ReceiptLines lines;

    if (flag(member(settings, "show_store_name"), true)) {
        if (const auto store = cleaned(member(doc, "store_name"))) lines.append(heading(*store, 27, 0, 1));
    }
    addLocalized(lines, cleaned(member(settings, "header_ar")), cleaned(member(settings, "header_en")), lang,
                 16);
    if (provisional)
        lines.append(heading(headingLabel(lang, paperText("paperOpenOrderUnpaidHeading")), 19, 3, 3));
    // A reprint is a copy, and says what became of the sale since it was first printed.
    if (member(payload, "reprint") == Json(true))
        lines.append(heading(headingLabel(lang, paperText("paperCopyHeading")), 19, 3, 3));
    const QString status = text(member(doc, "status")).trimmed();
    const bool refunded = status == QLatin1String("refunded") || status == QLatin1String("partiallyRefunded");
    if (status == QLatin1String("voided")) {
        lines.append(heading(headingLabel(lang, paperText("paperVoidedHeading")), 19, 3, 3));
    } else if (status == QLatin1String("refunded")) {
        lines.append(heading(headingLabel(lang, paperText("paperRefundedHeading")), 19, 3, 3));
    } else if (status == QLatin1String("partiallyRefunded")) {
        lines.append(heading(headingLabel(lang, paperText("paperPartlyRefundedHeading")), 19, 3, 3));
    }
    if (flag(member(settings, "show_address"), true)) {
        addLocalized(lines, firstCleaned(member(doc, "address_ar"), member(doc, "address")),
                     firstCleaned(member(doc, "address_en"), member(doc, "address")), lang, 15);
    }
    if (flag(member(settings, "show_phone"), true)) {
        addCenteredField(lines, lang, paperText("paperPhone"), member(doc, "phone"));
    }
    if (flag(member(settings, "show_tax_number"), true)) {
        addCenteredField(lines, lang, paperText("paperTaxNo"), member(doc, "tax_number"));
    }
    lines.append(rule(3, 3));

    ReceiptLine order;
    order.orderBox = true;
    order.topGap = 2;
    order.bottomGap = 4;
    order.orderTitle = orderTitle(doc, lang);
    order.orderNumber = cleaned(member(doc, "queue_number")).value_or(QStringLiteral("-"));
    lines.append(order);

    ReceiptLine meta;
    meta.metaBox = true;
    meta.topGap = 2;
    meta.bottomGap = 6;
    meta.sellerText =
        bilingualLabel(lang, paperText("paperSeller"), QStringLiteral(":")) + QLatin1Char(' ') +
        isolate(cleaned(member(doc, "cashier_name")).value_or(label(lang, paperText("paperGeneralSeller"))));
    meta.dateText = formatDateOnly(member(doc, "created_at"));
    meta.timeText = formatTimeOnly(member(doc, "created_at"), lang);
    lines.append(meta);

    const bool delivery = text(member(doc, "service_type")).trimmed().toLower() == QLatin1String("delivery");
    const bool website = text(member(doc, "source")).toLower() == QLatin1String("website");
    if (flag(member(settings, "show_customer"), false) || delivery || website)
        addCustomerDetails(lines, doc, lang);

    lines.append(itemHeader(lang));
    addItems(lines, doc, settings, lang);
    const Json totals = map(member(doc, "totals"));
    lines.append(
        itemSummary(lang, quantitySum(member(doc, "items")), money(member(totals, "total"), doc, settings)));
    lines.append(rule(4, 4));

    addTotals(lines, doc, totals, settings, lang);
    if (amountInWords) {
        const Json& code = member(doc, "currency_code");
        bool ok = false;
        const double total = text(member(totals, "total")).trimmed().toDouble(&ok);
        const QString words =
            amountInWords(code.is_null() ? QStringLiteral("KWD") : text(code), ok ? total : 0.0);
        if (!words.isEmpty()) lines.append(heading(words, 15, 2, 6));
    }
    if (!provisional) addPayments(lines, doc, totals, settings, lang);
    if (refunded && nonZero(member(doc, "refunded_amount"))) {
        MoneyOptions refund;
        refund.bold = true;
        refund.topGap = 3;
        lines.append(moneyLine(lang, paperText("paperRefunded"), member(doc, "refunded_amount"), doc,
                               settings, refund));
    }

    const auto policyAr = cleaned(member(settings, "policy_ar"));
    const auto policyEn = cleaned(member(settings, "policy_en"));
    if (policyAr || policyEn) {
        lines.append(rule(4, 4));
        addLocalized(lines, policyAr, policyEn, lang, 15);
    }
    lines.append(rule(4, 4));
    addLocalized(lines, cleaned(member(settings, "thank_you_ar")), cleaned(member(settings, "thank_you_en")),
                 lang, 18, true);
    addLocalized(lines, cleaned(member(settings, "footer_ar")), cleaned(member(settings, "footer_en")), lang,
                 14);
    return lines;
}

} // namespace tpos
