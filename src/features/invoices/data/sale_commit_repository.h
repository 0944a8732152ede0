#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/serial_chain.h"
#include "features/invoices/models/local_sale_commit.h"

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// The sale-commit records of this device, in "sale_commits" under the trimmed cart session id.
// Records are never deleted. While a commit has not reached localComplete, a small marker under
// the same key in "sale_commits_open" lets start-up find it without reading every sale ever made.
class SaleCommitRepository {
public:
    static inline const QString collection = QStringLiteral("sale_commits");
    static inline const QString openCollection = QStringLiteral("sale_commits_open");

    explicit SaleCommitRepository(std::shared_ptr<OfflineStore> store,
                                  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // Stores the commit unless its session already has one, which stays untouched; true when this
    // commit was stored. The check and the writes run on one chain shared by every repository of
    // the process, so two payments of one cart cannot both store a commit.
    QCoro::Task<bool> prepare(LocalSaleCommit commit);
    // Moves the commit forward to the status; an earlier or equal status, or no record, is ignored.
    QCoro::Task<> mark(QString cartSessionId, LocalSaleCommitStatus status);
    QCoro::Task<> acknowledge(QString cartSessionId);
    // Acknowledges the session's commit when it holds this invoice (and is not acknowledged yet);
    // otherwise does nothing.
    QCoro::Task<> acknowledgeSale(QString cartSessionId, QString invoiceUuid);

    // The commit a payment of this session resumes: none when there is no record, when it is
    // acknowledged, or when it lacks a session id or an invoice UUID.
    QCoro::Task<std::optional<LocalSaleCommit>> findByCartSession(QString cartSessionId);
    // The record whatever its status (acknowledged included), or none.
    QCoro::Task<std::optional<LocalSaleCommit>> find(QString cartSessionId);
    // Every commit that stopped before localComplete, found through the open markers. Markers of
    // commits that are missing or already complete are dropped on the way.
    QCoro::Task<std::vector<LocalSaleCommit>> unfinished();

private:
    static SerialChain& prepareChain();

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
};

extern const Provider<SaleCommitRepository> saleCommitRepositoryProvider;

} // namespace tpos
