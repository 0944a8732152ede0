#include "features/catalog/models/stored_product_row.h"

#include "core/utils/json.h"

#include <cstdint>

namespace tpos {

namespace {

// As RegisterJson::cleanText reads a text value: trimmed; none when blank, "null" or "undefined".
std::optional<QString> storedRowCleanText(std::string_view utf8) {
    QString text = storedUtf8Text(utf8).trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("undefined"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return text;
}

std::optional<QString> storedRowCleanText(const std::optional<std::string_view>& utf8) {
    return utf8 ? storedRowCleanText(*utf8) : std::nullopt;
}

// A cursor over one row's text that accepts only the compact form Json::dump writes.
class StoredRowCursor {
public:
    explicit StoredRowCursor(std::string_view text) : _text(text) {}

    std::size_t at() const { return _at; }
    bool atEnd() const { return _at == _text.size(); }
    std::string_view between(std::size_t begin, std::size_t end) const {
        return _text.substr(begin, end - begin);
    }

    bool take(std::string_view expected) {
        if (_text.substr(_at, expected.size()) != expected) return false;
        _at += expected.size();
        return true;
    }

    void skip(std::size_t bytes) { _at += bytes; }

    bool peek(char c) const { return _at < _text.size() && _text[_at] == c; }

    // A text without escapes whose bytes are well-formed UTF-8, as the JSON decoder accepts it.
    bool text(std::string_view& out) {
        if (!take("\"")) return false;
        const std::size_t begin = _at;
        while (_at < _text.size()) {
            const auto c = static_cast<unsigned char>(_text[_at]);
            if (c == '"') {
                out = _text.substr(begin, _at - begin);
                ++_at;
                return true;
            }
            if (c < 0x20 || c == '\\') return false;
            if (c < 0x80) {
                ++_at;
                continue;
            }
            if (!utf8Sequence(c)) return false;
        }
        return false;
    }

    bool textOrNull(std::optional<std::string_view>& out) {
        if (take("null")) {
            out.reset();
            return true;
        }
        std::string_view value;
        if (!text(value)) return false;
        out = value;
        return true;
    }

    // An integer without fraction or exponent, at most 18 digits (always within 64 bits).
    bool integer(std::int64_t& out) {
        const bool negative = take("-");
        const std::size_t begin = _at;
        std::int64_t value = 0;
        while (_at < _text.size() && _text[_at] >= '0' && _text[_at] <= '9') {
            value = value * 10 + (_text[_at] - '0');
            ++_at;
        }
        const std::size_t digits = _at - begin;
        if (digits == 0 || digits > 18) return false;
        if (_text[begin] == '0' && digits > 1) return false; // not JSON
        if (peek('.') || peek('e') || peek('E')) return false;
        out = negative ? -value : value;
        return true;
    }

    bool integerOrNull(std::optional<std::int64_t>& out) {
        if (take("null")) {
            out.reset();
            return true;
        }
        std::int64_t value = 0;
        if (!integer(value)) return false;
        out = value;
        return true;
    }

    bool boolean(bool& out) {
        if (take("true")) {
            out = true;
            return true;
        }
        if (take("false")) {
            out = false;
            return true;
        }
        return false;
    }

private:
    // One multi-byte sequence starting with `lead` (Unicode's table of well-formed UTF-8).
    bool utf8Sequence(unsigned char lead) {
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::size_t continuation = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (_at + continuation >= _text.size()) return false;
        for (std::size_t i = 1; i <= continuation; ++i) {
            const auto c = static_cast<unsigned char>(_text[_at + i]);
            if (c < low || c > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        _at += continuation + 1;
        return true;
    }

    std::string_view _text;
    std::size_t _at = 0;
};

bool readStoredVariant(StoredRowCursor& row, PosProductVariant& variant) {
    std::string_view id;
    std::string_view name;
    std::optional<std::string_view> nameAr;
    std::optional<std::string_view> nameEn;
    std::int64_t price = 0;
    std::optional<std::string_view> sku;
    std::optional<std::string_view> barcode;
    std::optional<std::int64_t> stock;
    bool active = true;
    const bool read = row.take("{\"id\":") && row.text(id) && row.take(",\"name\":") && row.text(name) &&
                      row.take(",\"name_ar\":") && row.textOrNull(nameAr) && row.take(",\"name_en\":") &&
                      row.textOrNull(nameEn) && row.take(",\"price_fils\":") && row.integer(price) &&
                      row.take(",\"sku\":") && row.textOrNull(sku) && row.take(",\"barcode\":") &&
                      row.textOrNull(barcode) && row.take(",\"stock_quantity\":") &&
                      row.integerOrNull(stock) && row.take(",\"is_active\":") && row.boolean(active) &&
                      row.take("}");
    if (!read) return false;
    variant.id = storedUtf8Text(id);
    variant.nameAr = storedRowCleanText(nameAr);
    variant.nameEn = storedRowCleanText(nameEn);
    variant.name =
        storedRowCleanText(name).value_or(variant.nameAr.value_or(variant.nameEn.value_or(QString())));
    variant.priceFils = price;
    variant.sku = storedRowCleanText(sku);
    variant.barcode = storedRowCleanText(barcode);
    variant.stockQuantity = stock;
    variant.isActive = active;
    return true;
}

bool readStoredVariants(StoredRowCursor& row, QList<PosProductVariant>& variants) {
    if (!row.take("[")) return false;
    if (row.take("]")) return true;
    do {
        PosProductVariant variant;
        if (!readStoredVariant(row, variant)) return false;
        // As the general reader: a variant without an id is no variant.
        if (!variant.id.isEmpty()) variants.push_back(std::move(variant));
    } while (row.take(","));
    return row.take("]");
}

} // namespace

std::optional<PosProduct> StoredProductRow::read(std::string_view text) {
    StoredRowCursor row(text);
    std::string_view id;
    std::string_view name;
    std::optional<std::string_view> nameAr;
    std::optional<std::string_view> nameEn;
    std::int64_t price = 0;
    std::optional<std::string_view> category;
    std::optional<std::string_view> sku;
    std::optional<std::string_view> barcode;
    std::optional<std::string_view> image;
    std::optional<std::int64_t> stock;
    bool track = false;
    bool available = true;
    bool modifiers = false;
    const bool head = row.take("{\"id\":") && row.text(id) && row.take(",\"name\":") && row.text(name) &&
                      row.take(",\"name_ar\":") && row.textOrNull(nameAr) && row.take(",\"name_en\":") &&
                      row.textOrNull(nameEn) && row.take(",\"price_fils\":") && row.integer(price) &&
                      row.take(",\"category_id\":") && row.textOrNull(category) && row.take(",\"sku\":") &&
                      row.textOrNull(sku) && row.take(",\"barcode\":") && row.textOrNull(barcode) &&
                      row.take(",\"image_url\":") && row.textOrNull(image) &&
                      row.take(",\"stock_quantity\":") && row.integerOrNull(stock) &&
                      row.take(",\"track_inventory\":") && row.boolean(track) &&
                      row.take(",\"available\":") && row.boolean(available) &&
                      row.take(",\"has_modifiers\":") && row.boolean(modifiers) && row.take(",\"variants\":");
    if (!head) return std::nullopt;

    QList<PosProductVariant> variants;
    const std::size_t variantsBegin = row.at();
    // A list is one bracketed value: the same text from here is the same list, ending at the same place.
    if (!_lastVariantsText.empty() &&
        text.substr(variantsBegin, _lastVariantsText.size()) == _lastVariantsText) {
        variants = _lastVariants;
        row.skip(_lastVariantsText.size());
    } else {
        if (!readStoredVariants(row, variants)) return std::nullopt;
        _lastVariantsText = row.between(variantsBegin, row.at());
        _lastVariants = variants;
    }

    std::optional<std::string_view> selected;
    if (!row.take(",\"selected_variant_id\":") || !row.textOrNull(selected) || !row.take("}") || !row.atEnd())
        return std::nullopt;

    PosProduct p;
    p._id = storedUtf8Text(id);
    p._nameAr = storedRowCleanText(nameAr);
    p._nameEn = storedRowCleanText(nameEn);
    p._name = storedRowCleanText(name).value_or(p._nameAr.value_or(p._nameEn.value_or(QString())));
    p._priceFils = price;
    if (category) p._categoryId = storedUtf8Text(*category);
    p._sku = storedRowCleanText(sku);
    p._barcode = storedRowCleanText(barcode);
    p._imageUrl = storedRowCleanText(image);
    p._stockQuantity = stock;
    p._trackInventory = track;
    p._available = available;
    p._hasModifiers = modifiers;
    p._variants = std::move(variants);
    p._selectedVariantId = storedRowCleanText(selected);
    return p;
}

} // namespace tpos
