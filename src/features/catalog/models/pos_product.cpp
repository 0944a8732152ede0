#include "features/catalog/models/pos_product.h"

#include "core/api/register_json.h"
#include "features/catalog/models/localized_name.h"

#include <algorithm>
#include <cstring>

namespace tpos {

namespace {

bool hasProductChoices(const Json& object) {
    for (const char* key : {"modifier_groups", "modifierGroups", "option_groups", "optionGroups"}) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_array() && !it->empty()) return true;
    }
    return false;
}

std::optional<QString> productImageUrl(const Json& object) {
    using namespace RegisterJson;
    if (auto direct = cleanText(object, {"image_url", "imageUrl", "photo_url", "photo", "image",
                                         "thumbnail_url", "thumbnailUrl"})) {
        return direct;
    }
    for (const Json& image : list(object, "images")) {
        if (!image.is_object()) continue;
        if (auto url = cleanText(image, {"file_url", "url", "image_url", "thumbnail_url"})) return url;
        const auto media = image.find("media");
        if (media != image.end() && media->is_object()) {
            if (auto url = cleanText(*media, {"url", "file_url", "public_url"})) return url;
        }
    }
    return std::nullopt;
}

// A balance applies only to an object with an id and without its own "stock_quantity" key (a null
// value counts as present).
std::optional<std::int64_t> stockOverride(const Json& object, const QHash<QString, std::int64_t>* balances) {
    if (!balances || balances->isEmpty() || object.contains("stock_quantity")) return std::nullopt;
    const auto id = object.find("id");
    if (id == object.end() || id->is_null()) return std::nullopt;
    const auto it = balances->constFind(*JsonRead::asRawText(*id));
    if (it == balances->constEnd()) return std::nullopt;
    return *it;
}

void appendSearchPart(QString& text, const std::optional<QString>& part) {
    if (!part || part->trimmed().isEmpty()) return;
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += *part;
}

QString joinedName(const QString& base, const QString& suffix) {
    return suffix.isEmpty() ? base : base + QStringLiteral(" - ") + suffix;
}

} // namespace

PosProduct PosProduct::fromJson(const Json& object, const CatalogueStock* stock) {
    PosProduct product = read(object, stock);
    product.index();
    return product;
}

PosProduct PosProduct::read(const Json& object, const CatalogueStock* stock) {
    using namespace RegisterJson;
    PosProduct p;
    p._id = interpolatedText(pick(object, {"id"}));
    p._nameAr = cleanText(object, {"name_ar", "nameAr"});
    p._nameEn = cleanText(object, {"name_en", "nameEn"});
    p._name =
        cleanText(object, {"name", "title"}).value_or(p._nameAr.value_or(p._nameEn.value_or(QString())));
    p._priceFils = filsAmount(object, {"price_fils", "sale_price_fils", "priceFils"},
                              {"sale_price", "price", "base_price"})
                       .value_or(0);
    if (const Json* category = pick(object, {"category_id", "categoryId"}))
        p._categoryId = rawText(*category);
    p._sku = cleanText(object, {"sku"});
    p._barcode = cleanText(object, {"barcode"});
    p._imageUrl = productImageUrl(object);
    const auto productStock = stockOverride(object, stock ? &stock->byProduct : nullptr);
    p._stockQuantity =
        productStock ? productStock : quantity(object, {"stock_quantity", "stockQty", "stock_qty"});
    p._trackInventory = lenientBool(object, {"track_inventory", "trackInventory"}, false);
    p._available = lenientBool(object, {"available", "is_available", "isActive", "is_active"}, true);
    p._hasModifiers = lenientBool(pick(object, {"has_modifiers", "hasModifiers"}), hasProductChoices(object));
    const Json& variants = list(object, "variants");
    p._variants.reserve(static_cast<qsizetype>(variants.size()));
    for (const Json& element : variants) {
        if (!element.is_object()) continue;
        auto variant = PosProductVariant::fromJson(
            element, p._priceFils, stockOverride(element, stock ? &stock->byVariant : nullptr));
        if (!variant.id.isEmpty()) p._variants.push_back(std::move(variant));
    }
    p._selectedVariantId = cleanText(object, {"selected_variant_id", "selectedVariantId"});
    return p;
}

