#include "core/offline/box_offline_store.h"

#include "core/offline/box/box_value_codec.h"
#include "core/utils/background_task.h"
#include "core/utils/bounded_json.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <coroutine>
#include <exception>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace tpos {

namespace {

// Frames from this size on are written by a worker (replaceText, writeText), and texts from this
// size on are encoded and encrypted by one (writeText).
constexpr std::size_t kBoxBackgroundWriteBytes = 1u << 20;
// Snapshots of this many texts on are read through by a worker.
constexpr std::size_t kBoxBackgroundSnapshotEntries = 4096;

BoxKey recordKey(const QString& collection, const QString& key) {
    return BoxKey::ofText(toStdString(collection) + "::" + toStdString(key));
}

// The text a record is stored as; the error a record that cannot be stored gets.
std::string recordText(const QString& collection, const QString& key, const Json& record) {
    if (!record.is_object()) throw OfflineStoreFormatError("a record must be a JSON object");
    OfflineStoreKeys::requireRecord(collection, key);
    try {
        return record.dump();
    } catch (const Json::type_error& error) {
        throw OfflineStoreFormatError(std::string("a record cannot be encoded: ") + error.what());
    }
}

// Text stored as it is must at least look like an object's.
void requireObjectText(const std::string& text) {
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        throw OfflineStoreFormatError("a record must be a JSON object");
}

struct PreparedTextFrame {
    Box::PreparedPut put;
    std::exception_ptr failure;
};

// A text record's frame encoded and encrypted on a worker. Handed back by pointer: a result is
// copied out of its future, and the frame is as large as the record.
QFuture<std::shared_ptr<PreparedTextFrame>> prepareTextFrame(BoxKey boxKey, std::shared_ptr<BoxCipher> cipher,
                                                             std::string text) {
    auto shared = std::make_shared<std::string>(std::move(text));
    return QtConcurrent::run(
        &backgroundPool(), [boxKey = std::move(boxKey), cipher = std::move(cipher), shared]() {
            auto prepared = std::make_shared<PreparedTextFrame>();
            try {
                prepared->put = Box::prepare(boxKey, Json(std::move(*shared)), cipher.get());
            } catch (...) {
                prepared->failure = std::current_exception();
            }
            return prepared;
        });
}

Json parseRecord(const std::string& text, const std::string& where) {
    BoundedJson::Result read = BoundedJson::read(text, BoundedJson::storedDepth);
    if (!read.ok())
        throw OfflineStoreFormatError("stored record " + where +
                                      " is not valid JSON: " + read.error.toStdString());
    return std::move(read.value);
}

} // namespace

struct BoxOfflineStore::PendingWrite {
    bool landed = false;
    std::vector<std::coroutine_handle<>> waiting;
    // Writes that ended before this one landed: they land with it, never ahead of it.
    std::vector<std::shared_ptr<PendingWrite>> following;

    void land() {
        landed = true;
        // Resumed from the event loop, in the order they began to wait, so that a long run of
        // waiting writes never nests stacks.
        for (const std::coroutine_handle<> next : std::exchange(waiting, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), [next] { next.resume(); });
        for (const std::shared_ptr<PendingWrite>& write : std::exchange(following, {}))
            write->land();
    }

