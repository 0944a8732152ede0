#include "features/invoices/application/paid_sale_finisher.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/offline/offline_store.h"
#include "features/invoices/data/owed_sale_steps.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/data/sale_commit_repository.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"

#include <stdexcept>

namespace tpos {

namespace {

// The printer records of the register context: the one loaded for the screens, else the stored one
// (start-up finishes sales before anything is loaded).
QCoro::Task<Json> registerPrintersNow(ProviderContainer* container, std::shared_ptr<OfflineStore> store) {
    if (container->exists(posBootstrapControllerProvider)) {
        const std::optional<PosBootstrap>& loaded =
            container->read(posBootstrapControllerProvider)->loadedRecord();
        if (loaded) co_return loaded->printers;
    }
    const std::optional<Json> context =
        co_await store->get(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey);
    Json printers = Json::array();
    if (context && context->is_object()) {
        const auto found = context->find("printers");
        if (found != context->end() && found->is_array()) {
            for (const Json& printer : *found)
                if (printer.is_object()) printers.push_back(printer);
        }
    }
    co_return printers;
}

// A sale voided or wholly refunded since it was paid gets no paper of a paid sale.
bool wantsPaper(const PosInvoice& invoice) {
    return invoice.status == PosInvoiceStatus::paid || invoice.status == PosInvoiceStatus::partiallyRefunded;
}

// How much a kitchen ticket's state asks of the person at the till: the most is told.
int kitchenCareRank(PaperState state) {
    switch (state) {
    case PaperState::printed: return 0;
    case PaperState::printsByItself: return 1;
    case PaperState::printing: return 2;
    case PaperState::cancelled: return 3;
    case PaperState::waitsForSomeone: return 4;
    case PaperState::notSentRetrying: return 5;
    case PaperState::mayHavePrinted: return 6;
    }
    return 6;
}

// What happened to a sale start-up finished: kept until it is told, with where its paper stands
// read then.
SaleRecoveryNotice finishedSaleNotice(const PosInvoice& invoice, const SalePaper& paper) {
    SaleRecoveryNotice notice;
    notice.invoiceUuid = invoice.localOfflineUuid;
    notice.order = invoice.displayOrderNumber();
    if (!notice.order) notice.order = invoice.invoiceNumber;
    notice.kitchenNotQueued = paper.kitchenFailure != nullptr;
    return notice;
}

// The notice with where its paper stands now. Paper a stop cut off is told on a line of its own (the
// jobs a stop cut off): not twice. A notice whose jobs are gone (an earlier version's) keeps what it
// stored.
void tellWherePaperStands(SaleRecoveryNotice& notice, const SalePaper& paper) {
    if (paper.receipt) notice.receipt = paper.receiptCutOff ? std::nullopt : paper.receipt;
    if (!paper.kitchen.empty() || paper.kitchenCutOff) {
        notice.kitchen.reset();
        for (const PaperState ticket : paper.kitchen)
            if (!notice.kitchen || kitchenCareRank(ticket) > kitchenCareRank(*notice.kitchen))
                notice.kitchen = ticket;
    }
    // Tickets that could not be queued: nothing sends them by itself, someone tells the kitchen.
    if (notice.kitchenNotQueued) notice.kitchen = PaperState::waitsForSomeone;
}

} // namespace

const Provider<PaidSaleFinisher> paidSaleFinisherProvider{
    "paidSaleFinisher", [](ProviderContainer& container) {
        PaidSaleFinisher::Services services;
        services.owed = container.read(owedSaleStepsProvider);
        services.postSale = container.read(postSaleCompletionServiceProvider);
        services.invoices = container.read(posInvoiceLocalRepositoryProvider);
        services.commits = container.read(saleCommitRepositoryProvider);
        // The container outlives the finisher, as the root container does.
        ProviderContainer* source = &container;
        std::shared_ptr<OfflineStore> store = container.read(offlineStoreProvider);
        services.printers = [source, store] { return registerPrintersNow(source, store); };
        return std::make_shared<PaidSaleFinisher>(std::move(services));
    }};

PaidSaleFinisher::PaidSaleFinisher(Services services) : _s(std::move(services)) {
    if (!_s.owed || !_s.postSale || !_s.invoices || !_s.commits || !_s.printers)
        throw std::invalid_argument("PaidSaleFinisher is missing a collaborator");
}

QCoro::Task<FinishedSale> PaidSaleFinisher::finish(PaidSale sale, Road road) {
    const QString uuid = sale.invoice.localOfflineUuid;
    FinishedSale finished;
    // Owed first, so a stop anywhere in the step leaves it to the next start. A write that fails
    // without a stop leaves nothing owed, but the step runs now all the same: the paid cart must go.
    bool settledBefore = false; // settled by an earlier run, its notice not yet seen: no paper again
    try {
        auto owing = _s.owed->owe(uuid, sale.cartSessionId, sale.kitchen);
        settledBefore = !co_await std::move(owing);
    } catch (...) {
        AppLogger::event(QStringLiteral("sale_commit.owed_not_recorded"),
                         {{"invoice", uuid}, {"error", errorDisplayText(std::current_exception())}});
    }
    // What the step owes is done once its receipt is queued, or when no paper is due: then it can be
    // settled. Kitchen tickets that could not be queued are told (someone tells the kitchen), never
    // sent late behind the receipt.
    bool owesNothingMore = settledBefore;
    std::optional<SaleRecoveryNotice> notice;
    if (!settledBefore) {
        try {
            auto reading = _s.invoices->find(uuid);
            const std::optional<PosInvoice> now = co_await std::move(reading);
            if (now && wantsPaper(*now)) {
                auto listing = _s.printers();
                Json printers = co_await std::move(listing);
                auto completing =
                    _s.postSale->complete(std::move(printers), *now, sale.kitchen, road == Road::payKey);
                finished.paper = co_await std::move(completing);
                owesNothingMore = finished.paper.paper.has_value();
                if (owesNothingMore && road == Road::startUp)
                    notice = finishedSaleNotice(*now, *finished.paper.paper);
            } else {
                owesNothingMore = true;
                AppLogger::event(
                    QStringLiteral("sale_commit.no_paper_due"),
                    {{"invoice", uuid},
                     {"status", now ? posInvoiceStatusName(now->status) : QStringLiteral("missing")}});
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            finished.paper.issues.append(PostSaleCompletionService::issueOf(failure));
            AppLogger::event(QStringLiteral("sale_commit.paper_failed"),
                             {{"invoice", uuid}, {"error", errorDisplayText(failure)}});
        }
    }
    // The paid cart goes whatever became of its paper: it must never be paid a second time. A cart
    // that could not be cleared keeps its commit unacknowledged (paying a cart of an acknowledged
    // commit makes a new sale) and the step owed: the next start clears it.
    if (sale.clearCart) {
        try {
            co_await sale.clearCart();
        } catch (...) {
            AppLogger::event(QStringLiteral("sale_commit.paid_cart_not_cleared"),
                             {{"invoice", uuid}, {"error", errorDisplayText(std::current_exception())}});
            co_return finished;
        }
    }
    // A commit left unacknowledged once its cart is gone is never found again: nothing is lost.
    try {
        co_await _s.commits->acknowledgeSale(sale.cartSessionId, uuid);
    } catch (...) {
        AppLogger::event(QStringLiteral("sale_commit.acknowledgement_failed"),
                         {{"invoice", uuid}, {"error", errorDisplayText(std::current_exception())}});
    }
    if (settledBefore || !owesNothingMore) {
        finished.settled = settledBefore;
        co_return finished;
    }
    // A settlement that fails leaves the step owed and nothing told: the next start runs it.
    try {
        co_await _s.owed->settle(uuid, std::move(notice));
        finished.settled = true;
    } catch (...) {
        AppLogger::event(QStringLiteral("sale_commit.settlement_failed"),
                         {{"invoice", uuid}, {"error", errorDisplayText(std::current_exception())}});
    }
    co_return finished;
}

QCoro::Task<std::vector<SaleRecoveryNotice>> PaidSaleFinisher::noticesToTell() {
    std::vector<SaleRecoveryNotice> notices = co_await _s.owed->notices();
    for (SaleRecoveryNotice& notice : notices) {
        try {
            auto reading = _s.postSale->paperOf(notice.invoiceUuid);
            tellWherePaperStands(notice, co_await std::move(reading));
        } catch (...) {
            // Told without the paper's state rather than not at all.
            AppLogger::event(
                QStringLiteral("sale_commit.notice_paper_unread"),
                {{"invoice", notice.invoiceUuid}, {"error", errorDisplayText(std::current_exception())}});
        }
    }
    co_return notices;
}

} // namespace tpos