QString foldSearchDigits(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660)); // Arabic-Indic
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0)); // Eastern Arabic-Indic
    }
    return text;
}

bool nameCarriesPrice(const QString& name, Fils price) {
    const QString amount = FilsMoney::formatKwdValue(price);
    QString text = foldSearchDigits(name);
    text.replace(QChar(0x066B), QLatin1Char('.')); // the Arabic decimal separator
    const auto digitAt = [&text](qsizetype at) { return at >= 0 && at < text.size() && text[at].isDigit(); };
    for (qsizetype at = text.indexOf(amount); at >= 0; at = text.indexOf(amount, at + 1)) {
        const qsizetype end = at + amount.size();
        // Not the tail of a longer number ("10.250", "1.0.250") nor its head ("0.2500"); a full
        // stop after it ends a sentence unless a digit follows.
        const bool longerBefore = digitAt(at - 1) || (at > 0 && text[at - 1] == QLatin1Char('.'));
        const bool longerAfter =
            digitAt(end) || (end < text.size() && text[end] == QLatin1Char('.') && digitAt(end + 1));
        if (!longerBefore && !longerAfter) return true;
    }
    return false;
}

void PosProduct::appendSearchText(std::string& out) const {
    QString text;
    text.reserve(128);
    appendSearchPart(text, _name);
    appendSearchPart(text, _nameAr);
    appendSearchPart(text, _nameEn);
    appendSearchPart(text, _sku);
    appendSearchPart(text, _barcode);
    for (const PosProductVariant& variant : _variants) {
        appendSearchPart(text, variant.name);
        appendSearchPart(text, variant.nameAr);
        appendSearchPart(text, variant.nameEn);
        appendSearchPart(text, variant.sku);
        appendSearchPart(text, variant.barcode);
    }
    out += foldSearchDigits(text.toLower()).toUtf8().toStdString();
}

void PosProduct::index() {
    std::string text;
    appendSearchText(text);
    std::shared_ptr<char[]> buffer(new char[std::max<std::size_t>(text.size(), 1)]);
    std::memcpy(buffer.get(), text.data(), text.size());
    _searchOffset = 0;
    _searchLength = text.size();
    _searchSignature = SearchSignature::of(text);
    _searchText = std::move(buffer);
}

std::string_view PosProduct::searchUtf8() const {
    return _searchText ? std::string_view(_searchText.get() + _searchOffset, _searchLength)
                       : std::string_view();
}

