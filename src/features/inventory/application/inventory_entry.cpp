#include "features/inventory/application/inventory_entry.h"

#include "core/utils/ascii_digits.h"

#include <QRegularExpression>
#include <cmath>

namespace tpos::InventoryEntry {

namespace {

// Digits and the decimal separator of an Arabic keyboard as the ASCII ones.
QString asciiNumber(const QString& text) {
    QString ascii = toAsciiDigits(text);
    ascii.replace(QChar(0x066B), QLatin1Char('.')); // ARABIC DECIMAL SEPARATOR
    return ascii;
}

} // namespace

QString keepNumberPrefix(const QString& text) {
    static const QRegularExpression prefix(QStringLiteral("^-?[0-9]*\\.?[0-9]*"));
    return prefix.match(asciiNumber(text)).captured(0);
}

std::optional<double> readQuantity(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString trimmed = asciiNumber(text.trimmed());
    if (!number.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QuantityProblem check(const QString& type, const QString& text) {
    if (text.trimmed().isEmpty()) return QuantityProblem::empty;
    const std::optional<double> value = readQuantity(text);
    if (!value) return QuantityProblem::invalid;
    if (type == InventoryAdjustment::stockCount && *value < 0) return QuantityProblem::negativeCount;
    if (*value != std::trunc(*value)) return QuantityProblem::fraction;
    return QuantityProblem::none;
}

std::optional<double> difference(const QString& type, const QString& text,
                                 std::optional<std::int64_t> stock) {
    const std::optional<double> typed = readQuantity(text);
    if (!typed) return std::nullopt;
    if (type == InventoryAdjustment::stockCount) return *typed - static_cast<double>(stock.value_or(0));
    if (type == InventoryAdjustment::waste) return -std::abs(*typed);
    return *typed;
}

std::vector<PosProduct> search(const QList<PosProduct>& items, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    const QString code = toAsciiDigits(trimmed);
    std::vector<PosProduct> found;
    for (const PosProduct& item : items) {
        if (item.barcode() && item.barcode()->trimmed() == code) found.push_back(item);
    }
    if (!found.empty()) return found;
    const CatalogueQuery query(text);
    for (const PosProduct& item : items) {
        if (item.matchesQuery(query)) found.push_back(item);
    }
    return found;
}

QString itemName(const PosProduct& item) {
    return item.name(); // a variant entry's name already carries the variant's
}

InventorySubmission submission(const PosProduct& item, std::int64_t stock, const QString& type,
                               const QString& quantityText, const QString& notes) {
    InventorySubmission entry;
    entry.productId = item.id();
    entry.productVariantId = item.selectedVariantId();
    entry.productName = itemName(item);
    entry.type = type;
    entry.quantity = difference(type, quantityText, stock).value_or(0);
    if (type == InventoryAdjustment::stockCount)
        entry.countedQuantity = readQuantity(quantityText).value_or(0);
    const QString trimmed = notes.trimmed();
    if (!trimmed.isEmpty()) entry.notes = trimmed;
    entry.unitCostFils = item.priceFils();
    entry.recordedStock = stock;
    return entry;
}

} // namespace tpos::InventoryEntry