    // Awaits the landing of `write` (none: nothing to wait for).
    struct Landing {
        std::shared_ptr<PendingWrite> write;
        bool await_ready() const noexcept { return !write || write->landed; }
        void await_suspend(std::coroutine_handle<> handle) { write->waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

// A write's place among the writes of its record (of every record for clearAll, whose key is
// empty): the write before it, and its own, which lands when the turn ends, however the write ends.
class BoxOfflineStore::WriteTurn {
public:
    WriteTurn(BoxOfflineStore* store, std::string boxKey, std::shared_ptr<PendingWrite> before)
        : _store(store), _boxKey(std::move(boxKey)), _before(std::move(before)),
          _mine(std::make_shared<PendingWrite>()) {}
    WriteTurn(WriteTurn&& other) noexcept
        : _store(other._store), _boxKey(std::move(other._boxKey)), _before(std::move(other._before)),
          _mine(std::move(other._mine)) {}
    WriteTurn(const WriteTurn&) = delete;
    WriteTurn& operator=(const WriteTurn&) = delete;
    WriteTurn& operator=(WriteTurn&&) = delete;
    ~WriteTurn() {
        if (!_mine) return;
        if (_before && !_before->landed) {
            // Ended early (a failure before its turn came): later writes still wait for the one
            // before it.
            _before->following.push_back(_mine);
            return;
        }
        _mine->land();
        if (_boxKey.empty()) {
            if (_store->_unlandedClear == _mine) _store->_unlandedClear.reset();
        } else if (const auto it = _store->_unlanded.find(_boxKey);
                   it != _store->_unlanded.end() && it->second == _mine) {
            _store->_unlanded.erase(it);
        }
    }

    const std::shared_ptr<PendingWrite>& mine() const { return _mine; }
    PendingWrite::Landing previousLanded() const { return {_before}; }

private:
    BoxOfflineStore* _store;
    std::string _boxKey;
    std::shared_ptr<PendingWrite> _before;
    std::shared_ptr<PendingWrite> _mine;
};

std::shared_ptr<BoxOfflineStore::PendingWrite>
BoxOfflineStore::unlandedBefore(const std::string& boxKey) const {
    if (const auto it = _unlanded.find(boxKey); it != _unlanded.end()) return it->second;
    return _unlandedClear;
}

BoxOfflineStore::WriteTurn BoxOfflineStore::takeTurn(const std::string& boxKey) {
    WriteTurn turn(this, boxKey, unlandedBefore(boxKey));
    _unlanded[boxKey] = turn.mine();
    return turn;
}

Box& BoxOfflineStore::boxFor(const QString& collection) {
    return collection == QLatin1String("sync_queue") ? _database->queue() : _database->entities();
}

QCoro::Task<std::optional<Json>> BoxOfflineStore::get(QString collection, QString key) {
    OfflineStoreKeys::requireCollection(collection);
    if (!OfflineStoreKeys::fits(collection, key)) co_return std::nullopt; // could never be stored
    const BoxKey boxKey = recordKey(collection, key);
    const auto text = boxFor(collection).getText(boxKey);
    if (!text) co_return std::nullopt;
    Json record = parseRecord(*text, boxKey.text);
    if (!record.is_object())
        throw OfflineStoreFormatError("stored record " + boxKey.text + " is not a JSON object");
    co_return record;
}

QCoro::Task<> BoxOfflineStore::put(QString collection, QString key, Json record) {
    std::string text = recordText(collection, key, record);
    const BoxKey boxKey = recordKey(collection, key);
    co_await putInTurn(std::move(collection), boxKey, std::move(text));
}

QCoro::Task<> BoxOfflineStore::putAll(QString collection, std::vector<OfflineStoreEntry> records) {
    if (records.empty()) co_return;
    // Every record is checked before any is written.
    std::vector<std::pair<BoxKey, Json>> entries;
    entries.reserve(records.size());
    bool waits = false;
    for (const OfflineStoreEntry& record : records) {
        std::string text = recordText(collection, record.key, record.value);
        BoxKey boxKey = recordKey(collection, record.key);
        waits = waits || unlandedBefore(boxKey.text);
        entries.emplace_back(std::move(boxKey), Json(std::move(text)));
    }
    records.clear();
    if (!waits) {
        boxFor(collection).putAll(entries);
        co_return;
    }
    // An earlier write of one of them has not landed yet. Every record of the batch takes its place
    // now, so that a later write of any of them (or a clear) comes after the batch; the batch is
    // written in one piece once every earlier write of its records has landed.
    std::vector<WriteTurn> turns;
    turns.reserve(entries.size());
    std::set<std::string_view> taken;
    for (const auto& [boxKey, text] : entries)
        if (taken.insert(boxKey.text).second) turns.push_back(takeTurn(boxKey.text));
    for (const WriteTurn& turn : turns)
        co_await turn.previousLanded();
    boxFor(collection).putAll(entries);
}

QCoro::Task<> BoxOfflineStore::putInTurn(QString collection, BoxKey boxKey, std::string text) {
    std::optional<WriteTurn> turn;
    if (unlandedBefore(boxKey.text)) {
        turn.emplace(takeTurn(boxKey.text));
        co_await turn->previousLanded();
    }
    boxFor(collection).put(boxKey, Json(std::move(text)));
}

QCoro::Task<std::optional<std::string>> BoxOfflineStore::getText(QString collection, QString key) {
    OfflineStoreKeys::requireCollection(collection);
    if (!OfflineStoreKeys::fits(collection, key)) co_return std::nullopt;
    const BoxKey boxKey = recordKey(collection, key);
    Box& box = boxFor(collection);
    std::optional<Box::SharedValue> value = box.shareValue(boxKey);
    if (!value) co_return std::nullopt;
    if (value->plain.size() < kBoxBackgroundWriteBytes) co_return box.getText(boxKey);
    // Copying a text of many megabytes writes that much fresh memory (tens of milliseconds): copied
    // by a worker, as it stands now, and handed back by pointer, since a result is copied out of
    // its future.
    std::shared_ptr<std::optional<std::string>> copied =
        co_await runInBackground([value = std::move(*value)] {
            auto text = std::make_shared<std::optional<std::string>>(std::string());
            if (!BoxValueCodec::readText(value.plain.data(), value.plain.size(), **text)) text->reset();
            return text;
        });
    co_return std::move(*copied);
}

QCoro::Task<> BoxOfflineStore::putText(QString collection, QString key, std::string text) {
    requireObjectText(text);
    OfflineStoreKeys::requireRecord(collection, key);
    const BoxKey boxKey = recordKey(collection, key);
    co_await putInTurn(std::move(collection), boxKey, std::move(text));
}

QCoro::Task<bool> BoxOfflineStore::replaceText(QString collection, QString key,
                                               std::optional<std::string> expected, std::string text) {
    requireObjectText(text);
    OfflineStoreKeys::requireRecord(collection, key);
    const BoxKey boxKey = recordKey(collection, key);
    // Compared with what every earlier write of the record leaves, once they have landed.
    const WriteTurn turn = takeTurn(boxKey.text);
    QFuture<std::shared_ptr<PreparedTextFrame>> preparing =
        prepareTextFrame(boxKey, boxFor(collection).preparingCipher(), std::move(text));
    co_await turn.previousLanded();
    const std::shared_ptr<PreparedTextFrame> ready = co_await preparing;
    if (ready->failure) std::rethrow_exception(ready->failure);
    Box::PreparedPut put = std::move(ready->put);
    // Compared and begun in one step: nothing runs between them on this thread, and a write of the
    // record still on its way is waited for first.
    Box& box = boxFor(collection);
    box.settle();
    const std::optional<std::string_view> current = box.textView(boxKey);
    const bool unchanged = expected ? (current && *current == *expected) : !current;
    // As large as the record: freed by a worker, not at the end of this call.
    if (expected && expected->size() >= kBoxBackgroundWriteBytes) releaseInBackground(std::move(*expected));
    if (!unchanged) co_return false;
    co_await commitPrepared(collection, std::move(put));
    co_return true;
}

QCoro::Task<> BoxOfflineStore::writeText(QString collection, QString key, std::string text) {
    requireObjectText(text);
    OfflineStoreKeys::requireRecord(collection, key);
    const BoxKey boxKey = recordKey(collection, key);
    if (text.size() < kBoxBackgroundWriteBytes) {
        co_await putInTurn(std::move(collection), boxKey, std::move(text));
        co_return;
    }
    // Made ready on a worker; every later write of the record waits until it has landed.
    const WriteTurn turn = takeTurn(boxKey.text);
    QFuture<std::shared_ptr<PreparedTextFrame>> preparing =
        prepareTextFrame(boxKey, boxFor(collection).preparingCipher(), std::move(text));
    co_await turn.previousLanded();
    const std::shared_ptr<PreparedTextFrame> ready = co_await preparing;
    if (ready->failure) std::rethrow_exception(ready->failure);
    co_await commitPrepared(collection, std::move(ready->put));
}

QCoro::Task<> BoxOfflineStore::commitPrepared(QString collection, Box::PreparedPut put) {
    Box& box = boxFor(collection);
    if (put.frame.size() < kBoxBackgroundWriteBytes) {
        box.commit(std::move(put));
        co_return;
    }
    // A frame of many megabytes takes the disk hundreds of milliseconds: written by a worker while
    // the screen goes on. Until it is through the record reads as before and the box takes no other
    // write, so it is stored whole or not at all, in call order.
    const std::shared_ptr<Box::BackgroundCommit> commit = box.beginBackgroundCommit(std::move(put));
    co_await commit->written;
    boxFor(collection).finishBackgroundCommit(commit);
}

QCoro::Task<> BoxOfflineStore::remove(QString collection, QString key) {
    OfflineStoreKeys::requireCollection(collection);
    if (!OfflineStoreKeys::fits(collection, key)) co_return;
    const BoxKey boxKey = recordKey(collection, key);
    std::optional<WriteTurn> turn;
    if (unlandedBefore(boxKey.text)) {
        turn.emplace(takeTurn(boxKey.text));
        co_await turn->previousLanded();
    }
    boxFor(collection).remove(boxKey);
}

QCoro::Task<std::vector<OfflineStoreEntry>> BoxOfflineStore::getAllEntries(QString collection) {
    OfflineStoreKeys::requireCollection(collection);
    const std::string prefix = toStdString(collection) + "::";
    std::vector<OfflineStoreEntry> entries;
    std::string text;
    for (const auto& [boxKey, plain] : boxFor(collection).textEntriesWithPrefix(prefix)) {
        if (!BoxValueCodec::readText(plain.data(), plain.size(), text)) continue;
        Json record = parseRecord(text, boxKey);
        if (!record.is_object()) continue;
        entries.push_back({toQString(boxKey.substr(prefix.size())), std::move(record)});
    }
    co_return entries;
}

QCoro::Task<> BoxOfflineStore::visitTexts(QString collection, TextVisitor visit) {
    OfflineStoreKeys::requireCollection(collection);
    const std::string prefix = toStdString(collection) + "::";
    boxFor(collection)
        .visitTextEntriesWithPrefix(prefix, [&](std::string_view boxKey, std::string_view plain) {
            if (const auto text = BoxValueCodec::textView(plain.data(), plain.size()))
                visit(boxKey.substr(prefix.size()), *text);
        });
    co_return;
}

QCoro::Task<OfflineStore::TextSnapshot> BoxOfflineStore::snapshotTexts(QString collection) {
    OfflineStoreKeys::requireCollection(collection);
    const std::string prefix = toStdString(collection) + "::";
    // Views into the box's memory, which the snapshot keeps; taken here, as the box stands now.
    auto held = std::make_shared<Box::Snapshot>(boxFor(collection).snapshotWithPrefix(prefix));
    const auto texts = [held, skip = prefix.size()] {
        auto snapshot = std::make_shared<TextSnapshot>();
        snapshot->texts.reserve(held->entries.size());
        for (const auto& [boxKey, plain] : held->entries)
            if (const auto text = BoxValueCodec::textView(plain.data(), plain.size()))
                snapshot->texts.emplace_back(boxKey.substr(skip), *text);
        snapshot->keep = held->keep;
        return snapshot;
    };
    // Each text's header is read where its value lies, one cache miss each: a collection of many
    // thousands is gone through by a worker.
    if (held->entries.size() < kBoxBackgroundSnapshotEntries) co_return std::move(*texts());
    co_return std::move(*co_await runInBackground(texts));
}

QCoro::Task<Json> BoxOfflineStore::getMetadata(QString key) {
    co_return _database->metadata().get(BoxKey::ofText(toStdString(key))).value_or(Json());
}

QCoro::Task<> BoxOfflineStore::setMetadata(QString key, Json value) {
    const BoxKey boxKey = BoxKey::ofText(toStdString(key));
    // Metadata waits only for a clearAll still on its way; its turns are kept apart from the
    // records' by a leading colon, which no collection name has.
    std::optional<WriteTurn> turn;
    if (const std::string turnKey = ':' + boxKey.text; unlandedBefore(turnKey)) {
        turn.emplace(takeTurn(turnKey));
        co_await turn->previousLanded();
    }
    _database->metadata().put(boxKey, value);
}

QCoro::Task<> BoxOfflineStore::clearAll() {
    // After every write still on its way, and before any write called after it.
    std::vector<std::shared_ptr<PendingWrite>> before;
    before.reserve(_unlanded.size() + 1);
    for (const auto& [boxKey, write] : _unlanded)
        before.push_back(write);
    if (_unlandedClear) before.push_back(_unlandedClear);
    _unlanded.clear();
    const WriteTurn turn(this, std::string(), nullptr);
    _unlandedClear = turn.mine();
    for (const std::shared_ptr<PendingWrite>& write : before)
        co_await PendingWrite::Landing{write};
    _database->entities().clear();
    _database->queue().clear();
    _database->metadata().clear();
    co_await flush();
}

QCoro::Task<> BoxOfflineStore::flush() {
    _database->entities().flush();
    _database->queue().flush();
    _database->metadata().flush();
    co_return;
}

} // namespace tpos
