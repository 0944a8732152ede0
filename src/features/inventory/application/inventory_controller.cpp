#include "features/inventory/application/inventory_controller.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/localization/translation_table.h"
#include "core/utils/detached_task.h"
#include "core/utils/wait_for.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tpos {

const Provider<InventoryController> inventoryControllerProvider{
    "inventoryController", [](ProviderContainer& container) {
        InventoryController::Dependencies deps;
        deps.adjustments = container.read(inventoryLocalRepositoryProvider);
        deps.stock = container.read(localStockRepositoryProvider);
        deps.queue = container.read(offlineQueueProvider);
        deps.context = container.read(posBootstrapControllerProvider);
        deps.contextRepository = container.read(posBootstrapRepositoryProvider);
        deps.activeEmployee = activeEmployeeSource(container);
        auto controller = std::make_shared<InventoryController>(std::move(deps));
        std::weak_ptr<InventoryController> weak = controller;
        runDetached(QStringLiteral("inventory.controller.load"), [weak]() -> QCoro::Task<> {
            if (auto self = weak.lock()) co_await self->load();
        });
        return controller;
    }};

namespace {

const QString entityType = QStringLiteral("inventory_transaction");
const QString adjustmentQueueOperation = QStringLiteral("create");

// Far beyond any shelf, and small enough that rounding to whole units stays exact.
constexpr double maxQuantity = 1e9;

void requireQuantity(double value, const char* what) {
    if (!std::isfinite(value) || std::abs(value) > maxQuantity) {
        throw AppException(QStringLiteral("Invalid %1: %2").arg(QString::fromLatin1(what)).arg(value),
                           AppExceptionType::validation, std::nullopt, QStringLiteral("invalid_quantity"));
    }
    // The ledger keeps whole units; a fraction would reach the server as typed while the ledger
    // moved a rounded figure.
    if (value != std::trunc(value)) {
        throw AppException(QStringLiteral("Stock is counted in whole units (%1: %2)")
                               .arg(QString::fromLatin1(what))
                               .arg(value),
                           AppExceptionType::validation, std::nullopt,
                           InventoryController::wholeUnitsRequired);
    }
}

void validate(const InventorySubmission& submission) {
    static const QStringList types{InventoryAdjustment::stockCount, InventoryAdjustment::adjustment,
                                   InventoryAdjustment::waste};
    if (!types.contains(submission.type)) {
        throw AppException(QStringLiteral("Unknown inventory movement type: ") + submission.type,
                           AppExceptionType::validation, std::nullopt, QStringLiteral("invalid_type"));
    }
    if (submission.productId.trimmed().isEmpty()) {
        throw AppException(QStringLiteral("No product chosen for the inventory movement."),
                           AppExceptionType::validation, std::nullopt, QStringLiteral("product_required"));
    }
    requireQuantity(submission.quantity, "quantity");
    if (submission.countedQuantity) requireQuantity(*submission.countedQuantity, "counted quantity");
}

// Whole units, halves away from zero (2.5 -> 3, -2.5 -> -3).
std::int64_t wholeUnits(double quantity) {
    return std::llround(quantity);
}

// The figure the screens show, kept within 0 .. maxShownStock.
std::int64_t shownStock(std::int64_t quantity) {
    return std::clamp<std::int64_t>(quantity, 0, InventoryController::maxShownStock);
}

std::optional<QString> rowVariant(const PosProduct& row) {
    const std::optional<QString>& variant = row.selectedVariantId();
    if (!variant || variant->trimmed().isEmpty()) return std::nullopt;
    return variant->trimmed();
}

bool isCount(const InventorySubmission& submission) {
    return submission.type == InventoryAdjustment::stockCount && submission.countedQuantity.has_value();
}

Json queuePayload(const InventoryAdjustment& adjustment) {
    Json payload = adjustment.toJson();
    payload["quantity"] = adjustment.quantityAdjusted;
    return payload;
}

} // namespace

InventoryController::InventoryController(Dependencies dependencies)
    : StateNotifier(InventoryAdjustmentsState::loading()), _deps(std::move(dependencies)) {
    if (!_deps.adjustments || !_deps.stock || !_deps.queue || !_deps.clock || !_deps.newId)
        throw std::invalid_argument("InventoryController needs its repositories, queue, clock and ids");
}

