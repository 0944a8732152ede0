#pragma once

#include "core/offline/offline_store.h"

#include <QString>
#include <functional>
#include <memory>

namespace tpos::faults {

// Counts the durable events of a driver process (every write to the store, every flush, and the
// driver's own reports) and kills the process with SIGKILL just before the chosen one, so the
// files on disk are exactly what a crash at that moment leaves behind.
class WriteFaultPlan {
public:
    // Called for every event before it happens: what it is (for the trace) and its number.
    using Observer = std::function<void(int number, const QString& what)>;

    // Kills before the `number`-th event counted from now on (1 = the next one); 0 disarms.
    void killBefore(int number);
    void setObserver(Observer observer) { _observer = std::move(observer); }

    // Counts one event; never returns when it is the chosen one.
    void event(const QString& what);
    int count() const { return _count; }

private:
    int _count = 0;
    int _killAt = 0;
    Observer _observer;
};

// The store of a driver process: forwards everything to the real store and reports each write to
// the plan first.
class WriteFaultStore final : public OfflineStore {
public:
    WriteFaultStore(std::shared_ptr<OfflineStore> inner, std::shared_ptr<WriteFaultPlan> plan)
        : _inner(std::move(inner)), _plan(std::move(plan)) {}

    QCoro::Task<std::optional<Json>> get(QString collection, QString key) override;
    QCoro::Task<> put(QString collection, QString key, Json record) override;
    QCoro::Task<> remove(QString collection, QString key) override;
    QCoro::Task<std::vector<Json>> getAll(QString collection) override;
    QCoro::Task<std::vector<OfflineStoreEntry>> getAllEntries(QString collection) override;
    QCoro::Task<Json> getMetadata(QString key) override;
    QCoro::Task<> setMetadata(QString key, Json value) override;
    QCoro::Task<> clearAll() override;
    QCoro::Task<> flush() override;

private:
    std::shared_ptr<OfflineStore> _inner;
    std::shared_ptr<WriteFaultPlan> _plan;
};

} // namespace tpos::faults
