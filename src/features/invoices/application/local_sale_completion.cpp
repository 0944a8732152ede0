#include "features/invoices/application/local_sale_completion.h"

#include "core/errors/app_logger.h"
#include "core/utils/json_read.h"

#include <stdexcept>

namespace tpos {

namespace {

QString stockConflictId(const QString& invoiceUuid) {
    return QStringLiteral("sale-stock:") + invoiceUuid;
}

// A record written again after a manager closed it keeps its identity and first time.
Json stockConflictRecord(const QString& id, const std::optional<Json>& existing, const PosInvoice& invoice,
                         const QString& reason, const QString& now, const UuidGenerator& newId) {
    QString uuid = existing ? JsonRead::textOr(*existing, {"uuid"}) : QString();
    if (uuid.isEmpty()) uuid = newId();
    QString createdAt = existing ? JsonRead::textOr(*existing, {"created_at"}) : QString();
    if (createdAt.isEmpty()) createdAt = now;
    Json clientPayload = Json::object();
    clientPayload["invoice_uuid"] = invoice.localOfflineUuid;
    clientPayload["error"] = reason;
    Json record = Json::object();
    record["id"] = id;
    record["uuid"] = uuid;
    record["entity_type"] = "stock_balance";
    record["entity_uuid"] = invoice.localOfflineUuid;
    record["status"] = "open";
    record["reason_code"] = "local_stock_recovery_conflict";
    record["financial_impact_fils"] = 0;
    record["client_payload"] = std::move(clientPayload);
    record["server_payload"] = Json::object();
    record["created_at"] = createdAt;
    record["updated_at"] = now;
    record["source"] = "sale_commit";
    return record;
}

} // namespace

LocalSaleCompletion::LocalSaleCompletion(std::shared_ptr<OfflineStore> store,
                                         std::shared_ptr<SaleCommitRepository> commits,
                                         std::shared_ptr<PosInvoiceLocalRepository> invoices,
                                         std::shared_ptr<LocalStockRepository> stock,
                                         std::shared_ptr<OfflineQueue> queue,
                                         std::shared_ptr<const Clock> clock, UuidGenerator newId)
    : _store(std::move(store)), _commits(std::move(commits)), _invoices(std::move(invoices)),
      _stock(std::move(stock)), _queue(std::move(queue)), _clock(std::move(clock)), _newId(std::move(newId)) {
    if (!_store || !_commits || !_invoices || !_stock || !_queue)
        throw std::invalid_argument("LocalSaleCompletion needs its store and repositories");
}

std::shared_ptr<LocalSaleCompletion> LocalSaleCompletion::fromContainer(ProviderContainer& container) {
    return std::make_shared<LocalSaleCompletion>(
        container.read(offlineStoreProvider), container.read(saleCommitRepositoryProvider),
        container.read(posInvoiceLocalRepositoryProvider), container.read(localStockRepositoryProvider),
        container.read(offlineQueueProvider));
}

QCoro::Task<PosInvoice> LocalSaleCompletion::complete(LocalSaleCommit commit) {
    const PosInvoice sold = commit.invoice;
    const QString session = commit.cartSessionId;

    // Saved only when absent, as one link of the invoice chain: a void, refund or server answer
    // written since the sale was first stored must survive a resumed commit.
    PosInvoiceLocalRepository::InvoiceChange saveWhenAbsent =
        [sold](const std::optional<PosInvoice>& current) {
            return current ? std::optional<PosInvoice>() : std::optional<PosInvoice>(sold);
        };
    auto saving = _invoices->update(sold.localOfflineUuid, std::move(saveWhenAbsent));
    std::optional<PosInvoice> stored = co_await std::move(saving);
    if (!stored) stored = co_await _invoices->find(sold.localOfflineUuid);
    if (!stored) stored = sold;
    co_await _commits->mark(session, LocalSaleCommitStatus::invoicePersisted);

    std::optional<QString> stockConflict;
    try {
        co_await _stock->applySale(sold.stockSale());
    } catch (const LocalStockConflictError& error) {
        stockConflict = QString::fromUtf8(error.what());
    }
    if (stockConflict) {
        // Finishing the movement could move stock twice or not at all; the customer has paid, so
        // the sale goes on and a manager settles the figure.
        AppLogger::event(QStringLiteral("sale_commit.stock_conflict"),
                         {{"invoice", sold.localOfflineUuid}, {"error", *stockConflict}});
        auto record = recordStockConflict(sold, *stockConflict);
        co_await std::move(record);
    }

    // The sale as it was made: later changes travel as their own queue entries.
    auto queued = _queue->enqueue(QStringLiteral("pos_invoice"), sold.localOfflineUuid,
                                  QStringLiteral("create"), sold.toSyncPayload());
    co_await std::move(queued);
    // The queue entry lives in another file than the commit: it is made durable before the commit
    // can durably say the sale is complete, or a power cut between the two files' flushes would
    // leave a complete sale that nothing ever queues.
    co_await _store->flush();
    co_await _commits->mark(session, LocalSaleCommitStatus::localComplete);
    co_await _store->flush();
    co_return *stored;
}

QCoro::Task<> LocalSaleCompletion::recordStockConflict(PosInvoice invoice, QString reason) {
    const QString id = stockConflictId(invoice.localOfflineUuid);
    const std::optional<Json> existing = co_await _store->get(conflictsCollection, id);
    if (existing && existing->value("status", Json()) == "open") co_return;
    const QString now = _clock->now().toIsoString();
    Json record = stockConflictRecord(id, existing, invoice, reason, now, _newId);
    auto write = _store->put(conflictsCollection, id, std::move(record));
    co_await std::move(write);
}

} // namespace tpos