QString PosProduct::searchableText() const {
    const std::string_view text = searchUtf8();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

SearchSignature SearchSignature::of(std::string_view utf8) {
    // Bytes and pairs hashed apart (a multiplicative hash keeps the top 8 bits), so a letter and a
    // pair seldom share a bit.
    const auto bit = [](std::uint32_t value) { return (value * 0x9E3779B1u) >> 24; };
    SearchSignature signature;
    unsigned previous = 0x100; // none
    for (const char c : utf8) {
        const unsigned byte = static_cast<unsigned char>(c);
        const std::uint32_t single = bit(0x10000u | byte);
        signature._bits[single >> 6] |= std::uint64_t{1} << (single & 63);
        if (previous != 0x100) {
            const std::uint32_t pair = bit((previous << 8) | byte);
            signature._bits[pair >> 6] |= std::uint64_t{1} << (pair & 63);
        }
        previous = byte;
    }
    return signature;
}

CatalogueQuery::CatalogueQuery(const QString& text)
    : _text(foldSearchDigits(text.trimmed().toLower())), _utf8(toStdString(_text)),
      _signature(SearchSignature::of(_utf8)) {}

std::ptrdiff_t CatalogueQuery::indexIn(std::string_view haystack, std::size_t from) const {
    if (from > haystack.size()) return -1;
#if defined(__GLIBC__)
    // glibc's memmem is vectorised: about twice as fast as string_view::find over a catalogue.
    const void* found = memmem(haystack.data() + from, haystack.size() - from, _utf8.data(), _utf8.size());
    return found ? static_cast<const char*>(found) - haystack.data() : -1;
#else
    const std::size_t found = haystack.find(_utf8, from);
    return found == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(found);
#endif
}

bool operator==(const PosProduct& a, const PosProduct& b) {
    return a._id == b._id && a._name == b._name && a._nameAr == b._nameAr && a._nameEn == b._nameEn &&
           a._priceFils == b._priceFils && a._categoryId == b._categoryId && a._sku == b._sku &&
           a._barcode == b._barcode && a._imageUrl == b._imageUrl && a._stockQuantity == b._stockQuantity &&
           a._trackInventory == b._trackInventory && a._available == b._available &&
           a._hasModifiers == b._hasModifiers && a._variants == b._variants &&
           a._selectedVariantId == b._selectedVariantId && a.searchUtf8() == b.searchUtf8();
}

Json PosProduct::toJson() const {
    Json json = Json::object();
    json["id"] = _id;
    json["name"] = _name;
    json["name_ar"] = _nameAr;
    json["name_en"] = _nameEn;
    json["price_fils"] = _priceFils;
    json["category_id"] = _categoryId;
    json["sku"] = _sku;
    json["barcode"] = _barcode;
    json["image_url"] = _imageUrl;
    json["stock_quantity"] = _stockQuantity;
    json["track_inventory"] = _trackInventory;
    json["available"] = _available;
    json["has_modifiers"] = _hasModifiers;
    Json variants = Json::array();
    for (const PosProductVariant& variant : _variants)
        variants.push_back(variant.toJson());
    json["variants"] = std::move(variants);
    json["selected_variant_id"] = _selectedVariantId;
    return json;
}

QList<PosProductVariant> PosProduct::activeVariants() const {
    QList<PosProductVariant> active;
    for (const PosProductVariant& variant : _variants) {
        if (variant.isActive) active.push_back(variant);
    }
    return active;
}

bool PosProduct::hasVariants() const {
    return std::any_of(_variants.begin(), _variants.end(), [](const auto& v) { return v.isActive; });
}

std::optional<PosProductVariant> PosProduct::selectedVariant() const {
    if (!_selectedVariantId) return std::nullopt;
    for (const PosProductVariant& variant : _variants) {
        if (variant.id == *_selectedVariantId) return variant;
    }
    return std::nullopt;
}

PosProduct PosProduct::forVariant(const PosProductVariant& variant) const {
    PosProduct row = rowFor(variant);
    row.index();
    return row;
}

PosProduct PosProduct::rowFor(const PosProductVariant& variant) const {
    PosProduct row = *this;
    row._name = joinedName(_name, variant.name.trimmed());
    row._nameAr = joinedName(_nameAr.value_or(_name), variant.nameAr.value_or(variant.name).trimmed());
    row._nameEn = joinedName(_nameEn.value_or(_name), variant.nameEn.value_or(variant.name).trimmed());
    row._priceFils = variant.priceFils;
    row._sku = variant.sku ? variant.sku : _sku;
    row._barcode = variant.barcode ? variant.barcode : _barcode;
    row._stockQuantity = variant.stockQuantity;
    row._available = _available && variant.isActive;
    row._selectedVariantId = variant.id;
    return row;
}

std::optional<PosProductVariant> PosProduct::variantForCode(const QString& code) const {
    const QString wanted = code.trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    for (const PosProductVariant& variant : _variants) {
        if (!variant.isActive) continue;
        if (variant.barcode == wanted || variant.sku == wanted) return variant;
    }
    return std::nullopt;
}

bool PosProduct::matchesQuery(const CatalogueQuery& query) const {
    return query.isEmpty() || query.indexIn(searchUtf8()) >= 0;
}

QString PosProduct::displayName(const QLocale& locale) const {
    return localizedName(_name, locale, _nameAr, _nameEn);
}

PosProduct PosProduct::copyWith(const Change& change) const {
    PosProduct copy = *this;
    if (change.available) copy._available = *change.available;
    if (change.stockQuantity) copy._stockQuantity = change.stockQuantity;
    return copy;
}

} // namespace tpos
