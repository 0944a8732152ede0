#pragma once

#include "core/offline/offline_store.h"

#include <QHash>

namespace tpos {

// An offline store held in memory only: the provider's default until start-up installs the
// box-backed store, and the store of most tests. Keeps insertion order.
class MemoryOfflineStore final : public OfflineStore {
public:
    QCoro::Task<std::optional<Json>> get(QString collection, QString key) override;
    QCoro::Task<> put(QString collection, QString key, Json record) override;
    QCoro::Task<> remove(QString collection, QString key) override;
    QCoro::Task<std::vector<OfflineStoreEntry>> getAllEntries(QString collection) override;
    QCoro::Task<Json> getMetadata(QString key) override;
    QCoro::Task<> setMetadata(QString key, Json value) override;
    QCoro::Task<> clearAll() override;

private:
    // Insertion-ordered maps: a list of keys plus a lookup of values.
    struct OrderedRecords {
        std::vector<QString> order;
        QHash<QString, Json> values;
    };
    QHash<QString, OrderedRecords> _collections;
    QHash<QString, Json> _metadata;
};

} // namespace tpos
