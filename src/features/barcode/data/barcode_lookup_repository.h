#pragma once

#include "core/api/api_client.h"
#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/barcode/models/product_lookup_result.h"

#include <qcorotask.h>

#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace tpos {

// Turns a code from the keyboard-wedge scanner into a catalogue row: the catalogue stored on this
// device first, the server only when nothing matches and the device is online.
class BarcodeLookupRepository {
public:
    // The rows of the stored register context; an empty list when there is none.
    using LocalProducts = std::function<QCoro::Task<QList<PosProduct>>()>;
    using OnlineTest = std::function<QCoro::Task<bool>()>;
    using RemoteLookup = std::function<QCoro::Task<std::optional<ProductLookupResult>>(QString code)>;

    BarcodeLookupRepository(LocalProducts localProducts, OnlineTest isOnline, RemoteLookup remoteLookup);

    // None when nothing matches (or nothing was scanned). Errors of the server request reach the
    // caller; a code the server cannot be asked about (only dots) is refused as a validation error.
    QCoro::Task<std::optional<ProductLookupResult>> findByBarcode(QString code);

    // The local passes, exact and case-sensitive against the trimmed code: selected variants of
    // every row first, then each row's own codes or, for a row without a selected variant, its
    // active variants.
    static std::optional<ProductLookupResult> findLocally(const QList<PosProduct>& rows, const QString& code);

private:
    LocalProducts _localProducts;
    OnlineTest _isOnline;
    RemoteLookup _remoteLookup;
};

// GET the barcode path (the code percent-encoded as one path segment) and read the product.
QCoro::Task<std::optional<ProductLookupResult>> lookupProductOnServer(std::shared_ptr<ApiClient> api,
                                                                      QString code);

// The rows of the stored register context as they are; an empty list when there is none or it
// cannot be read. Not through the offline start (PosBootstrapRepository::loadLocal): that rewrites
// the context metadata on every scan and refuses a copy that may not sell offline, which would send
// every scan to the server.
QCoro::Task<QList<PosProduct>> storedCatalogueRows(std::shared_ptr<OfflineStore> store);

extern const Provider<BarcodeLookupRepository> barcodeLookupRepositoryProvider;

} // namespace tpos