QCoro::Task<> InventoryController::load() {
    _failureCode.reset();
    setState(InventoryAdjustmentsState::loading(state().value()));
    try {
        // The retry after a failed entry, and the first load of the process, settle what was left.
        auto settle = recoverPending();
        co_await std::move(settle);
        auto read = listed();
        setState(InventoryAdjustmentsState::data(co_await std::move(read)));
    } catch (const std::exception& error) {
        setState(InventoryAdjustmentsState::error(errorDisplayText(error), state().value()));
    }
}

QCoro::Task<std::vector<InventoryAdjustment>> InventoryController::listed() {
    std::vector<InventoryAdjustment> list = co_await _deps.adjustments->all();
    // Reported failed and not yet taken back: not held.
    std::erase_if(list,
                  [this](const InventoryAdjustment& adjustment) { return _failed.contains(adjustment.id); });
    co_return list;
}

QCoro::Task<> InventoryController::submitAdjustment(InventorySubmission submission) {
    _failureCode.reset();
    setState(InventoryAdjustmentsState::loading(state().value()));
    try {
        auto task = record(std::move(submission));
        co_await std::move(task);
        auto read = listed();
        setState(InventoryAdjustmentsState::data(co_await std::move(read)));
    } catch (const std::exception& error) {
        if (const auto* refusal = dynamic_cast<const AppException*>(&error)) _failureCode = refusal->code();
        setState(InventoryAdjustmentsState::error(errorDisplayText(error), state().value()));
    }
}

