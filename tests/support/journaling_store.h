#pragma once

#include "core/offline/offline_store.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// An offline store in front of another that notes every write and flush in order ("put
// invoices/x", "remove carts/active", "meta key", "flush") and can fail from the n-th write on,
// as a disk that fills up or a process that stops would.
class JournalingStore final : public tpos::OfflineStore {
public:
    explicit JournalingStore(std::shared_ptr<tpos::OfflineStore> inner) : _inner(std::move(inner)) {}

    QStringList journal;
    int failFromWrite = 0; // 1-based; 0 never fails
    int writes = 0;

    QCoro::Task<std::optional<tpos::Json>> get(QString collection, QString key) override {
        return _inner->get(collection, key);
    }
    QCoro::Task<> put(QString collection, QString key, tpos::Json record) override {
        write(QStringLiteral("put ") + collection + QLatin1Char('/') + key);
        return _inner->put(collection, key, std::move(record));
    }
    QCoro::Task<> remove(QString collection, QString key) override {
        write(QStringLiteral("remove ") + collection + QLatin1Char('/') + key);
        return _inner->remove(collection, key);
    }
    QCoro::Task<std::vector<tpos::OfflineStoreEntry>> getAllEntries(QString collection) override {
        return _inner->getAllEntries(collection);
    }
    QCoro::Task<tpos::Json> getMetadata(QString key) override { return _inner->getMetadata(key); }
    QCoro::Task<> setMetadata(QString key, tpos::Json value) override {
        write(QStringLiteral("meta ") + key);
        return _inner->setMetadata(key, std::move(value));
    }
    QCoro::Task<> clearAll() override {
        write(QStringLiteral("clear"));
        return _inner->clearAll();
    }
    QCoro::Task<> flush() override {
        journal << QStringLiteral("flush");
        return _inner->flush();
    }

private:
    void write(const QString& what) {
        ++writes;
        if (failFromWrite > 0 && writes >= failFromWrite) throw std::runtime_error("write refused: " + what.toStdString());
        journal << what;
    }

    std::shared_ptr<tpos::OfflineStore> _inner;
};
