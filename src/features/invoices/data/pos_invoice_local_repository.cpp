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

namespace {

QCoro::Task<std::optional<Json>> changeRecord(std::shared_ptr<OfflineStore> store, QString uuid,
                                              PosInvoiceLocalRepository::RecordChange change) {
    const std::optional<Json> stored = co_await store->get(PosInvoiceLocalRepository::collection, uuid);
    std::optional<Json> next = change(stored);
    if (next) co_await store->put(PosInvoiceLocalRepository::collection, uuid, *next);
    co_return next;
}

} // namespace

SerialChain& PosInvoiceLocalRepository::writeChain() {
    static SerialChain chain;
    return chain;
}

QCoro::Task<> PosInvoiceLocalRepository::save(PosInvoice invoice) {
    if (invoice.localOfflineUuid.isEmpty()) {
        throw std::invalid_argument("an invoice without a local offline UUID cannot be stored");
    }
    const QString uuid = invoice.localOfflineUuid;
    RecordChange replace = [record = invoice.toJson()](const std::optional<Json>&) {
        return std::optional<Json>(record);
    };
    auto task = updateRecord(uuid, std::move(replace));
    co_await std::move(task);
}

QCoro::Task<std::optional<Json>> PosInvoiceLocalRepository::updateRecord(QString localOfflineUuid,
                                                                         RecordChange change) {
    if (localOfflineUuid.isEmpty()) throw std::invalid_argument("an invoice needs a local offline UUID");
    auto link = [store = _store, uuid = std::move(localOfflineUuid), change = std::move(change)] {
        return changeRecord(store, uuid, change);
    };
    auto task = writeChain().run(std::move(link));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<PosInvoice>> PosInvoiceLocalRepository::update(QString localOfflineUuid,
                                                                         InvoiceChange change) {
    RecordChange onRecord = [change = std::move(change)](const std::optional<Json>& stored) {
        std::optional<PosInvoice> current;
        if (stored) current = PosInvoice::fromJson(*stored);
        const std::optional<PosInvoice> next = change(current);
        return next ? std::optional<Json>(next->toJson()) : std::nullopt;
    };
    auto task = updateRecord(std::move(localOfflineUuid), std::move(onRecord));
    const std::optional<Json> written = co_await std::move(task);
    if (!written) co_return std::nullopt;
    co_return PosInvoice::fromJson(*written);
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
