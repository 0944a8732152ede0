#pragma once

#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_queue.h"
#include "core/sync/connectivity_monitor.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/sync/data/sync_service.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <memory>

// A synchronisation engine over an offline store, talking to the test back-office on 127.0.0.1
// with a signed-in client. The clock stands still until a test moves it (back-off times).
class SyncFixture : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        signIn();
        api = std::shared_ptr<tpos::ApiClient>(std::move(client));
        if (!store) store = std::make_shared<tpos::MemoryOfflineStore>();
        rebuild();
    }

    // A fresh engine (as after a restart) over the same store.
    void rebuild(tpos::SyncService::Limits limits = {}) {
        queue = std::make_shared<tpos::OfflineQueue>(store, tpos::uuidV4, clock);
        invoices = std::make_shared<tpos::PosInvoiceLocalRepository>(store);
        stock = std::make_shared<tpos::LocalStockRepository>(store, clock);
        tpos::SyncService::Collaborators with;
        with.api = api;
        with.store = store;
        with.queue = queue;
        with.connectivity = connectivity;
        with.invoices = invoices;
        with.stock = stock;
        with.clock = clock;
        sync = std::make_shared<tpos::SyncService>(with, limits);
    }

    // A stored invoice and its queue entry, as the sale commit leaves them.
    tpos::OfflineQueueEntry addSale(const QString& uuid, long long totalFils = 1500) {
        tpos::Json invoice = tpos::Json::object();
        invoice["local_offline_uuid"] = uuid;
        invoice["total_fils"] = totalFils;
        invoice["status"] = "paid";
        invoice["sync_status"] = "pending";
        invoice["items"] = tpos::Json::array();
        await(store->put(QStringLiteral("invoices"), uuid, invoice));
        tpos::Json payload = tpos::Json::object();
        payload["local_offline_uuid"] = uuid;
        payload["total_fils"] = totalFils;
        const auto entry = await(queue->enqueue(QStringLiteral("pos_invoice"), uuid, QStringLiteral("create"),
                                                payload, QStringLiteral("pos_invoice:create:") + uuid));
        clock->advanceMillis(1); // keeps the sending order the order of the sales
        return entry;
    }

    tpos::OfflineQueueEntry entry(const tpos::OfflineQueueEntry& added) {
        return *await(queue->find(added.id));
    }
    tpos::Json invoice(const QString& uuid) {
        return await(store->get(QStringLiteral("invoices"), uuid)).value_or(tpos::Json());
    }
    std::vector<tpos::Json> syncErrors(const char* stage) {
        std::vector<tpos::Json> matching;
        for (const auto& record : await(store->getAll(QStringLiteral("sync_errors")))) {
            if (record.value("stage", "") == stage) matching.push_back(record);
        }
        return matching;
    }
    int pushRequests() const { return static_cast<int>(backoffice->requestsTo("/api/pos/sync/push").size()); }
    int pullRequests() const { return static_cast<int>(backoffice->requestsTo("/api/pos/sync/pull").size()); }

    std::shared_ptr<tpos::ApiClient> api;
    std::shared_ptr<tpos::OfflineStore> store;
    std::shared_ptr<tpos::ManualClock> clock =
        std::make_shared<tpos::ManualClock>(tpos::UtcTime::fromMillis(1765700000000));
    std::shared_ptr<tpos::ManualConnectivityMonitor> connectivity =
        std::make_shared<tpos::ManualConnectivityMonitor>(true);
    std::shared_ptr<tpos::OfflineQueue> queue;
    std::shared_ptr<tpos::PosInvoiceLocalRepository> invoices;
    std::shared_ptr<tpos::LocalStockRepository> stock;
    std::shared_ptr<tpos::SyncService> sync;
};
