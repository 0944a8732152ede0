#include "features/barcode/data/barcode_lookup_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/sync/connectivity_monitor.h"
#include "features/register/data/pos_bootstrap_repository.h"

namespace tpos {

namespace {

bool sameCode(const std::optional<QString>& candidate, const QString& code) {
    return candidate && *candidate == code;
}

} // namespace

const Provider<BarcodeLookupRepository> barcodeLookupRepositoryProvider{
    "barcodeLookupRepository", [](ProviderContainer& container) {
        std::shared_ptr<OfflineStore> store = container.read(offlineStoreProvider);
        std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
        auto localProducts = [store] { return storedCatalogueRows(store); };
        std::shared_ptr<ConnectivityMonitor> connectivity = container.read(connectivityProvider);
        auto isOnline = [connectivity]() -> QCoro::Task<bool> { co_return connectivity->hasConnection(); };
        auto remote = [api](QString code) { return lookupProductOnServer(api, std::move(code)); };
        return std::make_shared<BarcodeLookupRepository>(std::move(localProducts), std::move(isOnline),
                                                         std::move(remote));
    }};

BarcodeLookupRepository::BarcodeLookupRepository(LocalProducts localProducts, OnlineTest isOnline,
                                                 RemoteLookup remoteLookup)
    : _localProducts(std::move(localProducts)), _isOnline(std::move(isOnline)),
      _remoteLookup(std::move(remoteLookup)) {}

std::optional<ProductLookupResult> BarcodeLookupRepository::findLocally(const QList<PosProduct>& rows,
                                                                        const QString& rawCode) {
    const QString code = rawCode.trimmed();
    if (code.isEmpty()) return std::nullopt;
    // A variant row is matched through its variant first, whatever the row order, so a code shared
    // with another row's own barcode still finds the exact variant.
    for (const PosProduct& row : rows) {
        const std::optional<PosProductVariant> selected = row.selectedVariant();
        if (!selected) continue;
        if (sameCode(selected->barcode, code) || sameCode(selected->sku, code))
            return ProductLookupResult{row, selected};
    }
    for (const PosProduct& row : rows) {
        if (sameCode(row.barcode(), code) || sameCode(row.sku(), code))
            return ProductLookupResult{row, row.selectedVariant()};
        if (row.selectedVariantId()) continue;
        if (const std::optional<PosProductVariant> variant = row.variantForCode(code))
            return ProductLookupResult{row.forVariant(*variant), variant};
    }
    return std::nullopt;
}

QCoro::Task<std::optional<ProductLookupResult>> BarcodeLookupRepository::findByBarcode(QString rawCode) {
    const QString code = rawCode.trimmed();
    // Nothing scanned: asking the server would hit the bare barcode path.
    if (code.isEmpty()) co_return std::nullopt;
    auto load = _localProducts();
    const QList<PosProduct> rows = co_await std::move(load);
    if (std::optional<ProductLookupResult> local = findLocally(rows, code)) co_return local;
    auto probe = _isOnline();
    const bool online = co_await std::move(probe);
    if (!online) co_return std::nullopt;
    auto remote = _remoteLookup(code);
    std::optional<ProductLookupResult> found = co_await std::move(remote);
    co_return found;
}

QCoro::Task<QList<PosProduct>> storedCatalogueRows(std::shared_ptr<OfflineStore> store) {
    try {
        auto read = store->get(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey);
        const std::optional<Json> stored = co_await std::move(read);
        if (stored) co_return PosBootstrap::fromJson(*stored).products;
    } catch (const std::exception& error) {
        AppLogger::log(QStringLiteral("barcode.local_catalogue_unreadable ") + errorDisplayText(error));
    }
    co_return QList<PosProduct>();
}

QCoro::Task<std::optional<ProductLookupResult>> lookupProductOnServer(std::shared_ptr<ApiClient> api,
                                                                      QString code) {
    auto request = api->fetchProductByBarcode(code);
    const ApiEnvelope envelope = co_await std::move(request);
    const Json& data = envelope.data;
    const auto product = data.find("product");
    const Json map = product != data.end() && product->is_object() ? *product : data;
    if (!map.is_object() || map.empty()) co_return std::nullopt;
    const PosProduct row = PosProduct::fromJson(map);
    if (const std::optional<PosProductVariant> variant = row.variantForCode(code))
        co_return ProductLookupResult{row.forVariant(*variant), variant};
    co_return ProductLookupResult{row, std::nullopt};
}

} // namespace tpos
