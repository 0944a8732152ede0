#pragma once

#include "bench_event_loop.h"
#include "core/api/api_client.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/offline_queue.h"
#include "core/sync/connectivity_monitor.h"
#include "core/utils/clock.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/sync/data/sync_service.h"
#include "test_backoffice.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

// What the synchronisation benchmarks' terminals share: the API client signed in to a test
// back-office on 127.0.0.1, and the synchronisation service of a terminal that is online, on box
// files.

// An API client for `baseUrl`, signed in with `token`.
inline std::shared_ptr<tpos::ApiClient>
benchSignedInApi(const QString& baseUrl, const QString& token,
                 std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    tpos::ApiClient::Options options;
    options.baseUrl = baseUrl;
    options.timeout = timeout;
    auto api = std::make_shared<tpos::ApiClient>(options);
    api->setAuthToken(token);
    return api;
}

// The synchronisation service of an online terminal: its queue, invoices and stock on `store`.
inline std::shared_ptr<tpos::SyncService> benchSyncService(std::shared_ptr<tpos::ApiClient> api,
                                                           std::shared_ptr<tpos::BoxOfflineStore> store,
                                                           std::shared_ptr<tpos::OfflineQueue> queue,
                                                           std::shared_ptr<tpos::SystemClock> clock) {
    tpos::SyncService::Collaborators with;
    with.api = std::move(api);
    with.store = store;
    with.queue = std::move(queue);
    with.connectivity = std::make_shared<tpos::ManualConnectivityMonitor>(true);
    with.invoices = std::make_shared<tpos::PosInvoiceLocalRepository>(store);
    with.stock = std::make_shared<tpos::LocalStockRepository>(store, clock);
    with.clock = std::move(clock);
    return std::make_shared<tpos::SyncService>(std::move(with));
}

// A test back-office on a thread of its own, listening on 127.0.0.1, `seed` run on its thread once it
// listens; an API client signed in to it, with a time-out long enough for a whole catalogue.
struct BenchBackofficeOnThread {
    std::unique_ptr<BenchOwnThread<TestBackoffice>> thread;
    std::shared_ptr<tpos::ApiClient> api;

    explicit BenchBackofficeOnThread(const std::function<void(TestBackoffice&)>& seed) {
        QString baseUrl;
        QString token;
        thread = std::make_unique<BenchOwnThread<TestBackoffice>>([] { return new TestBackoffice; });
        thread->run([&](TestBackoffice& server) {
            if (server.listen(0) == 0) return;
            seed(server);
            baseUrl = server.baseUrl();
            token = server.issueToken();
        });
        if (baseUrl.isEmpty()) throw std::runtime_error("the test back-office cannot listen");
        api = benchSignedInApi(baseUrl, token, std::chrono::minutes(10));
    }
};
