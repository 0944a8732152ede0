#pragma once

#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_store.h"

#include <qcorotimer.h>

#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tpos::testing {

// One call as the store sees it, handed to FailingOfflineStore::beforeCall.
struct StoreCall {
    enum class Kind { get, put, remove, getAllEntries, getMetadata, setMetadata, clearAll, flush };
    Kind kind;
    QString collection; // the metadata key for getMetadata and setMetadata
    QString key;
    const Json* record = nullptr; // the record of put, the value of setMetadata

    bool is(Kind k, const QString& inCollection) const { return kind == k && collection == inCollection; }
};

// The tests' offline store that fails or yields on demand, in front of another store (an in-memory
// one unless given). It stands in for a process killed at a chosen write: once armed, the Nth write
// (put, remove, metadata or clear) and every write after it throw and change nothing, so the inner
// store keeps exactly what was written before the "kill". `beforeCall` sees every call before it
// reaches the inner store and fails it by throwing (a full disk, a power cut); `loses` hides records.
// Calls can also be slowed, so work that is not serialised would interleave.
class FailingOfflineStore final : public OfflineStore {
public:
    using Kind = StoreCall::Kind;

    explicit FailingOfflineStore(std::shared_ptr<OfflineStore> inner = std::make_shared<MemoryOfflineStore>())
        : _inner(std::move(inner)) {}

    OfflineStore& inner() { return *_inner; }

    // Counts writes from now on; the `nth` (1-based) and all later ones fail.
    void failFromWrite(int nth) {
        _failAt = nth;
        _writes = 0;
    }
    int writesSinceArmed() const { return _writes; }

    // Runs before every call reaches the inner store (after any delay); a throw fails the call.
    std::function<void(const StoreCall&)> beforeCall;
    // Records the store has lost: a get for which it answers true finds nothing, and a listing of
    // the collection (and so a visit of its texts) leaves the record out.
    std::function<bool(const StoreCall&)> loses;
    // Every put into `collection` (into any collection when it is empty) fails as on a full disk.
    void failPutsTo(const QString& collection = {}) {
        beforeCall = [collection](const StoreCall& call) {
            if (call.kind == Kind::put && (collection.isEmpty() || call.collection == collection))
                throw std::runtime_error("disk full");
        };
    }
    // The first call `picked` chooses fails as on a full disk for a moment; the calls after it work.
    // The flag tells whether it has failed.
    std::shared_ptr<const bool> failOnce(std::function<bool(const StoreCall&)> picked) {
        auto failed = std::make_shared<bool>(false);
        beforeCall = [picked = std::move(picked), failed](const StoreCall& call) {
            if (*failed || !picked(call)) return;
            *failed = true;
            throw std::runtime_error("disk full");
        };
        return failed;
    }
    // Writes and calls work again.
    void heal() {
        _failAt = 0;
        beforeCall = nullptr;
        loses = nullptr;
    }
    // Writes called and not yet finished (slowed, or on their way to the inner store). With none in
    // flight and none started later, no earlier write can still land.
    int writesInFlight() const { return _inFlight; }
    // Calls of each kind that reached the inner store.
    int calls(Kind kind) const { return _calls[static_cast<int>(kind)]; }
    // The writes and disk syncs that reached the inner store, in order: "put invoices/x",
    // "remove carts/active", "meta key", "clear", "flush".
    QStringList journal;

    // Latency of reads and writes (entries, records and, with `delayMetadata`, metadata).
    std::chrono::milliseconds delay{0};
    bool delayMetadata = false;
    // Delays for the next writes, one each in call order (then `delay`): a later write can
    // finish first, as a busy disk may let it.
    std::deque<std::chrono::milliseconds> writeDelays;
    // Holds the next write (put or remove; into `collection` when one is named, so background
    // writers elsewhere pass) before it reaches the inner store until the test calls
    // `releaseHeldWrite`: a disk that stalls for exactly as long as the test needs.
    void holdNextWrite(QString collection = {}) {
        _holdNext = true;
        _holdCollection = std::move(collection);
        _released = false;
    }
    void releaseHeldWrite() { _released = true; }
    bool holdsAWrite() const { return _holding; }

