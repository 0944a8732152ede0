#pragma once

#include "core/offline/offline_store.h"

#include <QString>
#include <QStringList>
#include <memory>

// An offline store in front of another that notes every write and disk sync in order
// ("put invoices/x", "remove carts/active", "meta key", "flush"), to check what a task wrote and
// that it synced the disk after its last write.
class JournalingStore final : public tpos::OfflineStore {
public:
    explicit JournalingStore(std::shared_ptr<tpos::OfflineStore> inner) : _inner(std::move(inner)) {}

    QStringList journal;

    QCoro::Task<std::optional<tpos::Json>> get(QString collection, QString key) override {
        return _inner->get(collection, key);
    }
    QCoro::Task<> put(QString collection, QString key, tpos::Json record) override {
        journal << QStringLiteral("put ") + collection + QLatin1Char('/') + key;
        return _inner->put(collection, key, std::move(record));
    }
    QCoro::Task<> remove(QString collection, QString key) override {
        journal << QStringLiteral("remove ") + collection + QLatin1Char('/') + key;
        return _inner->remove(collection, key);
    }
    QCoro::Task<std::vector<tpos::OfflineStoreEntry>> getAllEntries(QString collection) override {
        return _inner->getAllEntries(collection);
    }
    QCoro::Task<tpos::Json> getMetadata(QString key) override { return _inner->getMetadata(key); }
    QCoro::Task<> setMetadata(QString key, tpos::Json value) override {
        journal << QStringLiteral("meta ") + key;
        return _inner->setMetadata(key, std::move(value));
    }
    QCoro::Task<> clearAll() override {
        journal << QStringLiteral("clear");
        return _inner->clearAll();
    }
    QCoro::Task<> flush() override {
        journal << QStringLiteral("flush");
        return _inner->flush();
    }

private:
    std::shared_ptr<tpos::OfflineStore> _inner;
};
