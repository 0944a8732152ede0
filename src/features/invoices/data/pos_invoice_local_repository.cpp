#include "features/invoices/data/pos_invoice_local_repository.h"

#include "core/errors/app_logger.h"
#include "core/utils/json_read.h"

#include <stdexcept>

namespace tpos {

const Provider<PosInvoiceLocalRepository> posInvoiceLocalRepositoryProvider{
    "posInvoiceLocalRepository", [](ProviderContainer& container) {
        return std::make_shared<PosInvoiceLocalRepository>(container.read(offlineStoreProvider));
    }};

PosInvoiceLocalRepository::PosInvoiceLocalRepository(std::shared_ptr<OfflineStore> store)
    : _store(std::move(store)) {
    if (!_store) throw std::invalid_argument("PosInvoiceLocalRepository needs a store");
}

QCoro::Task<> PosInvoiceLocalRepository::save(PosInvoice invoice) {
    if (invoice.localOfflineUuid.isEmpty()) {
        throw std::invalid_argument("an invoice without a local offline UUID cannot be stored");
    }
    co_await _store->put(collection, invoice.localOfflineUuid, invoice.toJson());
}

QCoro::Task<std::optional<PosInvoice>> PosInvoiceLocalRepository::find(QString localOfflineUuid) {
    const std::optional<Json> stored = co_await _store->get(collection, localOfflineUuid);
    if (!stored) co_return std::nullopt;
    co_return PosInvoice::fromJson(*stored);
}

QCoro::Task<std::vector<PosInvoice>> PosInvoiceLocalRepository::all() {
    const std::vector<Json> records = co_await _store->getAll(collection);
    std::vector<PosInvoice> invoices;
    invoices.reserve(records.size());
    for (const Json& record : records) {
        // One damaged record must not hide every other sale from the invoice list.
        try {
            invoices.push_back(PosInvoice::fromJson(record));
        } catch (const std::exception& error) {
            AppLogger::event(QStringLiteral("invoices.record_skipped"),
                             {{"key", JsonRead::textOr(record, {"local_offline_uuid"})},
                              {"reason", QString::fromUtf8(error.what())}});
        }
    }
    co_return invoices;
}

} // namespace tpos
