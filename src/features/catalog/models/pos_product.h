#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "features/catalog/models/pos_product_variant.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tpos {

// Stock balances the server sends beside the catalogue, summed per product and per variant id.
struct CatalogueStock {
    QHash<QString, std::int64_t> byProduct;
    QHash<QString, std::int64_t> byVariant;
};

// Arabic-Indic digits (both forms) written as the digits 0 to 9, so a code or price typed with
// either keyboard finds the same rows.
QString foldSearchDigits(QString text);

// Whether a product's name already carries its price, as dinars with three decimals ("Water 0.250"
// at 250 fils): a product tile then gives the name both lines and leaves the price line out. The
// amount must stand alone ("Water 10.250" does not carry 0.250); Arabic-Indic digits and the Arabic
// decimal separator count as well.
bool nameCarriesPrice(const QString& name, Fils price);

// Which bytes and pairs of adjacent bytes occur in a UTF-8 text, folded into 256 bits. Every byte
// and pair of a substring occurs in the text, so a row whose signature lacks one of the query's
// cannot hold it: a search compares 32 bytes per row and reads the text of the few rows left.
class SearchSignature {
public:
    static SearchSignature of(std::string_view utf8);
    // False only when `text` cannot contain a text of signature `part`.
    bool mayContain(const SearchSignature& part) const {
        return ((part._bits[0] & ~_bits[0]) | (part._bits[1] & ~_bits[1]) | (part._bits[2] & ~_bits[2]) |
                (part._bits[3] & ~_bits[3])) == 0;
    }
    friend bool operator==(const SearchSignature&, const SearchSignature&) = default;

private:
    std::array<std::uint64_t, 4> _bits{};
};

// A query typed into a search field, normalised once (trimmed, lower-cased, digits folded) so a whole
// catalogue can be filtered without normalising it again for every row. Matching works on UTF-8: a substring
// of well-formed UTF-8 is a substring of the text, and the C library's memmem is far faster than any UTF-16
// search at hand.
class CatalogueQuery {
public:
    CatalogueQuery(const QString& text); // NOLINT: implicit on purpose, a typed text is a query
    const QString& text() const { return _text; }
    bool isEmpty() const { return _text.isEmpty(); }
    const std::string& utf8() const { return _utf8; }
    const SearchSignature& signature() const { return _signature; }
    // Byte position of the first match at or after `from`, or -1.
    std::ptrdiff_t indexIn(std::string_view haystack, std::size_t from = 0) const;
    // Whether a text of signature `text` holds the query: the signature first, then the text.
    bool isIn(std::string_view haystack, const SearchSignature& text) const {
        return text.mayContain(_signature) && indexIn(haystack) >= 0;
    }

private:
    QString _text;
    std::string _utf8;
    SearchSignature _signature;
};

// One sellable row of the catalogue. A product with active variants becomes one row per variant;
// such rows share the product's id and differ in `selectedVariantId`. Immutable once read.
class PosProduct {
public:
    // Reads one product object. With `stock`, a product or variant object that has no
    // "stock_quantity" key takes its balance from there.
    static PosProduct fromJson(const Json& object, const CatalogueStock* stock = nullptr);
    Json toJson() const;

    const QString& id() const { return _id; }
    const QString& name() const { return _name; }
    const std::optional<QString>& nameAr() const { return _nameAr; }
    const std::optional<QString>& nameEn() const { return _nameEn; }
    Fils priceFils() const { return _priceFils; }
    const std::optional<QString>& categoryId() const { return _categoryId; }
    const std::optional<QString>& sku() const { return _sku; }
    const std::optional<QString>& barcode() const { return _barcode; }
    const std::optional<QString>& imageUrl() const { return _imageUrl; }
    const std::optional<std::int64_t>& stockQuantity() const { return _stockQuantity; }
    bool trackInventory() const { return _trackInventory; }
    bool available() const { return _available; }
    bool hasModifiers() const { return _hasModifiers; }
    // Every variant of the product, inactive ones included.
    const QList<PosProductVariant>& variants() const { return _variants; }
    const std::optional<QString>& selectedVariantId() const { return _selectedVariantId; }

    QList<PosProductVariant> activeVariants() const;
    bool hasVariants() const;
    std::optional<PosProductVariant> selectedVariant() const;
    // The sellable row of one variant: its price, codes and stock under the product's names.
    PosProduct forVariant(const PosProductVariant& variant) const;
    // The first active variant whose barcode, else whose SKU, equals the trimmed code.
    std::optional<PosProductVariant> variantForCode(const QString& code) const;

    // Names and codes of the row and of its variants, lower-cased, for the search fields.
    QString searchableText() const;
    bool matchesQuery(const CatalogueQuery& query) const;
    // The row's searchable text as UTF-8 (a view into the catalogue's buffer, valid while a row of
    // the catalogue lives), for filters that keep their own order of the rows.
    std::string_view searchUtf8() const;
    const SearchSignature& searchSignature() const { return _searchSignature; }
    QString displayName(const QLocale& locale) const;

    // Replaces the given fields; the others stay: `row.copyWith({.available = false})`.
    struct Change {
        std::optional<bool> available;
        std::optional<std::int64_t> stockQuantity;
    };
    PosProduct copyWith(const Change& change) const;

    friend bool operator==(const PosProduct& a, const PosProduct& b);

private:
    friend class PosCatalogue;
    friend class StoredProductRow;
    static PosProduct read(const Json& object, const CatalogueStock* stock);
    PosProduct rowFor(const PosProductVariant& variant) const; // forVariant without the search text
    void appendSearchText(std::string& out) const;
    void index(); // the row's own search text

    QString _id;
    QString _name;
    std::optional<QString> _nameAr;
    std::optional<QString> _nameEn;
    Fils _priceFils = 0;
    std::optional<QString> _categoryId;
    std::optional<QString> _sku;
    std::optional<QString> _barcode;
    std::optional<QString> _imageUrl;
    std::optional<std::int64_t> _stockQuantity;
    bool _trackInventory = false;
    bool _available = true;
    bool _hasModifiers = false;
    QList<PosProductVariant> _variants;
    std::optional<QString> _selectedVariantId;
    // The searchable text lives in one buffer per catalogue: a search touches every row, and texts
    // scattered over the heap cost a cache miss each (several times slower than the search itself).
    std::shared_ptr<const char[]> _searchText; // UTF-8
    std::size_t _searchOffset = 0;
    std::size_t _searchLength = 0;
    SearchSignature _searchSignature;
};

} // namespace tpos
