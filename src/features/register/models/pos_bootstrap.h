#pragma once

#include "core/utils/json.h"
#include "features/catalog/models/pos_category.h"
#include "features/catalog/models/pos_product.h"
#include "features/register/models/offline_settings.h"
#include "features/register/models/pos_device.h"
#include "features/register/models/pos_mode.h"
#include "features/register/models/pos_register.h"
#include "features/register/models/sync_cursor.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tpos {

class JsonListDocument;

// The register context: everything the terminal needs to sell on one register of one store. Read
// from the server's reply and from the stored copy with the same reader; the plain objects (user,
// merchant, store, theme tokens, payment methods, taxes, printers) are kept whole so every key
// survives storing and reading again.
struct PosBootstrap {
    Json user = Json::object();
    QStringList permissions;
    Json merchant = Json::object();
    Json store = Json::object();
    PosDevice device;
    PosRegister posRegister; // "register"
    PosMode posMode = PosMode::hybrid;
    QString storeType = QStringLiteral("hybrid");
    QList<PosCategory> categories;
    QList<PosProduct> products; // sellable rows: stock merged, variants expanded
    Json paymentMethods = Json::array();
    Json taxes = Json::array();
    Json printers = Json::array();
    OfflineSettings offlineSettings;
    SyncCursor syncCursor;
    Json themeTokens = Json::object();

    // Never fails on missing or mistyped scalars; a list-valued key holding a non-list throws
    // JsonTypeError.
    static PosBootstrap fromJson(const Json& object);
    // The same record from a stored context whose product list is left as text
    // (JsonListDocument over "products"): its elements are decoded on several threads.
    static PosBootstrap fromDocument(const JsonListDocument& context);
    // The stored form (the caller adds "_cached_at").
    Json toJson() const;
    // The stored form as the text `toJson().dump()` makes, with `extraMembers` (an object whose keys
    // are none of the record's) after the record's own. Made on several threads: tens of thousands of
    // products take seconds on one.
    std::string toJsonText(const Json& extraMembers = Json::object()) const;

    PosBootstrap copyWith(QList<PosProduct> nextProducts) const;

    // Image addresses of the categories, then of the products, in list order (not deduplicated).
    QStringList imageUrls() const;

    friend bool operator==(const PosBootstrap&, const PosBootstrap&) = default;
};

} // namespace tpos
