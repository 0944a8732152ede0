#include "faults/stream_invariants.h"

#include "core/offline/offline_queue_entry.h"
#include "core/utils/json_read.h"
#include "core/utils/wait_for.h"
#include "faults/sale_stream.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/inventory/models/local_stock_movement.h"
#include "features/invoices/models/local_sale_commit.h"
#include "features/invoices/models/pos_invoice.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>

namespace tpos::faults {

namespace {

QString text(const Json& object, const char* key) {
    return JsonRead::textOr(object, {key});
}

// Complete: the invoice is stored, its stock moved and its create entry queued.
bool isComplete(const Json& commit) {
    return localSaleCommitStatusFromJson(commit.value("status", Json())) >=
           LocalSaleCommitStatus::localComplete;
}

QString createKey(const QString& uuid) {
    return QStringLiteral("pos_invoice:create:") + uuid;
}
QString voidKey(const QString& uuid) {
    return QStringLiteral("pos_invoice:void:") + uuid;
}

} // namespace

std::vector<OfflineStoreEntry> StreamInvariants::read(const QString& collection) {
    return tpos::waitFor(_store.getAllEntries(collection));
}

QStringList StreamInvariants::violations(bool settled) {
    _violations.clear();
    _invoices = read(QStringLiteral("invoices"));
    _commits = read(QStringLiteral("sale_commits"));
    _queue = read(QStringLiteral("sync_queue"));
    _balances = read(LocalStockRepository::balances);
    _ledger = read(LocalStockRepository::ledger);
    _adjustments = read(QStringLiteral("inventory_adjustments"));
    checkInvoices();
    checkCommits(settled);
    checkQueue();
    checkStock(settled);
    checkJournal(settled);
    checkHeldOrders();
    checkTerminalCharges(settled);
    checkAdjustments(settled);
    return _violations;
}

QSet<QString> StreamInvariants::completedSales() const {
    QSet<QString> invoices;
    for (const auto& entry : _commits) {
        if (isComplete(entry.value)) invoices.insert(text(entry.value, "invoice_uuid"));
    }
    return invoices;
}

void StreamInvariants::checkInvoices() {
    QHash<QString, QString> byQueueNumber;
    QHash<QString, QString> bySession;
    for (const auto& [key, record] : _invoices) {
        const PosInvoice invoice = PosInvoice::fromJson(record);
        const QString who = QStringLiteral("invoice ") + key;
        if (invoice.localOfflineUuid != key) fail(who + QStringLiteral(" is stored under another key"));
        Fils paid = 0;
        for (const PosPayment& payment : invoice.payments)
            paid += payment.amountFils;
        if (paid != invoice.totalFils) {
            fail(who + QStringLiteral(": tenders add up to %1, total %2").arg(paid).arg(invoice.totalFils));
        }
        if (invoice.paidAmountFils < invoice.totalFils) fail(who + QStringLiteral(": paid below the total"));
        if (!invoice.queueNumber || invoice.queueNumber->isEmpty()) {
            fail(who + QStringLiteral(" has no queue number"));
        } else if (byQueueNumber.contains(*invoice.queueNumber)) {
            fail(who + QStringLiteral(" shares queue number %1 with %2")
                           .arg(*invoice.queueNumber, byQueueNumber.value(*invoice.queueNumber)));
        } else {
            byQueueNumber.insert(*invoice.queueNumber, key);
        }
        // A number handed out must stay consumed, or a later sale of the day could repeat it.
        if (invoice.queueSequence && invoice.queueBusinessDate) {
            const QString key = QStringLiteral("pos_queue_sequence:12:") + *invoice.queueBusinessDate;
            const Json last = tpos::waitFor(_store.getMetadata(key));
            if (!last.is_number_integer() || last.get<std::int64_t>() < *invoice.queueSequence) {
                fail(who + QStringLiteral(": sequence %1 is above the stored last sequence %2")
                               .arg(*invoice.queueSequence)
                               .arg(toQString(last.dump())));
            }
        }
        const QString session = text(record, "cart_session_id").trimmed();
        if (!session.isEmpty()) {
            if (bySession.contains(session)) {
                fail(QStringLiteral("cart session %1 has two invoices: %2 and %3")
                         .arg(session, bySession.value(session), key));
            }
            bySession.insert(session, key);
        }
        const Fils refunded = invoice.refundedAmountFils;
        const bool statusFits = [&] {
            switch (invoice.status) {
            case PosInvoiceStatus::paid: return refunded == 0;
            case PosInvoiceStatus::voided: return refunded == 0;
            case PosInvoiceStatus::partiallyRefunded: return refunded > 0 && refunded < invoice.totalFils;
            case PosInvoiceStatus::refunded: return refunded == invoice.totalFils;
            }
            return false;
        }();
        if (!statusFits) fail(who + QStringLiteral(": status does not fit refunded amount %1").arg(refunded));
    }
}

void StreamInvariants::checkCommits(bool settled) {
    QSet<QString> stored;
    for (const auto& entry : _invoices)
        stored.insert(entry.key);
    QHash<QString, QString> commitOfInvoice;
    for (const auto& [session, record] : _commits) {
        const QString uuid = text(record, "invoice_uuid").isEmpty()
                                 ? text(record.value("invoice", Json::object()), "local_offline_uuid")
                                 : text(record, "invoice_uuid");
        const QString who = QStringLiteral("commit of cart session ") + session;
        if (commitOfInvoice.contains(uuid)) {
            fail(QStringLiteral("invoice %1 has two commits: %2 and %3")
                     .arg(uuid, commitOfInvoice.value(uuid), session));
        }
        commitOfInvoice.insert(uuid, session);
        if (settled && !isComplete(record)) {
            fail(who + QStringLiteral(" never completed (status %1)").arg(text(record, "status")));
        }
        if (isComplete(record) && !stored.contains(uuid)) {
            fail(who + QStringLiteral(" is complete but invoice %1 is not stored").arg(uuid));
        }
    }
    for (const QString& uuid : stored) {
        if (!commitOfInvoice.contains(uuid)) fail(QStringLiteral("invoice %1 has no sale commit").arg(uuid));
    }
}

void StreamInvariants::checkQueue() {
    const QSet<QString> completed = completedSales();
    QHash<QString, int> byKey;
    QHash<QString, Fils> refundedByInvoice;
    QHash<QString, int> methodChanges;
    for (const auto& entry : _queue) {
        const OfflineQueueEntry queued = OfflineQueueEntry::fromJson(entry.value);
        byKey[queued.idempotencyKey] += 1;
        if (queued.operation == QStringLiteral("update"))
            methodChanges[text(queued.payload, "invoice_uuid")] += 1;
        if (queued.operation == QStringLiteral("refund")) {
            refundedByInvoice[text(queued.payload, "invoice_uuid")] +=
                queued.payload.value("amount_fils", Json(0)).get<Fils>();
        }
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        if (it.value() > 1)
            fail(QStringLiteral("%1 queue entries under key %2").arg(it.value()).arg(it.key()));
    }
    for (const auto& [key, record] : _invoices) {
        const PosInvoice invoice = PosInvoice::fromJson(record);
        if (completed.contains(key) && !byKey.contains(createKey(key))) {
            fail(QStringLiteral("completed sale %1 has no create entry").arg(key));
        }
        if (!completed.contains(key) && byKey.contains(createKey(key))) {
            fail(QStringLiteral("invoice %1 is queued but its commit is not complete").arg(key));
        }
        const bool voided = invoice.status == PosInvoiceStatus::voided;
        if (voided != byKey.contains(voidKey(key))) {
            fail(QStringLiteral("invoice %1: voided %2 but void entry %3")
                     .arg(key)
                     .arg(voided)
                     .arg(byKey.contains(voidKey(key))));
        }
        // No sale of the stream is paid by KNET alone: only the change of a method makes one.
        const bool changed = invoice.payments.size() == 1 && invoice.paymentMethod == QStringLiteral("knet");
        if (methodChanges.value(key) != (changed ? 1 : 0)) {
            fail(QStringLiteral("invoice %1: paid by %2 with %3 payment-method entries")
                     .arg(key, invoice.paymentMethod)
                     .arg(methodChanges.value(key)));
        }
        if (refundedByInvoice.value(key) != invoice.refundedAmountFils) {
            fail(QStringLiteral("invoice %1: refunded %2 but refund entries add up to %3")
                     .arg(key)
                     .arg(invoice.refundedAmountFils)
                     .arg(refundedByInvoice.value(key)));
        }
    }
}

void StreamInvariants::checkStock(bool settled) {
    std::map<QString, std::int64_t> expected;
    for (const auto& [key, quantity] : streamSeedStock())
        expected[key] = quantity;
    QHash<QString, LocalStockMovement> movements;
    for (const auto& entry : _ledger) {
        const LocalStockMovement movement = LocalStockMovement::fromJson(entry.value, UtcTime());
        movements.insert(entry.key, movement);
        if (movement.applied) {
            expected[movement.stockKey()] += movement.quantityDelta;
        } else if (settled) {
            fail(QStringLiteral("movement %1 was never applied").arg(entry.key));
        }
    }
    for (const auto& [key, record] : _balances) {
        const std::int64_t quantity = record.value("quantity", Json(0)).get<std::int64_t>();
        if (quantity != expected[key]) {
            fail(QStringLiteral("stock %1 is %2, seed plus applied movements give %3")
                     .arg(key)
                     .arg(quantity)
                     .arg(expected[key]));
        }
    }
    // Every completed sale, void and restocking refund of a retail invoice moved each tracked group.
    const QSet<QString> completed = completedSales();
    auto expectMoved = [&](const QString& id, std::int64_t delta) {
        if (!movements.contains(id) || !movements.value(id).applied) {
            fail(QStringLiteral("movement %1 is missing or not applied").arg(id));
        } else if (movements.value(id).quantityDelta != delta) {
            fail(QStringLiteral("movement %1 moved %2 instead of %3")
                     .arg(id)
                     .arg(movements.value(id).quantityDelta)
                     .arg(delta));
        }
    };
    for (const auto& [key, record] : _invoices) {
        const PosInvoice invoice = PosInvoice::fromJson(record);
        if (!PosModeRules::tracksInventory(invoice.posMode)) continue;
        const auto groups = LocalStockRepository::groups(stockLines(invoice.items));
        for (const LocalStockGroup& group : groups) {
            if (completed.contains(key))
                expectMoved(QStringLiteral("sale:%1:%2").arg(key, group.stockKey), -group.quantity);
            if (invoice.status == PosInvoiceStatus::voided) {
                expectMoved(QStringLiteral("void:%1:%2").arg(key, group.stockKey), group.quantity);
            }
        }
        for (const auto& entry : _queue) {
            const OfflineQueueEntry queued = OfflineQueueEntry::fromJson(entry.value);
            if (queued.operation != QStringLiteral("refund") || text(queued.payload, "invoice_uuid") != key)
                continue;
            if (!queued.payload.value("restock", Json(false)).get<bool>()) continue;
            for (const LocalStockGroup& group : groups) {
                expectMoved(QStringLiteral("refund:%1:%2").arg(queued.entityUuid, group.stockKey),
                            group.quantity);
            }
        }
    }
}

// An order is either parked or paid: a held copy of a sold cart could be resumed and paid again.
void StreamInvariants::checkHeldOrders() {
    QSet<QString> sold;
    for (const auto& entry : _commits)
        sold.insert(entry.key);
    for (const auto& [id, record] : read(QStringLiteral("held_carts"))) {
        const QString session = text(record.value("cart", Json::object()), "session_id");
        if (sold.contains(session))
            fail(QStringLiteral("held order %1 was already sold (session %2)").arg(id, session));
    }
}

void StreamInvariants::checkJournal(bool settled) {
    QHash<QString, Json> invoices;
    for (const auto& entry : _invoices)
        invoices.insert(entry.key, entry.value);
    const auto& stream = saleStream();
    std::map<QString, std::int64_t> expectedStock;
    for (const auto& [key, quantity] : streamSeedStock())
        expectedStock[key] = quantity;
    QHash<int, QString> invoiceOfStep;
    QHash<QString, Fils> refunded;
    QHash<QString, int> refunds;
    auto moveStock = [&](const QString& uuid, int sign) {
        const PosInvoice invoice = PosInvoice::fromJson(invoices.value(uuid));
        if (!PosModeRules::tracksInventory(invoice.posMode)) return;
        for (const LocalStockGroup& group : LocalStockRepository::groups(stockLines(invoice.items))) {
            expectedStock[group.stockKey] += sign * group.quantity;
        }
    };
    for (const Json& record : _journal) {
        if (!record.contains("step")) continue;
        const int index = record["step"].get<int>();
        const StreamStep& step = stream.at(index);
        const QString uuid = text(record, "invoice");
        const QString who = QStringLiteral("step %1 (invoice %2)").arg(index).arg(uuid);
        if (step.kind == StepKind::hold) continue;
        if (step.kind == StepKind::adjustStock) {
            const QString id = text(record, "adjustment");
            const bool stored = std::any_of(_adjustments.begin(), _adjustments.end(),
                                            [&](const OfflineStoreEntry& entry) { return entry.key == id; });
            if (!stored)
                fail(
                    QStringLiteral("step %1: adjustment %2 the driver saw is not stored").arg(index).arg(id));
            const StreamLine& line = step.lines.at(0);
            expectedStock[LocalStockRepository::stockKey(line.productId, line.variantId)] += line.quantity;
            continue;
        }
        if (!invoices.contains(uuid)) {
            fail(who + QStringLiteral(": the invoice the driver saw is not stored"));
            continue;
        }
        const PosInvoice invoice = PosInvoice::fromJson(invoices.value(uuid));
        if (producesSale(step)) {
            if (invoiceOfStep.contains(index)) fail(who + QStringLiteral(" was reported twice"));
            invoiceOfStep.insert(index, uuid);
            if (invoice.queueNumber.value_or(QString()) != text(record, "queue_number")) {
                fail(who + QStringLiteral(": queue number %1, the driver saw %2")
                               .arg(invoice.queueNumber.value_or(QString()), text(record, "queue_number")));
            }
            if (invoice.totalFils != record.value("total", Json(0)).get<Fils>()) {
                fail(who + QStringLiteral(": total differs from what the driver saw"));
            }
            moveStock(uuid, -1);
        } else if (step.kind == StepKind::voidSale) {
            if (invoice.status != PosInvoiceStatus::voided)
                fail(who + QStringLiteral(": void did not stick"));
            moveStock(uuid, +1);
        } else if (step.kind == StepKind::changeMethod) {
            if (invoice.paymentMethod != step.method || invoice.payments.size() != 1) {
                fail(who + QStringLiteral(": the payment-method change did not stick"));
            }
        } else if (step.kind == StepKind::refund) {
            refunded[uuid] += record.value("amount", Json(0)).get<Fils>();
            refunds[uuid] += 1;
            if (step.restock) moveStock(uuid, +1);
        }
    }
    if (!settled) return;
    QHash<QString, int> refundEntries;
    for (const auto& entry : _queue) {
        const OfflineQueueEntry queued = OfflineQueueEntry::fromJson(entry.value);
        if (queued.operation == QStringLiteral("refund"))
            refundEntries[text(queued.payload, "invoice_uuid")] += 1;
    }
    for (auto it = refunded.cbegin(); it != refunded.cend(); ++it) {
        if (refundEntries.value(it.key()) != refunds.value(it.key())) {
            fail(QStringLiteral("invoice %1: %2 refund entries for %3 refunds")
                     .arg(it.key())
                     .arg(refundEntries.value(it.key()))
                     .arg(refunds.value(it.key())));
        }
        const PosInvoice invoice = PosInvoice::fromJson(invoices.value(it.key()));
        if (invoice.refundedAmountFils != it.value()) {
            fail(QStringLiteral("invoice %1: refunded %2, the driver refunded %3")
                     .arg(it.key())
                     .arg(invoice.refundedAmountFils)
                     .arg(it.value()));
        }
    }
    // Once every interrupted sale was paid again, each stored invoice is a sale the driver saw: any
    // other one sold an order twice.
    QSet<QString> reported;
    for (const QString& uuid : invoiceOfStep)
        reported.insert(uuid);
    for (const auto& entry : _invoices) {
        if (!reported.contains(entry.key))
            fail(QStringLiteral("invoice %1 is no sale the driver made").arg(entry.key));
    }
    for (const auto& [key, record] : _balances) {
        const std::int64_t quantity = record.value("quantity", Json(0)).get<std::int64_t>();
        if (expectedStock.contains(key) && quantity != expectedStock[key]) {
            fail(QStringLiteral("stock %1 is %2; the reported sales, voids and restocks give %3")
                     .arg(key)
                     .arg(quantity)
                     .arg(expectedStock[key]));
        }
    }
}

// Every card the terminal charged is known to the till (in an invoice, or recorded as approved or
// as sent), no payment line is charged twice, and once settled every charge is in exactly one sale.
void StreamInvariants::checkTerminalCharges(bool settled) {
    QHash<QString, int> inInvoices; // transaction id -> payment lines holding it
    int cardLines = 0;
    for (const auto& [key, record] : _invoices) {
        for (const PosPayment& payment : PosInvoice::fromJson(record).payments) {
            if (payment.terminalTransactionId) inInvoices[*payment.terminalTransactionId] += 1;
        }
    }
    for (const Json& record : _journal) {
        if (!record.contains("step") ||
            saleStream().at(record["step"].get<int>()).kind != StepKind::checkoutSale)
            continue;
        for (const StreamTender& tender : saleStream().at(record["step"].get<int>()).tenders)
            cardLines += tender.method == QStringLiteral("cash") ? 0 : 1;
    }
    QHash<QString, QString> recordedApproved; // transaction id -> line key
    QSet<QString> recordedSent;               // idempotency keys sent with no answer recorded
    for (const auto& [key, record] : read(QStringLiteral("terminal_charges"))) {
        const QString status = text(record, "status");
        if (status == QStringLiteral("approved"))
            recordedApproved.insert(text(record, "transaction_id"), key);
        if (status == QStringLiteral("pending")) recordedSent.insert(text(record, "idempotency_key"));
    }
    QHash<QString, QString> chargedLines; // line key -> transaction id
    for (const Json& charge : _terminal) {
        const QString key = text(charge, "key");
        const QString tx = text(charge, "transaction_id");
        const QString line = key.section(QLatin1Char(':'), 0, 3);
        if (chargedLines.contains(line)) {
            fail(QStringLiteral("payment line %1 was charged twice: %2 and %3")
                     .arg(line, chargedLines.value(line), tx));
        }
        chargedLines.insert(line, tx);
        if (inInvoices.value(tx) > 1)
            fail(QStringLiteral("charge %1 is in %2 payment lines").arg(tx).arg(inInvoices.value(tx)));
        const bool known =
            inInvoices.contains(tx) || recordedApproved.contains(tx) || recordedSent.contains(key);
        if (!known)
            fail(QStringLiteral("charge %1 (%2) taken by the terminal is unknown to the till").arg(tx, key));
        if (settled && !inInvoices.contains(tx))
            fail(QStringLiteral("charge %1 (%2) is in no invoice").arg(tx, key));
    }
    if (settled && static_cast<int>(_terminal.size()) != cardLines) {
        fail(QStringLiteral("the terminal took %1 charges for %2 card lines")
                 .arg(_terminal.size())
                 .arg(cardLines));
    }
}

// Every stored adjustment moved its stock once and is queued once, whatever the moment of the
// crash (start-up finishes an interrupted one); once settled, each is a step the driver reported.
void StreamInvariants::checkAdjustments(bool settled) {
    QHash<QString, int> queued;
    for (const auto& entry : _queue) {
        const OfflineQueueEntry item = OfflineQueueEntry::fromJson(entry.value);
        if (item.entityType == QStringLiteral("inventory_transaction")) queued[item.entityUuid] += 1;
    }
    QHash<QString, LocalStockMovement> movements;
    for (const auto& entry : _ledger)
        movements.insert(entry.key, LocalStockMovement::fromJson(entry.value, UtcTime()));
    QSet<QString> reported;
    for (const Json& record : _journal) {
        if (record.contains("adjustment")) reported.insert(text(record, "adjustment"));
    }
    QSet<QString> labels;
    for (const auto& [id, record] : _adjustments) {
        const QString who = QStringLiteral("adjustment ") + id;
        const QString label = text(record, "notes");
        if (labels.contains(label)) fail(who + QStringLiteral(" repeats the entry %1").arg(label));
        labels.insert(label);
        if (queued.value(id) != 1) fail(who + QStringLiteral(" has %1 queue entries").arg(queued.value(id)));
        const QString movementId = QStringLiteral("inventory:%1:%2").arg(id, text(record, "product_id"));
        const double quantity = record.value("quantity_adjusted", Json(0.0)).get<double>();
        if (!movements.contains(movementId) || !movements.value(movementId).applied) {
            fail(who + QStringLiteral(": movement missing or not applied"));
        } else if (static_cast<double>(movements.value(movementId).quantityDelta) != quantity) {
            fail(who + QStringLiteral(": ledger moved %1, the record says %2")
                           .arg(movements.value(movementId).quantityDelta)
                           .arg(quantity));
        }
        if (settled && !reported.contains(id))
            fail(who + QStringLiteral(" is no adjustment the driver made"));
    }
    if (!read(QStringLiteral("inventory_adjustments_open")).empty())
        fail(QStringLiteral("an inventory adjustment was left unfinished after the start"));
}

} // namespace tpos::faults
