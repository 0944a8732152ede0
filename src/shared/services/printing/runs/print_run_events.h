#pragma once

#include "shared/services/printing/runs/local_print_job.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace tpos {

// What the print runs of one PrintRun tell whoever shows the terminal's state: a job's attempt
// failed (the job as stored after it: `uncertainResult` says whether it may have printed), a job
// printed, and jobs left printing by a process that ended were failed as unknown. Emitted on the
// UI thread, after the job was written.
class PrintRunEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The order a job belongs to as its paper names it ("1-00044"): a receipt's order or invoice
    // number, a kitchen ticket's reference; none for shift reports and test pages.
    static std::optional<QString> orderOf(const LocalPrintJob& job);
    // The name of the printer the job was made for; none when it has no printer.
    static std::optional<QString> printerNameOf(const LocalPrintJob& job);

Q_SIGNALS:
    void attemptFailed(const tpos::LocalPrintJob& job);
    void jobPrinted(const tpos::LocalPrintJob& job);
    void leftUnknown(const QList<tpos::LocalPrintJob>& jobs);
};

} // namespace tpos
