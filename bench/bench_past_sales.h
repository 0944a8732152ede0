#pragma once

#include "core/offline/offline_queue.h"
#include "core/offline/offline_store.h"
#include "core/utils/uuid.h"
#include "core/utils/wait_for.h"
#include "features/cart/models/cart.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/data/sale_commit_repository.h"

#include <QString>

// A retail line of product n, as the cart holds it.
inline tpos::CartItem benchRetailLine(int product) {
    tpos::CartItem line;
    line.productId = QString::number(product);
    line.name = QStringLiteral("Product %1").arg(product);
    line.nameAr = line.nameEn = line.name;
    line.sku = QStringLiteral("SKU-%1").arg(product);
    line.barcode = QStringLiteral("62810000%1").arg(product);
    line.unitPriceFils = 1250 + product;
    line.quantity = 1 + product % 3;
    line.stockQuantity = 1'000'000'000;
    line.trackInventory = true;
    return line;
}

inline tpos::Cart benchFiveLineCart(const QString& session) {
    tpos::Cart cart;
    cart.sessionId = session;
    for (int product = 1; product <= 5; ++product)
        cart.items.push_back(benchRetailLine(product));
    return cart;
}

// N past 5-line sales as a terminal keeps them: invoice, acknowledged commit and synced queue entry.
inline void benchStorePastSales(tpos::OfflineStore& store, int sales) {
    using namespace tpos;
    const UtcTime start = UtcTime::fromMillis(1'760'000'000'000);
    const Cart cart = benchFiveLineCart(QString());
    for (int n = 0; n < sales; ++n) {
        LocalSaleCommit commit;
        commit.cartSessionId = QStringLiteral("past-%1").arg(n);
        commit.status = LocalSaleCommitStatus::acknowledged;
        commit.createdAt = start;
        PosInvoice& invoice = commit.invoice;
        invoice.localOfflineUuid = uuidV4();
        invoice.items = cart.items;
        invoice.totalFils = invoice.subtotalFils = cart.totalFils();
        invoice.queueNumber = QStringLiteral("25282-T001-%1").arg(n % 99'999 + 1, 5, 10, QLatin1Char('0'));
        invoice.createdAt = start;
        tpos::waitFor(
            store.put(PosInvoiceLocalRepository::collection, invoice.localOfflineUuid, invoice.toJson()));
        tpos::waitFor(store.put(SaleCommitRepository::collection, commit.cartSessionId, commit.toJson()));
        OfflineQueueEntry entry;
        entry.id = uuidV4();
        entry.entityType = QStringLiteral("pos_invoice");
        entry.operation = QStringLiteral("create");
        entry.entityUuid = invoice.localOfflineUuid;
        entry.idempotencyKey = QStringLiteral("pos_invoice:create:") + entry.entityUuid;
        entry.payload = invoice.toSyncPayload();
        entry.status = SyncStatus::synced;
        entry.createdAt = start;
        tpos::waitFor(store.put(OfflineQueue::collection, entry.id, entry.toJson()));
    }
}