QCoro::Task<> InventoryController::record(InventorySubmission submission) {
    requireEmployeePermission(_deps.activeEmployee, EmployeePermission::manageInventory, permissionRequired,
                              screenKey("permissionRefusedInventory"));
    validate(submission);
    // The last context known, also while it reloads: a reload must not open a gap for a mode
    // that keeps no stock.
    const std::optional<PosBootstrap> context =
        _deps.context ? _deps.context->state().value() : std::optional<PosBootstrap>();
    if (context && !PosModeRules::tracksInventory(context->posMode))
        throw std::logic_error(notAvailableInMode.toStdString());
    if (_unsettled || !_failed.empty() || _settling.isBusy()) {
        // An entry the page was told failed is taken back before anything else is recorded, so the
        // same entry typed again is never applied on top of it; while that fails, nothing is. A
        // settling already running (a reload) is waited for: what it finishes or takes back lands
        // before a count is measured.
        auto settle = recoverPending();
        const Recovery settled = co_await std::move(settle);
        if (settled.failure) std::rethrow_exception(settled.failure);
    }

    InventoryAdjustment adjustment;
    adjustment.id = _deps.newId();
    adjustment.productId = submission.productId;
    if (submission.productVariantId && !submission.productVariantId->trimmed().isEmpty())
        adjustment.productVariantId = submission.productVariantId->trimmed();
    adjustment.productName = submission.productName;
    adjustment.type = submission.type;
    adjustment.quantityAdjusted = submission.quantity;
    adjustment.countedQuantity = submission.countedQuantity;
    adjustment.unitCostFils = submission.unitCostFils;
    adjustment.notes = submission.notes;
    adjustment.createdAt = _deps.clock->now();
    if (submission.recordedStock) {
        // An entry the ledger has no balance for yet (it keeps no stock, or came after the register
        // context was seeded) starts from the register context's figure the change was worked out
        // from; an existing balance is left as it is.
        auto read = _deps.stock->balance(submission.productId, adjustment.productVariantId);
        const std::optional<std::int64_t> existing = co_await std::move(read);
        if (!existing) {
            auto start = _deps.stock->applyServerQuantity(submission.productId, adjustment.productVariantId,
                                                          *submission.recordedStock);
            co_await std::move(start);
        }
    }
    // Worked on by this controller until the submission ends, however it ends.
    _running.insert(adjustment.id);
    const auto unmark = qScopeGuard([this, id = adjustment.id] { _running.erase(id); });
    if (isCount(submission)) {
        // The change is counted against the ledger, which carries the sales made since the register
        // context was loaded; the context's figure would leave the shelf off by those sales. It is
        // decided now, once: finished later, the count still moves stock by what it saw.
        auto read = _deps.stock->settledBalance(submission.productId, adjustment.productVariantId);
        const std::optional<std::int64_t> balance = co_await std::move(read);
        adjustment.quantityAdjusted = *submission.countedQuantity - static_cast<double>(balance.value_or(0));
    }
    // The intent is durable before anything changes: a stop after this point leaves an adjustment
    // that the next start finishes and queues; a failure is taken back at once.
    std::exception_ptr failure;
    try {
        auto mark = _deps.adjustments->markOpen({adjustment, false});
        co_await std::move(mark);
        auto finish = complete({adjustment, false});
        co_await std::move(finish);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    auto takeBack = withdrawOrKeep(adjustment);
    co_await std::move(takeBack); // kept for the next settling when it fails
    std::rethrow_exception(failure);
}

QCoro::Task<> InventoryController::complete(OpenInventoryAdjustment open) {
    InventoryAdjustment adjustment = std::move(open.adjustment);
    {
        auto save = _deps.adjustments->save(adjustment);
        co_await std::move(save);
    }
    // What the ledger moves is what is stored and queued (an entry recorded by an earlier version
    // may still hold a fraction). A count moves by the change it recorded, never to its counted
    // figure again: sales made since then are not undone.
    const double whole = static_cast<double>(wholeUnits(adjustment.quantityAdjusted));
    if (adjustment.quantityAdjusted != whole) {
        adjustment.quantityAdjusted = whole;
        auto save = _deps.adjustments->save(adjustment);
        co_await std::move(save);
    }
    {
        auto move = _deps.stock->applyInventoryAdjustment(adjustment.id, adjustment.productId,
                                                          wholeUnits(adjustment.quantityAdjusted),
                                                          adjustment.type, adjustment.productVariantId);
        co_await std::move(move);
    }
    {
        auto enqueue = _deps.queue->enqueue(entityType, adjustment.id, adjustmentQueueOperation,
                                            queuePayload(adjustment));
        co_await std::move(enqueue);
    }
    // Recorded: the server will hear of it, so it is never taken back. What is left tidies up; when
    // it fails the marker stays, and the next settling finishes nothing twice (every step above
    // finds its own result) and removes it.
    try {
        if (!open.contextUpdated && _deps.context && _deps.context->current() &&
            _deps.context->loadedRecord()) {
            auto update = updateRegisterContext(adjustment);
            co_await std::move(update);
            auto mark = _deps.adjustments->markOpen({adjustment, true});
            co_await std::move(mark);
        }
        auto finished = _deps.adjustments->markFinished(adjustment.id);
        co_await std::move(finished);
    } catch (const std::exception& error) {
        _unsettled = true;
        AppLogger::event(QStringLiteral("inventory_adjustments.tidy_up_failed"),
                         {{"id", adjustment.id}, {"error", errorDisplayText(error)}});
    }
}

QCoro::Task<> InventoryController::withdraw(InventoryAdjustment adjustment) {
    // Marked first: a stop from here on leaves it to be taken back, never to be finished.
    {
        auto mark = _deps.adjustments->markOpen({adjustment, false, true});
        co_await std::move(mark);
    }
    {
        auto putBack =
            _deps.stock->withdrawAdjustment(adjustment.id, adjustment.productId, adjustment.productVariantId);
        co_await std::move(putBack);
    }
    auto drop = _deps.adjustments->drop(adjustment.id);
    co_await std::move(drop);
}

QCoro::Task<InventoryController::Withdrawal>
InventoryController::withdrawOrKeep(InventoryAdjustment adjustment) {
    const QString id = adjustment.id;
    _failed.insert(id);
    try {
        auto task = withdraw(std::move(adjustment));
        co_await std::move(task);
    } catch (const std::exception& error) {
        AppLogger::event(QStringLiteral("inventory_adjustments.withdraw_failed"),
                         {{"id", id}, {"error", errorDisplayText(error)}});
        co_return Withdrawal{std::current_exception()};
    }
    _failed.erase(id);
    AppLogger::event(QStringLiteral("inventory_adjustments.withdrawn"), {{"id", id}});
    co_return Withdrawal{};
}

QCoro::Task<InventoryController::Recovery> InventoryController::recoverPending() {
    auto pass = _settling.run([this] { return settle(); });
    co_return co_await std::move(pass);
}

QCoro::Task<bool> InventoryController::isQueued(QString id) {
    const OfflineQueueIndex* queued = co_await _deps.queue->index();
    co_return queued->newestStatus(entityType, adjustmentQueueOperation, id).has_value();
}

QCoro::Task<InventoryController::Recovery> InventoryController::settle() {
    Recovery recovery;
    auto read = _deps.adjustments->unfinished();
    std::vector<OpenInventoryAdjustment> open = co_await std::move(read);
    const std::set<QString> failedBefore = _failed;
    _unsettled = false; // set again by a tidy-up that fails meanwhile
    for (OpenInventoryAdjustment& entry : open) {
        const QString id = entry.adjustment.id;
        if (_running.contains(id)) continue;
        _running.insert(id);
        const auto unmark = qScopeGuard([this, id] { _running.erase(id); });
        // Queued, it is recorded: the server hears of it, so it is finished and never taken back
        // (a tidy-up that failed, or a stop after the queue entry, left its marker).
        bool queued = false;
        try {
            auto check = isQueued(id);
            queued = co_await std::move(check);
        } catch (const std::exception& error) {
            AppLogger::event(QStringLiteral("inventory_adjustments.recovery_failed"),
                             {{"id", id}, {"error", errorDisplayText(error)}});
            // Neither finished nor taken back until it is known which it is.
            ++recovery.failed;
            if (!recovery.failure) recovery.failure = std::current_exception();
            continue;
        }
        if (queued || (!entry.withdraw && !_failed.contains(id))) {
            bool finished = false;
            try {
                auto finish = complete(entry);
                co_await std::move(finish);
                finished = true;
            } catch (const std::exception& error) {
                AppLogger::event(QStringLiteral("inventory_adjustments.recovery_failed"),
                                 {{"id", id}, {"error", errorDisplayText(error)}});
            }
            if (finished) {
                _failed.erase(id);
                ++recovery.completed;
                continue;
            }
            if (queued) {
                // Its marker stays: the next settling finishes it; every step finds its own result.
                _failed.erase(id);
                ++recovery.kept;
                continue;
            }
        }
        // Reported failed, or it cannot be finished: it did not happen.
        auto takeBack = withdrawOrKeep(entry.adjustment);
        const std::exception_ptr failure = (co_await std::move(takeBack)).failure;
        if (!failure) {
            ++recovery.withdrawn;
            continue;
        }
        ++recovery.failed;
        if (!recovery.failure) recovery.failure = failure;
    }
    // Ones whose marker never reached the store changed nothing.
    std::erase_if(_failed, [&](const QString& id) {
        return failedBefore.contains(id) &&
               std::none_of(open.begin(), open.end(),
                            [&](const OpenInventoryAdjustment& entry) { return entry.adjustment.id == id; });
    });
    if (recovery.failed > 0 || recovery.kept > 0) _unsettled = true;
    co_return recovery;
}

void recoverInventoryAdjustmentsAtStartup(ProviderContainer& container) {
    try {
        InventoryController::Dependencies deps;
        deps.adjustments = container.read(inventoryLocalRepositoryProvider);
        deps.stock = container.read(localStockRepositoryProvider);
        deps.queue = container.read(offlineQueueProvider);
        InventoryController controller(std::move(deps));
        const InventoryController::Recovery recovery = tpos::waitFor(controller.recoverPending());
        if (recovery.completed > 0 || recovery.withdrawn > 0 || recovery.kept > 0 || recovery.failed > 0) {
            AppLogger::event(QStringLiteral("inventory_adjustments.recovered"),
                             {{"completed", QString::number(recovery.completed)},
                              {"withdrawn", QString::number(recovery.withdrawn)},
                              {"kept", QString::number(recovery.kept)},
                              {"failed", QString::number(recovery.failed)}});
        }
    } catch (const std::exception& error) {
        AppLogger::event(QStringLiteral("inventory_adjustments.recovery_failed"),
                         {{"error", errorDisplayText(error)}});
    }
}

QCoro::Task<> InventoryController::updateRegisterContext(InventoryAdjustment adjustment) {
    if (!_deps.context || !_deps.context->current() || !_deps.context->loadedRecord()) co_return;
    const PosBootstrap loaded = *_deps.context->loadedRecord();
    QList<PosProduct> rows;
    rows.reserve(loaded.products.size());
    for (const PosProduct& row : loaded.products) {
        // Only the entry counted: the other variants of the product keep their own figures.
        if (row.id() != adjustment.productId || rowVariant(row) != adjustment.productVariantId) {
            rows.push_back(row);
            continue;
        }
        // A count shows what was counted; other entries move the figure the screens show. Both in
        // the whole units the ledger moved by, so the screens and the ledger agree on 7.5 (8).
        const std::int64_t next =
            adjustment.countedQuantity && adjustment.type == InventoryAdjustment::stockCount
                ? wholeUnits(*adjustment.countedQuantity)
                : row.stockQuantity().value_or(0) + wholeUnits(adjustment.quantityAdjusted);
        rows.push_back(row.copyWith({.stockQuantity = shownStock(next)}));
    }
    PosBootstrap changed = loaded.copyWith(std::move(rows));
    _deps.context->replaceLoaded(changed);
    if (_deps.contextRepository) {
        auto save = _deps.contextRepository->saveLocal(std::move(changed));
        co_await std::move(save);
    }
}

} // namespace tpos
