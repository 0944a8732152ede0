#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/json.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace tpos::faults {

// Reads the boxes a driver left behind and lists every broken promise of the sale flow: what the
// driver saw succeed must be stored once, commits, queue entries, invoices and stock must agree.
// `settled` adds the checks that hold once every interrupted operation has been run again.
class StreamInvariants {
public:
    StreamInvariants(OfflineStore& store, std::vector<Json> journal)
        : _store(store), _journal(std::move(journal)) {}

    // The charges the card terminal took ({"key", "amount_fils", "transaction_id"}), checked too.
    StreamInvariants& withTerminalCharges(std::vector<Json> charges) {
        _terminal = std::move(charges);
        return *this;
    }

    QStringList violations(bool settled);

private:
    std::vector<OfflineStoreEntry> read(const QString& collection);
    QSet<QString> completedSales() const; // invoices whose commit completed
    void checkInvoices();
    void checkCommits(bool settled);
    void checkQueue();
    void checkStock(bool settled);
    void checkJournal(bool settled);
    void checkHeldOrders();
    void checkTerminalCharges(bool settled);
    void checkAdjustments(bool settled);
    void fail(const QString& what) { _violations << what; }

    OfflineStore& _store;
    std::vector<Json> _journal;
    std::vector<Json> _terminal;
    QStringList _violations;
    std::vector<OfflineStoreEntry> _invoices, _commits, _queue, _balances, _ledger, _adjustments;
};

} // namespace tpos::faults