    QCoro::Task<std::optional<Json>> get(QString collection, QString key) override {
        co_await pause();
        const StoreCall call{Kind::get, collection, key};
        enter(call);
        if (loses && loses(call)) co_return std::nullopt;
        auto task = _inner->get(collection, key);
        co_return co_await std::move(task);
    }
    QCoro::Task<> put(QString collection, QString key, Json record) override {
        const InFlight counted(_inFlight);
        co_await pauseWrite(collection);
        enter({Kind::put, collection, key, &record});
        auto task = _inner->put(collection, key, std::move(record));
        co_await std::move(task);
    }
    QCoro::Task<> remove(QString collection, QString key) override {
        const InFlight counted(_inFlight);
        co_await pauseWrite(collection);
        enter({Kind::remove, collection, key});
        auto task = _inner->remove(collection, key);
        co_await std::move(task);
    }
    QCoro::Task<std::vector<OfflineStoreEntry>> getAllEntries(QString collection) override {
        co_await pause();
        enter({Kind::getAllEntries, collection, {}});
        auto task = _inner->getAllEntries(collection);
        std::vector<OfflineStoreEntry> entries = co_await std::move(task);
        if (loses) {
            std::erase_if(entries, [&](const OfflineStoreEntry& entry) {
                return loses({Kind::get, collection, entry.key});
            });
        }
        co_return entries;
    }
    QCoro::Task<Json> getMetadata(QString key) override {
        if (delayMetadata) co_await pause();
        enter({Kind::getMetadata, key, {}});
        auto task = _inner->getMetadata(key);
        co_return co_await std::move(task);
    }
    QCoro::Task<> setMetadata(QString key, Json value) override {
        const InFlight counted(_inFlight);
        if (delayMetadata) co_await pause();
        enter({Kind::setMetadata, key, {}, &value});
        auto task = _inner->setMetadata(key, std::move(value));
        co_await std::move(task);
    }
    QCoro::Task<> clearAll() override {
        const InFlight counted(_inFlight);
        enter({Kind::clearAll, {}, {}});
        auto task = _inner->clearAll();
        co_await std::move(task);
    }
    QCoro::Task<> flush() override {
        enter({Kind::flush, {}, {}});
        auto task = _inner->flush();
        co_await std::move(task);
    }

private:
    struct InFlight {
        explicit InFlight(int& count) : _count(count) { ++_count; }
        ~InFlight() { --_count; }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
        int& _count;
    };

    void enter(const StoreCall& call) {
        const bool write = call.kind == Kind::put || call.kind == Kind::remove ||
                           call.kind == Kind::setMetadata || call.kind == Kind::clearAll;
        if (write) {
            ++_writes;
            if (_failAt > 0 && _writes >= _failAt) throw std::runtime_error("store stopped");
        }
        if (beforeCall) beforeCall(call);
        ++_calls[static_cast<int>(call.kind)];
        switch (call.kind) {
        case Kind::put:
            journal << QStringLiteral("put ") + call.collection + QLatin1Char('/') + call.key;
            break;
        case Kind::remove:
            journal << QStringLiteral("remove ") + call.collection + QLatin1Char('/') + call.key;
            break;
        case Kind::setMetadata: journal << QStringLiteral("meta ") + call.collection; break;
        case Kind::clearAll: journal << QStringLiteral("clear"); break;
        case Kind::flush: journal << QStringLiteral("flush"); break;
        default: break;
        }
    }
    QCoro::Task<> pause() {
        if (delay.count() > 0) co_await QCoro::sleepFor(delay);
    }
    QCoro::Task<> pauseWrite(QString collection) {
        if (_holdNext && (_holdCollection.isEmpty() || _holdCollection == collection)) {
            _holdNext = false;
            _holding = true;
            while (!_released)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            _holding = false;
        }
        if (writeDelays.empty()) {
            co_await pause();
            co_return;
        }
        const std::chrono::milliseconds wait = writeDelays.front();
        writeDelays.pop_front();
        if (wait.count() > 0) co_await QCoro::sleepFor(wait);
    }

    std::shared_ptr<OfflineStore> _inner;
    int _failAt = 0;
    int _writes = 0;
    int _inFlight = 0;
    bool _holdNext = false;
    QString _holdCollection;
    bool _holding = false;
    bool _released = false;
    int _calls[8] = {};
};

} // namespace tpos::testing
