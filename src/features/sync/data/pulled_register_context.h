#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/json.h"

#include <qcorotask.h>

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class JsonListDocument;

// The cached register context ("bootstrap"/"active") as the changes of one pull reply patch it:
// read once before the reply's first change that touches it and written once after its last (or
// before the error that ends the pull), so a reply of thousands of product changes costs one read
// and one write of the context instead of one of each per change. The context's text (tens of
// megabytes with a large catalogue) is decoded and encoded on a worker thread, and of its product
// list only the elements a change touches are decoded at all. When someone else writes the context
// while the reply is applied, the changes are made again over what they wrote.
class PulledRegisterContext {
public:
    explicit PulledRegisterContext(std::shared_ptr<OfflineStore> store);
    ~PulledRegisterContext();
    PulledRegisterContext(const PulledRegisterContext&) = delete;
    PulledRegisterContext& operator=(const PulledRegisterContext&) = delete;

    // Reads the context the first time; false when none is cached (the changes then leave it alone).
    // Throws OfflineStoreFormatError when the stored context is not a JSON object.
    QCoro::Task<bool> load();

    // A pulled record of a list of the context ("products", "categories", "printers",
    // "payment_methods"): the first element with the payload's "id" (for payment methods also one
    // with its "code") takes the payload's keys, or the payload is appended. Elements that are no
    // objects go. Throws JsonTypeError when the context's value is not a list.
    void upsert(const QString& listKey, const Json& payload);
    // Every element of the list with that id goes, and every element that is no object.
    void remove(const QString& listKey, const QString& id);
    // The context's "store" takes the payload's keys.
    void mergeStore(const Json& payload);
    // The stock figure of the products with that id (and of their variant of that id).
    void setStock(const QString& productId, const std::optional<QString>& variantId, std::int64_t quantity);

    // Writes the context when a change touched it.
    QCoro::Task<> save();

    // Every member of the cached context but its product list (none when no context is cached),
    // decoded on a worker thread.
    static QCoro::Task<std::optional<Json>> storedMembers(std::shared_ptr<OfflineStore> store);

private:
    struct Change {
        enum class Kind { upsert, remove, store, stock } kind;
        QString list;
        Json payload;
        QString id;
        std::optional<QString> variant;
        std::int64_t quantity = 0;
    };
    struct Opened;

    void apply(const Change& change);
    void upsertProduct(const QString& id, const Json& payload);
    void touchProducts();
    QCoro::Task<> open(std::string text);
    // The same with the text made on the worker that decodes it.
    QCoro::Task<> open(std::function<std::string()> text);

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<Opened> _opened;
    bool _loaded = false;
    std::vector<Change> _changes;
};

} // namespace tpos
