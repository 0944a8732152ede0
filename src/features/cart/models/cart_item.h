#pragma once

#include "core/money/fils_arithmetic.h"
#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "features/catalog/models/pos_product.h"
#include "features/inventory/models/local_stock_sale.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tpos {

// What the cashier chose when adding a catalogue row to the cart.
struct CartItemInput {
    std::optional<QLocale> locale; // the UI language; none reads as English
    std::vector<Json> modifiers;
    std::optional<QString> note;
    std::int64_t quantity = 1;
    std::optional<PosProductVariant> variant; // else the row's selected variant
};

// One line of the sale being built (also of a held order, an invoice and a kitchen ticket): a
// catalogue row, how many units, the unit price taken when the line was made, the chosen modifiers
// and a note. A value: every change makes a new line.
struct CartItem {
    QString productId;
    QString name; // in the language current when the line was made
    QString nameAr;
    QString nameEn;
    Fils unitPriceFils = 0; // one unit without modifiers
    std::int64_t quantity = 1;
    std::optional<QString> categoryId;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> productVariantId;
    std::optional<QString> variantName;
    std::optional<QString> variantNameAr;
    std::optional<QString> variantNameEn;
    std::optional<QString> variantSku;
    std::optional<QString> variantBarcode;
    std::optional<std::int64_t> stockQuantity;
    bool trackInventory = false;
    std::optional<QString> note;
    // The modifier options as the modifier dialog made them; every key is carried unchanged.
    std::vector<Json> modifiers;

    static CartItem fromProduct(const PosProduct& product, const CartItemInput& input = {});

    // Missing and malformed scalars take their defaults; a "modifiers" value that is not a list
    // throws JsonTypeError.
    static CartItem fromJson(const Json& object);
    Json toJson() const;

    // A note given as none keeps the old note.
    struct Change {
        std::optional<std::int64_t> quantity;
        std::optional<QString> note;
    };
    CartItem copyWith(const Change& change) const;

    // Both throw AppException "amount_out_of_range" rather than wrap.
    Fils modifierUnitFils() const;
    Fils effectiveUnitPriceFils() const { return FilsArithmetic::add(unitPriceFils, modifierUnitFils()); }
    // The line's total as screens and paper show it: none when a step leaves the range of fils (a
    // stored line from elsewhere), shown as FilsArithmetic::outOfRangeText.
    std::optional<Fils> shownTotalFils() const;

    // Lines with equal keys are one line: product, variant, the modifier selection in any order,
    // and the note without surrounding blanks.
    // The line's name in a screen's language: its Arabic or English name, else the other, else the name
    // it was made with.
    QString shownName(bool arabic) const;
    QString lineKey() const;
    // The key of the row's balance in the local stock ledger: "product:variant" or the product id.
    QString stockKey() const;
    // The row as the stock ledger sees it.
    LocalStockLine stockLine() const;

    friend bool operator==(const CartItem&, const CartItem&) = default;
};

// The rows as the stock ledger sees them, in order.
std::vector<LocalStockLine> stockLines(const std::vector<CartItem>& lines);

} // namespace tpos
