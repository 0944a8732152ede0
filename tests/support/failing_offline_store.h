#pragma once

#include "core/offline/offline_store.h"

#include <qcorotimer.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>

namespace tpos::testing {

// Any offline store behind a seam that can stand in for a process killed at a chosen write: once
// armed, the Nth write (put, remove or metadata) and every write after it throw and change
// nothing, so the inner store keeps exactly what was written before the "kill". Reads and writes
// can also be slowed, so work that is not serialised would interleave.
class FailingOfflineStore final : public OfflineStore {
public:
    explicit FailingOfflineStore(std::shared_ptr<OfflineStore> inner) : _inner(std::move(inner)) {}

    // Counts writes from now on; the `nth` (1-based) and all later ones fail.
    void failFromWrite(int nth) {
        _failAt = nth;
        _writes = 0;
    }
    void heal() { _failAt = 0; }
    int writesSinceArmed() const { return _writes; }
    std::chrono::milliseconds delay{0};
    // Delays for the next writes, one each in call order (then `delay`): a later write can
    // finish first, as a busy disk may let it.
    std::deque<std::chrono::milliseconds> writeDelays;

    QCoro::Task<std::optional<Json>> get(QString collection, QString key) override {
        co_await pause();
        auto task = _inner->get(collection, key);
        co_return co_await std::move(task);
    }
    QCoro::Task<> put(QString collection, QString key, Json record) override {
        co_await pauseWrite();
        write();
        auto task = _inner->put(collection, key, std::move(record));
        co_await std::move(task);
    }
    QCoro::Task<> remove(QString collection, QString key) override {
        co_await pauseWrite();
        write();
        auto task = _inner->remove(collection, key);
        co_await std::move(task);
    }
    QCoro::Task<std::vector<OfflineStoreEntry>> getAllEntries(QString collection) override {
        co_await pause();
        auto task = _inner->getAllEntries(collection);
        co_return co_await std::move(task);
    }
    QCoro::Task<Json> getMetadata(QString key) override { return _inner->getMetadata(key); }
    QCoro::Task<> setMetadata(QString key, Json value) override {
        write();
        auto task = _inner->setMetadata(key, std::move(value));
        co_await std::move(task);
    }
    QCoro::Task<> clearAll() override {
        write();
        auto task = _inner->clearAll();
        co_await std::move(task);
    }
    QCoro::Task<> flush() override { return _inner->flush(); }

private:
    void write() {
        ++_writes;
        if (_failAt > 0 && _writes >= _failAt) throw std::runtime_error("store stopped");
    }
    QCoro::Task<> pause() {
        if (delay.count() > 0) co_await QCoro::sleepFor(delay);
    }
    QCoro::Task<> pauseWrite() {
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
};

} // namespace tpos::testing
