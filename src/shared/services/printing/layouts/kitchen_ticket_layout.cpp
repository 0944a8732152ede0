#include "shared/services/printing/layouts/kitchen_ticket_layout.h"

#include "core/utils/utc_time.h"
#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/layouts/receipt_line_builders.h"

#include <cmath>

namespace tpos {
namespace {

using namespace ReceiptValues;
using namespace ReceiptLineBuilders;

ReceiptLine kitchenItemRow(const QString& lang, const QString& names, const QString& quantity) {
    const ReceiptCell nameCell = cell(names, 7.4, true, 22, ReceiptAlign::start, documentDirection(lang));
    const ReceiptCell quantityCell = cell(quantity + QStringLiteral(" ×"), 2.1, true, 24,
                                          ReceiptAlign::center, ReceiptDirection::leftToRight);

    ReceiptLine line;
    line.cells = lang == QLatin1String("en") ? QList<ReceiptCell>{nameCell, quantityCell}
                                             : QList<ReceiptCell>{quantityCell, nameCell};
    line.bordered = true;
    line.strongBorder = true;
    line.verticalPadding = 7;
    line.cellInset = 4;
    line.topGap = 2;
    line.bottomGap = 2;
    return line;
}

// A modifier or note under an item, in the ticket's direction (an English word inside keeps the
// Arabic line's start edge, and the other way round).
ReceiptLine detailRow(const QString& lang, const QString& text) {
    ReceiptLine line;
    line.cells = {cell(text, 1, true, 18, ReceiptAlign::start, documentDirection(lang))};
    line.verticalPadding = 2;
    line.cellInset = 8;
    return line;
}

} // namespace

std::optional<qint64> KitchenTicketLayout::integer(const Json& value) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        return static_cast<qint64>(std::trunc(number));
    }
    if (value.is_null()) return std::nullopt;
    bool ok = false;
    const qint64 parsed = text(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

QString KitchenTicketLayout::formatDate(const Json& value) {
    if (value.is_null()) return QStringLiteral("-");
    const QString raw = text(value);
    const std::optional<UtcTime> time = UtcTime::parse(raw.trimmed());
    if (!time) return raw;
    return time->toLocal().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString KitchenTicketLayout::documentLanguage(const Json& settings) {
    return language(member(settings, "kitchen_language"));
}

ReceiptLines KitchenTicketLayout::lines(const Json& payload, const Json& settings) {
    const Json ticket = map(member(payload, "ticket"));
    const QString lang = documentLanguage(settings);
    const QString reference = cleaned(member(ticket, "reference")).value_or(QStringLiteral("-"));
    const bool addition = member(ticket, "addition") == Json(true);
    ReceiptLines lines;

    lines.append(heading(addition ? headingLabel(lang, paperText("paperOrderChangeHeading"))
                                  : headingLabel(lang, paperText("paperKitchenOrderHeading")),
                         26, 0, 2));

    PairOptions referenceRow;
    referenceRow.bold = true;
    referenceRow.bordered = true;
    referenceRow.labelFlex = 3.3;
    referenceRow.valueFlex = 6.7;
    referenceRow.verticalPadding = 7;
    referenceRow.bottomGap = 4;
    lines.append(pairLine(lang, label(lang, paperText("paperQueue")), reference, 18,
                          reference.size() <= 16 ? 28 : 20, referenceRow));

    FieldOptions bold;
    bold.bold = true;
    // The service in the ticket's language, as the receipt names it (not the stored word "dineIn").
    addPairField(lines, lang, paperText("paperService"),
                 Json(serviceLabel(lang, text(member(ticket, "service_type")))), bold);
    addPairField(lines, lang, paperText("paperTable"), member(ticket, "table_number"), bold);
    FieldOptions time;
    time.valueDirection = ReceiptDirection::leftToRight;
    addPairField(lines, lang, paperText("paperTime"), Json(formatDate(member(ticket, "created_at"))), time);
    lines.append(rule(4, 4));

    Json nameSettings = Json::object();
    nameSettings["item_name_mode"] = lang;
    const Json& items = member(ticket, "items");
    if (!items.is_array()) return lines;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        const QString names = itemNames(item, nameSettings, lang).join(u'\n');
        const qint64 quantity = integer(member(item, "quantity")).value_or(0);
        const QString quantityText =
            addition && quantity > 0 ? QStringLiteral("+%1").arg(quantity) : QString::number(quantity);
        lines.append(kitchenItemRow(lang, names, quantityText));

        if (const Json& modifiers = member(item, "modifiers"); modifiers.is_array()) {
            for (const Json& modifier : modifiers) {
                if (!modifier.is_object()) continue;
                const auto name = localizedValue(lang, member(modifier, "name_ar"),
                                                 member(modifier, "name_en"), member(modifier, "name"));
                if (name)
                    lines.append(detailRow(
                        lang, (quantity < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + isolate(*name)));
            }
        }
        if (const auto note = cleaned(member(item, "note"))) {
            lines.append(detailRow(lang, noteLine(lang, paperText("paperKitchenNote"), *note)));
        }
        lines.append(rule(3, 3, true));
    }
    return lines;
}

} // namespace tpos
