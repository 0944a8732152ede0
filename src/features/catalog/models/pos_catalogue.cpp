#include "features/catalog/models/pos_catalogue.h"

#include "core/api/register_json.h"
#include "core/utils/json_list_document.h"
#include "core/utils/parallel_ranges.h"
#include "features/catalog/models/stored_product_row.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace tpos {

CatalogueStock PosCatalogue::readStock(const Json& stockBalances) {
    CatalogueStock stock;
    for (const Json& balance : JsonRead::strictList(stockBalances, QStringLiteral("stock_balances"))) {
        if (!balance.is_object()) continue;
        const auto quantity = RegisterJson::quantity(RegisterJson::pick(balance, {"quantity"}));
        if (!quantity) continue;
        // A balance naming both a product and a variant counts for both.
        if (const Json* product = RegisterJson::pick(balance, {"product_id"})) {
            stock.byProduct[*JsonRead::asRawText(*product)] += *quantity;
        }
        if (const Json* variant = RegisterJson::pick(balance, {"product_variant_id"})) {
            stock.byVariant[*JsonRead::asRawText(*variant)] += *quantity;
        }
    }
    return stock;
}

void PosCatalogue::appendRows(const Json& element, const CatalogueStock& stock, QList<PosProduct>& rows) {
    if (!element.is_object()) return;
    appendRows(PosProduct::read(element, &stock), rows);
}

void PosCatalogue::appendRows(PosProduct product, QList<PosProduct>& rows) {
    if (!product.selectedVariantId() && product.hasVariants()) {
        for (const PosProductVariant& variant : product.variants()) {
            if (variant.isActive) rows.push_back(product.rowFor(variant));
        }
    } else {
        rows.push_back(std::move(product));
    }
}

QList<PosProduct> PosCatalogue::assembleElements(std::size_t count, const CatalogueStock& stock,
                                                 const ElementReader& read) {
    // A few thousand products per thread: fewer are not worth a thread.
    constexpr std::size_t productsPerThread = 2000;
    const std::size_t ranges = ParallelRanges::rangesFor(count, productsPerThread);
    std::vector<QList<PosProduct>> parts(ranges);
    std::vector<std::string> texts(ranges);
    ParallelRanges::run(count, productsPerThread, [&](std::size_t range, std::size_t begin, std::size_t end) {
        QList<PosProduct>& rows = parts[range];
        // At least a row per product: room made once, not grown and moved step by step (a start
        // reads the catalogue into memory the process has not touched yet, where every page costs).
        rows.reserve(static_cast<qsizetype>(end - begin));
        read(begin, end, stock, rows);
        std::string& text = texts[range];
        text.reserve(static_cast<std::size_t>(rows.size()) * 160);
        for (PosProduct& row : rows) {
            row._searchOffset = text.size();
            row.appendSearchText(text);
            row._searchLength = text.size() - row._searchOffset;
            row._searchSignature =
                SearchSignature::of(std::string_view(text).substr(row._searchOffset, row._searchLength));
        }
    });
    // One list of every range's rows and one buffer of every row's searchable text, in row order
    // (see PosProduct). Both are fresh memory, whose first writes cost more than the moves into it
    // (a start builds its catalogue in memory the process has not touched yet): each range moves
    // its own rows and text into its own place, on a thread of its own.
    std::vector<qsizetype> firstRow(ranges);
    std::vector<std::size_t> firstByte(ranges);
    qsizetype rowCount = 0;
    std::size_t textSize = 0;
    for (std::size_t range = 0; range < ranges; ++range) {
        firstRow[range] = rowCount;
        firstByte[range] = textSize;
        rowCount += parts[range].size();
        textSize += texts[range].size();
    }
    if (rowCount == 0) return {};
    const std::shared_ptr<char[]> buffer(new char[std::max<std::size_t>(textSize, 1)]); // not zeroed
    const std::shared_ptr<const char[]> shared = buffer;
    static_assert(std::is_nothrow_move_constructible_v<PosProduct>);
    // QList's own storage, filled in place: a list cannot grow from several threads.
    QArrayDataPointer<PosProduct> storage(QTypedArrayData<PosProduct>::allocate(rowCount));
    Q_CHECK_PTR(storage.data());
    PosProduct* const out = storage.data();
    ParallelRanges::run(ranges, 1, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t range = begin; range < end; ++range) {
            std::memcpy(buffer.get() + firstByte[range], texts[range].data(), texts[range].size());
            PosProduct* at = out + firstRow[range];
            for (PosProduct& row : parts[range]) {
                row._searchOffset += firstByte[range];
                row._searchText = shared;
                new (at++) PosProduct(std::move(row)); // noexcept: nothing here can leave a row half-made
            }
            parts[range] = {};
            texts[range] = {};
        }
    });
    storage.size = rowCount;
    return QList<PosProduct>(std::move(storage));
}

QList<PosProduct> PosCatalogue::assemble(const Json& products, const Json& stockBalances) {
    const CatalogueStock stock = readStock(stockBalances);
    const Json& list = JsonRead::strictList(products, QStringLiteral("products"));
    return assembleElements(
        list.size(), stock,
        [&list](std::size_t begin, std::size_t end, const CatalogueStock& balances, QList<PosProduct>& rows) {
            for (std::size_t i = begin; i < end; ++i)
                appendRows(list[i], balances, rows);
        });
}

QList<PosProduct> PosCatalogue::assembleDocument(const JsonListDocument& products,
                                                 const Json& stockBalances) {
    const CatalogueStock stock = readStock(stockBalances);
    // The terminal's own stored rows are read from their text; balances beside them (a server's
    // reply) and rows in any other form are decoded first.
    const bool storedRows = stock.byProduct.isEmpty() && stock.byVariant.isEmpty();
    return assembleElements(products.size(), stock,
                            [&products, storedRows](std::size_t begin, std::size_t end,
                                                    const CatalogueStock& balances, QList<PosProduct>& rows) {
                                StoredProductRow stored;
                                for (std::size_t i = begin; i < end; ++i) {
                                    if (products.isRemoved(i) || !products.isObject(i)) continue;
                                    std::optional<PosProduct> row =
                                        storedRows ? stored.read(products.textOf(i)) : std::nullopt;
                                    if (row)
                                        appendRows(std::move(*row), rows);
                                    else
                                        appendRows(products.element(i), balances, rows);
                                }
                            });
}

QList<PosProduct> PosCatalogue::search(const QList<PosProduct>& rows, const CatalogueQuery& query) {
    if (query.isEmpty() || rows.isEmpty()) return rows;
    // A catalogue's rows are large and the search reads a few bytes of each: it is bound by memory,
    // so a row's text is located only once its signature lets the query through.
    QList<PosProduct> hits;
    for (const PosProduct& row : rows) {
        if (!row._searchSignature.mayContain(query.signature())) continue;
        if (query.indexIn(row.searchUtf8()) >= 0) hits.push_back(row);
    }
    return hits;
}

} // namespace tpos
