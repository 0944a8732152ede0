#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"

#include <qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tpos {

// Earlier versions stored some records under keys other than their own identifier, and the
// schema migration writes each rewritten record under its identifier without removing the old
// key. This moves every record of eight collections to its canonical key once: a record already
// there is kept, a removed record that differs from it is backed up to "migration_backups", and
// the old key goes. Done once: "offline_duplicate_cleanup_version" = 1, with the progress in
// "offline_duplicate_cleanup_state".
//
// A record whose text cannot be read is backed up and taken out of its collection instead of
// failing the clean-up at every start; the state lists it.
class OfflineDuplicateCleaner {
public:
    static inline const QString MarkerKey = QStringLiteral("offline_duplicate_cleanup_version");
    static inline const QString StateKey = QStringLiteral("offline_duplicate_cleanup_state");
    static constexpr std::int64_t Version = 1;

    explicit OfflineDuplicateCleaner(OfflineStore& store,
                                     std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // Completes when the clean-up is done or was done before; fails with the error that stopped
    // it after writing the "failed" state. Moves made before a failure stay.
    QCoro::Task<> run();

    // The form two records are compared in: objects with their keys sorted, every scalar as its
    // text, so key order does not matter and the text "1" equals the number 1.
    static QString comparisonForm(const Json& value);

private:
    using KeyRule = std::function<std::optional<QString>(const Json&)>;

    QCoro::Task<> clean(QString collection, KeyRule canonicalKey);
    QCoro::Task<> backUp(QString collection, QString oldKey, Json backup);

    OfflineStore& _store;
    std::shared_ptr<const Clock> _clock;
    Json _skipped;
};

// The start-up step: cleans the store the program is about to use.
QCoro::Task<> cleanOfflineDuplicates(OfflineStore& store);

} // namespace tpos
