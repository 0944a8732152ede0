#include "features/invoices/data/sale_commit_repository.h"

#include "core/errors/app_logger.h"

#include <stdexcept>

namespace tpos {

const Provider<SaleCommitRepository> saleCommitRepositoryProvider{
    "saleCommitRepository", [](ProviderContainer& container) {
        return std::make_shared<SaleCommitRepository>(container.read(offlineStoreProvider));
    }};

SaleCommitRepository::SaleCommitRepository(std::shared_ptr<OfflineStore> store,
                                           std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _clock(std::move(clock)) {
    if (!_store) throw std::invalid_argument("SaleCommitRepository needs a store");
}

namespace {

// One link of the prepare chain: the check and the two writes, with nothing else in between.
QCoro::Task<bool> prepareOnChain(std::shared_ptr<OfflineStore> store, LocalSaleCommit commit) {
    const QString key = commit.cartSessionId;
    const std::optional<Json> existing = co_await store->get(SaleCommitRepository::collection, key);
    if (existing) co_return false;
    // The marker goes first: a stop between the two writes leaves a marker without a commit, which
    // start-up drops, never a commit that start-up cannot find.
    Json marker = Json::object();
    marker["cart_session_id"] = key;
    marker["created_at"] = commit.createdAt.toIsoString();
    auto markerWrite = store->put(SaleCommitRepository::openCollection, key, std::move(marker));
    co_await std::move(markerWrite);
    auto commitWrite = store->put(SaleCommitRepository::collection, key, commit.toJson());
    co_await std::move(commitWrite);
    co_return true;
}

} // namespace

SerialChain& SaleCommitRepository::prepareChain() {
    static SerialChain chain;
    return chain;
}

QCoro::Task<bool> SaleCommitRepository::prepare(LocalSaleCommit commit) {
    const QString key = commit.cartSessionId.trimmed();
    if (key.isEmpty()) throw std::invalid_argument("a sale commit needs a cart session id");
    commit.cartSessionId = key;
    // Two payments of one cart at once: the second must find the first's commit, never store its own.
    auto link = [store = _store, commit = std::move(commit)] { return prepareOnChain(store, commit); };
    auto task = prepareChain().run(std::move(link));
    const bool stored = co_await std::move(task);
    co_return stored;
}

QCoro::Task<> SaleCommitRepository::mark(QString cartSessionId, LocalSaleCommitStatus status) {
    const QString key = cartSessionId.trimmed();
    const std::optional<Json> stored = co_await _store->get(collection, key);
    if (!stored) co_return;
    LocalSaleCommit commit = LocalSaleCommit::fromJson(*stored);
    if (commit.status >= status) co_return;
    commit.status = status;
    commit.updatedAt = _clock->now();
    auto write = _store->put(collection, key, commit.toJson());
    co_await std::move(write);
    if (status >= LocalSaleCommitStatus::localComplete) co_await _store->remove(openCollection, key);
}

QCoro::Task<> SaleCommitRepository::acknowledge(QString cartSessionId) {
    co_await mark(std::move(cartSessionId), LocalSaleCommitStatus::acknowledged);
}

QCoro::Task<> SaleCommitRepository::acknowledgeSale(QString cartSessionId, QString invoiceUuid) {
    const QString session = cartSessionId.trimmed();
    if (session.isEmpty()) co_return;
    const std::optional<LocalSaleCommit> commit = co_await findByCartSession(session);
    if (!commit || commit->invoice.localOfflineUuid != invoiceUuid) co_return;
    co_await acknowledge(session);
}

QCoro::Task<std::optional<LocalSaleCommit>> SaleCommitRepository::find(QString cartSessionId) {
    const QString key = cartSessionId.trimmed();
    const std::optional<Json> stored = co_await _store->get(collection, key);
    if (!stored) co_return std::nullopt;
    co_return LocalSaleCommit::fromJson(*stored, _clock->now());
}

QCoro::Task<std::optional<LocalSaleCommit>> SaleCommitRepository::findByCartSession(QString cartSessionId) {
    std::optional<LocalSaleCommit> commit = co_await find(std::move(cartSessionId));
    if (!commit || commit->cartSessionId.isEmpty() || commit->invoice.localOfflineUuid.isEmpty() ||
        commit->status == LocalSaleCommitStatus::acknowledged)
        co_return std::nullopt;
    co_return commit;
}

QCoro::Task<std::vector<LocalSaleCommit>> SaleCommitRepository::unfinished() {
    const std::vector<OfflineStoreEntry> markers = co_await _store->getAllEntries(openCollection);
    std::vector<LocalSaleCommit> commits;
    for (const OfflineStoreEntry& marker : markers) {
        std::optional<LocalSaleCommit> commit = co_await find(marker.key);
        if (commit && commit->status < LocalSaleCommitStatus::localComplete &&
            !commit->invoice.localOfflineUuid.isEmpty()) {
            commits.push_back(std::move(*commit));
            continue;
        }
        if (commit && commit->invoice.localOfflineUuid.isEmpty()) {
            // Nothing can be completed without the invoice's identity; keep the record for a person.
            AppLogger::event(QStringLiteral("sale_commit.unreadable"), {{"cart_session", marker.key}});
            continue;
        }
        co_await _store->remove(openCollection, marker.key);
    }
    co_return commits;
}

} // namespace tpos
