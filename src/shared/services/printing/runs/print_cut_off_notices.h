#pragma once

#include "core/utils/provider_container.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

namespace tpos {

class OfflineStore;

// The jobs a stop of the terminal cut off, kept in "print_cut_off_notices" under the job's id (as
// the stop left it) from before they are failed until the person at the till was told of them: a
// second stop before that loses none, and the next start tells them.
class PrintCutOffNotices {
public:
    static inline const QString collection = QStringLiteral("print_cut_off_notices");

    explicit PrintCutOffNotices(std::shared_ptr<OfflineStore> store);

    QCoro::Task<> keep(std::vector<LocalPrintJob> jobs);
    // The jobs not yet told, oldest first.
    QCoro::Task<std::vector<LocalPrintJob>> untold();
    // Told (or nothing to tell of it): it goes.
    QCoro::Task<> told(QString jobId);

private:
    std::shared_ptr<OfflineStore> _store;
};

extern const Provider<PrintCutOffNotices> printCutOffNoticesProvider;

} // namespace tpos
