#include "features/invoices/application/post_sale_completion_service.h"

#include "core/errors/app_exception.h"
#include "core/sync/local_conflict_record.h"
#include "core/utils/json_read.h"

#include <stdexcept>

namespace tpos {

const Provider<PostSaleCompletionService> postSaleCompletionServiceProvider{
    "postSaleCompletionService", [](ProviderContainer& container) {
        return std::make_shared<PostSaleCompletionService>(container.read(saleReceiptPrinterProvider),
                                                           container.read(offlineStoreProvider));
    }};

QString PostSaleCompletionService::issueOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        const QString code = error.code().value_or(QString()).trimmed();
        if (!code.isEmpty()) return code;
    } catch (...) {
    }
    return enqueueFailedCode;
}

PostSaleCompletionService::PostSaleCompletionService(std::shared_ptr<SaleReceiptPrinter> printers,
                                                     std::shared_ptr<OfflineStore> store,
                                                     std::shared_ptr<const Clock> clock, UuidGenerator newId)
    : _printers(std::move(printers)), _store(std::move(store)), _clock(std::move(clock)),
      _newId(std::move(newId)) {
    if (!_printers || !_store || !_clock || !_newId)
        throw std::invalid_argument("PostSaleCompletionService is missing a collaborator");
}

OwedKitchenLines PostSaleCompletionService::owedToTheKitchen(const Cart& paidCart) {
    if (!paidCart.hasKitchenDispatch()) return OwedKitchenLines::allOwed();
    Json lines = Json::array();
    for (const CartItem& change : paidCart.kitchenChanges())
        lines.push_back(change.toJson());
    return OwedKitchenLines::theseLines(std::move(lines));
}

QCoro::Task<PostSaleCompletionResult> PostSaleCompletionService::complete(Json printers, PosInvoice invoice,
                                                                          OwedKitchenLines kitchen,
                                                                          bool startPrinting) {
    PostSaleCompletionResult result;
    std::exception_ptr failure;
    try {
        // Running this again for the same sale queues no second receipt.
        auto enqueue = _printers->enqueueReceipt(std::move(printers), invoice, std::move(kitchen));
        result.paper = co_await std::move(enqueue);
        // The receipt is queued: a kitchen that could not be is an issue of its own, no conflict.
        if (result.paper->kitchenFailure) result.issues.append(issueOf(result.paper->kitchenFailure));
        if (startPrinting) _printers->printPendingInBackground();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString code = issueOf(failure);
        result.issues.append(code);
        auto record = recordConflict(invoice.localOfflineUuid, code);
        co_await std::move(record);
    }
    co_return result;
}

QCoro::Task<SalePaper> PostSaleCompletionService::paperOf(QString invoiceUuid) {
    co_return co_await _printers->paperOf(std::move(invoiceUuid));
}

QCoro::Task<> PostSaleCompletionService::recordConflict(QString invoiceUuid, QString code) {
    const QString id = LocalConflictRecord::receiptNotQueuedId(invoiceUuid);
    const std::optional<Json> existing = co_await _store->get(LocalConflictRecord::collection, id);
    // One open record per sale: a second failure is reported but leaves the first record as it is.
    if (existing && JsonRead::textOr(*existing, {"status"}) == QLatin1String("open")) co_return;
    const Json record =
        LocalConflictRecord::forReceiptNotQueued(invoiceUuid, code, existing, _newId(), _clock->now());
    co_await _store->put(LocalConflictRecord::collection, id, record);
}

} // namespace tpos
