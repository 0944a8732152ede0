#include "core/offline/box_offline_store.h"

#include "core/offline/box/box_value_codec.h"
#include "core/utils/background_task.h"
#include "core/utils/bounded_json.h"

#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>
#include <exception>

namespace tpos {

namespace {

// Frames from this size on are written by a worker (replaceText, writeText), and texts from this
// size on are encoded and encrypted by one (writeText).
constexpr std::size_t kBoxBackgroundWriteBytes = 1u << 20;

BoxKey recordKey(const QString& collection, const QString& key) {
    return BoxKey::ofText(toStdString(collection) + "::" + toStdString(key));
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
    return QtConcurrent::run([boxKey = std::move(boxKey), cipher = std::move(cipher), shared]() {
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
    if (!record.is_object()) throw OfflineStoreFormatError("a record must be a JSON object");
    OfflineStoreKeys::requireRecord(collection, key);
    std::string text;
    try {
        text = record.dump();
    } catch (const Json::type_error& error) {
        throw OfflineStoreFormatError(std::string("a record cannot be encoded: ") + error.what());
    }
    boxFor(collection).put(recordKey(collection, key), Json(std::move(text)));
    co_return;
}

QCoro::Task<std::optional<std::string>> BoxOfflineStore::getText(QString collection, QString key) {
    OfflineStoreKeys::requireCollection(collection);
    if (!OfflineStoreKeys::fits(collection, key)) co_return std::nullopt;
    co_return boxFor(collection).getText(recordKey(collection, key));
}

QCoro::Task<> BoxOfflineStore::putText(QString collection, QString key, std::string text) {
    requireObjectText(text);
    OfflineStoreKeys::requireRecord(collection, key);
    boxFor(collection).put(recordKey(collection, key), Json(std::move(text)));
    co_return;
}

QCoro::Task<bool> BoxOfflineStore::replaceText(QString collection, QString key,
                                               std::optional<std::string> expected, std::string text) {
    requireObjectText(text);
    OfflineStoreKeys::requireRecord(collection, key);
    const BoxKey boxKey = recordKey(collection, key);
    const std::shared_ptr<PreparedTextFrame> ready =
        co_await prepareTextFrame(boxKey, boxFor(collection).preparingCipher(), std::move(text));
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
    const std::uint64_t call = ++_textWritesCalled;
    const auto landed = [this, &boxKey, call] {
        std::uint64_t& last = _textWriteLanded[boxKey.text];
        last = std::max(last, call);
    };
    if (text.size() < kBoxBackgroundWriteBytes) {
        boxFor(collection).put(boxKey, Json(std::move(text)));
        landed();
        co_return;
    }
    const std::shared_ptr<PreparedTextFrame> ready =
        co_await prepareTextFrame(boxKey, boxFor(collection).preparingCipher(), std::move(text));
    if (ready->failure) std::rethrow_exception(ready->failure);
    // A later call of the record has landed while this one was being made ready: it stays.
    if (const auto later = _textWriteLanded.find(boxKey.text);
        later != _textWriteLanded.end() && later->second > call)
        co_return;
    co_await commitPrepared(collection, std::move(ready->put));
    landed();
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
    boxFor(collection).remove(recordKey(collection, key));
    co_return;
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
    // Views into the box's memory, which the snapshot keeps.
    Box::Snapshot held = boxFor(collection).snapshotWithPrefix(prefix);
    TextSnapshot snapshot;
    snapshot.texts.reserve(held.entries.size());
    for (const auto& [boxKey, plain] : held.entries)
        if (const auto text = BoxValueCodec::textView(plain.data(), plain.size()))
            snapshot.texts.emplace_back(boxKey.substr(prefix.size()), *text);
    snapshot.keep = std::move(held.keep);
    co_return snapshot;
}

QCoro::Task<Json> BoxOfflineStore::getMetadata(QString key) {
    co_return _database->metadata().get(BoxKey::ofText(toStdString(key))).value_or(Json());
}

QCoro::Task<> BoxOfflineStore::setMetadata(QString key, Json value) {
    _database->metadata().put(BoxKey::ofText(toStdString(key)), value);
    co_return;
}

QCoro::Task<> BoxOfflineStore::clearAll() {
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
