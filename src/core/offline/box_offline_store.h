#pragma once

#include "core/offline/offline_database.h"
#include "core/offline/offline_store.h"

#include <map>
#include <memory>
#include <string>

namespace tpos {

// The offline store over the three boxes of the offline database: "sync_queue" in the queue box,
// every other collection in the entities box under "<collection>::<key>" as compact JSON text,
// metadata values as they are in the metadata box. Lists in box key order (UTF-16 ascending).
//
// The writes of one record apply in the order they were called, whatever their size. A write that
// cannot apply at once (a large text made ready on a worker, a replace, whose comparison waits for
// its frame, a putAll one of whose records waits for such a write) holds its records from the
// moment it is called: a later put, putAll, putText, replaceText, writeText or remove of one of them
// waits until it has landed, and clearAll waits for every one. Reads show what has landed.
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
    QCoro::Task<> putAll(QString collection, std::vector<OfflineStoreEntry> records) override;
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
    // Puts a text frame at once, or once the record's earlier writes still on their way have landed.
    QCoro::Task<> putInTurn(QString collection, BoxKey boxKey, std::string text);

    // A write that has not landed yet; later writes of its record wait for it.
    struct PendingWrite;
    class WriteTurn;
    // What a write of `boxKey` called now must wait for: the last write of the record still on its
    // way, else a clearAll still on its way; none when it can apply at once.
    std::shared_ptr<PendingWrite> unlandedBefore(const std::string& boxKey) const;
    // Takes the next place among the writes of `boxKey` (of every record, for an empty key).
    WriteTurn takeTurn(const std::string& boxKey);

    // The last write still on its way of each record whose writes wait, and the last clearAll.
    std::map<std::string, std::shared_ptr<PendingWrite>> _unlanded;
    std::shared_ptr<PendingWrite> _unlandedClear;

    std::shared_ptr<OfflineDatabase> _database;
};

} // namespace tpos
