#include "shared/services/printing/runs/print_cut_off_notices.h"

#include "core/offline/offline_store.h"

#include <algorithm>
#include <stdexcept>

namespace tpos {

const Provider<PrintCutOffNotices> printCutOffNoticesProvider{
    "printCutOffNotices", [](ProviderContainer& container) {
        return std::make_shared<PrintCutOffNotices>(container.read(offlineStoreProvider));
    }};

PrintCutOffNotices::PrintCutOffNotices(std::shared_ptr<OfflineStore> store) : _store(std::move(store)) {
    if (!_store) throw std::invalid_argument("PrintCutOffNotices needs a store");
}

QCoro::Task<> PrintCutOffNotices::keep(std::vector<LocalPrintJob> jobs) {
    if (jobs.empty()) co_return;
    std::vector<OfflineStoreEntry> records;
    for (const LocalPrintJob& job : jobs)
        records.push_back(OfflineStoreEntry{job.id, job.toJson()});
    co_await _store->putAll(collection, std::move(records));
}

QCoro::Task<std::vector<LocalPrintJob>> PrintCutOffNotices::untold() {
    std::vector<LocalPrintJob> jobs;
    for (const OfflineStoreEntry& entry : co_await _store->getAllEntries(collection)) {
        LocalPrintJob job = LocalPrintJob::fromJson(entry.value);
        if (job.id.isEmpty()) job.id = entry.key;
        jobs.push_back(std::move(job));
    }
    std::stable_sort(jobs.begin(), jobs.end(), [](const LocalPrintJob& a, const LocalPrintJob& b) {
        return a.createdAt < b.createdAt;
    });
    co_return jobs;
}

QCoro::Task<> PrintCutOffNotices::told(QString jobId) {
    co_await _store->remove(collection, jobId);
}

} // namespace tpos
