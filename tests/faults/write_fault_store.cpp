#include "faults/write_fault_store.h"

#include <csignal>
#include <unistd.h>

namespace tpos::faults {

void WriteFaultPlan::killBefore(int number) {
    _killAt = number > 0 ? _count + number : 0;
}

void WriteFaultPlan::event(const QString& what) {
    ++_count;
    if (_observer) _observer(_count, what);
    if (_killAt != 0 && _count == _killAt) {
        // No clean-up of any kind: buffers, destructors and exit handlers must not run.
        ::kill(::getpid(), SIGKILL);
        ::pause();
    }
}

QCoro::Task<std::optional<Json>> WriteFaultStore::get(QString collection, QString key) {
    co_return co_await _inner->get(std::move(collection), std::move(key));
}

QCoro::Task<> WriteFaultStore::put(QString collection, QString key, Json record) {
    _plan->event(QStringLiteral("put ") + collection + QLatin1Char('/') + key);
    co_await _inner->put(std::move(collection), std::move(key), std::move(record));
}

QCoro::Task<> WriteFaultStore::remove(QString collection, QString key) {
    _plan->event(QStringLiteral("remove ") + collection + QLatin1Char('/') + key);
    co_await _inner->remove(std::move(collection), std::move(key));
}

QCoro::Task<std::vector<Json>> WriteFaultStore::getAll(QString collection) {
    co_return co_await _inner->getAll(std::move(collection));
}

QCoro::Task<std::vector<OfflineStoreEntry>> WriteFaultStore::getAllEntries(QString collection) {
    co_return co_await _inner->getAllEntries(std::move(collection));
}

QCoro::Task<Json> WriteFaultStore::getMetadata(QString key) {
    co_return co_await _inner->getMetadata(std::move(key));
}

QCoro::Task<> WriteFaultStore::setMetadata(QString key, Json value) {
    _plan->event(QStringLiteral("metadata ") + key);
    co_await _inner->setMetadata(std::move(key), std::move(value));
}

QCoro::Task<> WriteFaultStore::clearAll() {
    _plan->event(QStringLiteral("clear all"));
    co_await _inner->clearAll();
}

QCoro::Task<> WriteFaultStore::flush() {
    _plan->event(QStringLiteral("flush"));
    co_await _inner->flush();
}

} // namespace tpos::faults
