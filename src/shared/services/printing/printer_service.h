#pragma once

#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <vector>

namespace tpos {

class LocalPrintJob;
class PosInvoice;
class PosPrinter;

// What the sales engine needs of printing: queue a paid sale's receipt (and kitchen tickets) as a
// persistent job, and start a print run that never fails its caller.
class PrinterService {
public:
    virtual ~PrinterService() = default;

    // Stores the receipt job of `invoice` for the customer-receipt printer among `printers` unless a
    // job with its deterministic id exists, in which case that job is returned. Storage and settings
    // errors reach the caller.
    virtual QCoro::Task<LocalPrintJob> enqueueReceipt(std::vector<PosPrinter> printers, PosInvoice invoice) = 0;

    // Schedules one print run and returns at once; errors of that run never reach the caller.
    virtual void printPendingJobsInBackground() = 0;
};

} // namespace tpos
