#pragma once

#include "core/offline/memory_offline_store.h"

#include <memory>

// An offline store that hands every call to another one; tests override the calls they want to slow
// down or break.
class DelegatingOfflineStore : public tpos::OfflineStore {
public:
    explicit DelegatingOfflineStore(
        std::shared_ptr<tpos::OfflineStore> inner = std::make_shared<tpos::MemoryOfflineStore>())
        : _inner(std::move(inner)) {}

    QCoro::Task<std::optional<tpos::Json>> get(QString collection, QString key) override {
        return _inner->get(std::move(collection), std::move(key));
    }
    QCoro::Task<> put(QString collection, QString key, tpos::Json record) override {
        return _inner->put(std::move(collection), std::move(key), std::move(record));
    }
    QCoro::Task<> remove(QString collection, QString key) override {
        return _inner->remove(std::move(collection), std::move(key));
    }
    QCoro::Task<std::vector<tpos::OfflineStoreEntry>> getAllEntries(QString collection) override {
        return _inner->getAllEntries(std::move(collection));
    }
    QCoro::Task<tpos::Json> getMetadata(QString key) override { return _inner->getMetadata(std::move(key)); }
    QCoro::Task<> setMetadata(QString key, tpos::Json value) override {
        return _inner->setMetadata(std::move(key), std::move(value));
    }
    QCoro::Task<> clearAll() override { return _inner->clearAll(); }
    QCoro::Task<> flush() override { return _inner->flush(); }

protected:
    tpos::OfflineStore& inner() { return *_inner; }

private:
    std::shared_ptr<tpos::OfflineStore> _inner;
};
