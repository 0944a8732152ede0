#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tpos {

// A stored record that cannot be read (invalid JSON text, or a value that is not an object).
class OfflineStoreFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A collection name or record key the store cannot hold.
class OfflineStoreKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Records are kept under "collection::key". A collection name is not empty and holds no ':', so
// the first "::" always ends it and no collection/key pair can read as a record of another
// collection; the whole text is at most 255 bytes of UTF-8 (the box files' key limit).
namespace OfflineStoreKeys {
inline constexpr int maxBytes = 255;
bool validCollection(const QString& collection);
bool fits(const QString& collection, const QString& key);
// Throws OfflineStoreKeyError when the collection name is not valid.
void requireCollection(const QString& collection);
// Also when the record's key text is too long.
void requireRecord(const QString& collection, const QString& key);
} // namespace OfflineStoreKeys

struct OfflineStoreEntry {
    QString key;
    Json value;
};

// JSON records addressed by collection and key, plus a metadata map of plain values: the
// program's only persistent store of records. Records are copied in and out.
class OfflineStore {
public:
    virtual ~OfflineStore() = default;

    virtual QCoro::Task<std::optional<Json>> get(QString collection, QString key) = 0;
    virtual QCoro::Task<> put(QString collection, QString key, Json record) = 0;
    // The same record as compact JSON text, neither decoded nor encoded here: for records of many
    // megabytes (the register context) that are decoded and encoded away from the UI thread.
    // `putText` takes the compact text of a JSON object (as Json::dump writes it).
    virtual QCoro::Task<std::optional<std::string>> getText(QString collection, QString key);
    virtual QCoro::Task<> putText(QString collection, QString key, std::string text);
    // Writes `text` only while the record is still stored as `expected` (none: still absent), and
    // tells whether it did. What needs no store (for the boxes, encoding and encryption) is done on
    // a worker thread, the comparison and the write together on this one: a record of many
    // megabytes neither holds up the screen nor overwrites a write made meanwhile.
    virtual QCoro::Task<bool> replaceText(QString collection, QString key,
                                          std::optional<std::string> expected, std::string text);
    // Writes `text` whatever is stored now, without reading or comparing the stored copy: for a
    // record of many megabytes that has one owner (the register context). The boxes encode and
    // encrypt a large one on a worker, as replaceText does. Whatever its size, every later write of
    // the record (and clearAll) applies after it, as if it had been written at once.
    virtual QCoro::Task<> writeText(QString collection, QString key, std::string text);
    // Several records of one collection, as `put` one after another would write them; the boxes
    // write them to the file at once (a catalogue's stock balances, tens of thousands of them).
    virtual QCoro::Task<> putAll(QString collection, std::vector<OfflineStoreEntry> records);
    virtual QCoro::Task<> remove(QString collection, QString key) = 0;
    virtual QCoro::Task<std::vector<Json>> getAll(QString collection);
    virtual QCoro::Task<std::vector<OfflineStoreEntry>> getAllEntries(QString collection) = 0;
    // Shows every record of the collection to `visit` as its compact JSON text, neither decoded nor
    // copied (the text lives only during the call): for readers that need a few keys of many large
    // records and would pay more for decoding them whole than for all the rest of their work.
    using TextVisitor = std::function<void(std::string_view key, std::string_view text)>; // UTF-8
    virtual QCoro::Task<> visitTexts(QString collection, TextVisitor visit);
    // The same texts all at once, in key order, as they stand now: readable on any thread for as
    // long as the snapshot lives, whatever is written meanwhile. For readers that work through many
    // of them on other threads while this one goes on (the boxes share their memory with the
    // snapshot; the default store copies the texts).
    using TextList = std::vector<std::pair<std::string_view, std::string_view>>; // key, text
    struct TextSnapshot {
        TextList texts;
        std::shared_ptr<const void> keep; // what the texts point into
    };
    virtual QCoro::Task<TextSnapshot> snapshotTexts(QString collection);

    // A metadata value is any plain JSON value; null is a stored value, and reads give null when
    // nothing is stored.
    virtual QCoro::Task<Json> getMetadata(QString key) = 0;
    virtual QCoro::Task<> setMetadata(QString key, Json value) = 0;

    virtual QCoro::Task<> clearAll() = 0;

    // Makes every completed write durable; financial writes call it before reporting success.
    virtual QCoro::Task<> flush() { co_return; }
};

// Typed metadata reads: none when nothing (or null) is stored, a type error when the stored value
// has another type.
QCoro::Task<std::optional<QString>> metadataText(OfflineStore& store, QString key);
QCoro::Task<std::optional<std::int64_t>> metadataInteger(OfflineStore& store, QString key);
QCoro::Task<std::optional<bool>> metadataBool(OfflineStore& store, QString key);

extern const Provider<OfflineStore> offlineStoreProvider;

} // namespace tpos
