#pragma once

#include "core/offline/box/box.h"
#include "core/storage/secure_store.h"
#include "core/utils/clock.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

class BoxCipher;

// The encrypted local database: the entities, queue and metadata boxes, all under one AES-256 key
// kept in the secure store under "pos_box_encryption_key". Opened once per process by start-up and
// never closed.
class OfflineDatabase {
public:
    static constexpr const char* EntitiesBoxName = "pos_offline_entities";
    static constexpr const char* QueueBoxName = "pos_sync_queue";
    static constexpr const char* MetadataBoxName = "pos_offline_metadata";
    static constexpr const char* KeyEntry = "pos_box_encryption_key";
    static constexpr const char* RetiredKeyEntry = "pos_box_encryption_key_v2";

    // Loads or creates the key, opens the three boxes, carries over retired boxes, re-keys legacy
    // stock balances and removes the retired key entry. Refuses to make a new key while box files
    // hold data, since such a key could never read them.
    static QCoro::Task<std::shared_ptr<OfflineDatabase>> open(SecureStore& secure, QString directory,
                                                              std::shared_ptr<const Clock> clock = nullptr);

    Box& entities() { return *_entities; }
    Box& queue() { return *_queue; }
    Box& metadata() { return *_metadata; }
    const QString& directory() const { return _directory; }

private:
    OfflineDatabase() = default;

    static QCoro::Task<std::string> loadOrCreateKey(SecureStore& secure, QString directory);
    // The entities, queue and metadata boxes, opened side by side; when one fails, none stays open.
    void openBoxes();
    void carryOverRetiredBoxes();
    void carryOver(const QString& retiredName, Box& current, std::shared_ptr<BoxCipher> cipher);
    void rekeyLegacyStockBalances(const Clock& clock);

    QString _directory;
    std::shared_ptr<BoxCipher> _cipher;
    std::unique_ptr<Box> _entities;
    std::unique_ptr<Box> _queue;
    std::unique_ptr<Box> _metadata;
};

} // namespace tpos
