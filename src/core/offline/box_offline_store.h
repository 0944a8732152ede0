#pragma once

#include "core/offline/offline_database.h"
#include "core/offline/offline_store.h"

#include <cstdint>
#include <map>
#include <string>

namespace tpos {

// The offline store over the three boxes of the offline database: "sync_queue" in the queue box,
// every other collection in the entities box under "<collection>::<key>" as compact JSON text,
// metadata values as they are in the metadata box. Lists in box key order (UTF-16 ascending).
class BoxOfflineStore final : public OfflineStore {
public:
    explicit BoxOfflineStore(std::shared_ptr<OfflineDatabase> database) : _database(std::move(database)) {}

    QCoro::Task<std::optional<Json>> get(QString collection, QString key) override;
    QCoro::Task<> put(QString collection, QString key, Json record) override;
    QCoro::Task<std::optional<std::string>> getText(QString collection, QString key) override;
    QCoro::Task<> putText(QString collection, QString key, std::string text) override;
    QCoro::Task<bool> replaceText(QString collection, QString key, std::optional<std::string> expected,
                                  std::string text) override;
    QCoro::Task<> writeText(QString collection, QString key, std::string text) override;
    QCoro::Task<> remove(QString collection, QString key) override;
    QCoro::Task<std::vector<OfflineStoreEntry>> getAllEntries(QString collection) override;
    QCoro::Task<> visitTexts(QString collection, TextVisitor visit) override;
    QCoro::Task<TextSnapshot> snapshotTexts(QString collection) override;
    QCoro::Task<Json> getMetadata(QString key) override;
    QCoro::Task<> setMetadata(QString key, Json value) override;
    QCoro::Task<> clearAll() override;
    // Forces the entities, queue and metadata boxes to the disk, in that order.
    QCoro::Task<> flush() override;

    OfflineDatabase& database() { return *_database; }

private:
    Box& boxFor(const QString& collection);
    // Writes a frame prepared by a worker: one of many megabytes is written by a worker too.
    QCoro::Task<> commitPrepared(QString collection, Box::PreparedPut put);

    // writeText calls by record key, numbered as they are made, and the last one landed.
    std::uint64_t _textWritesCalled = 0;
    std::map<std::string, std::uint64_t> _textWriteLanded;

    std::shared_ptr<OfflineDatabase> _database;
};

} // namespace tpos
