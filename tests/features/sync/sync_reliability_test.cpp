#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "features/invoices/application/invoice_adjustment_service.h"
#include "features/invoices/application/local_sale_completion.h"
#include "features/invoices/application/sale_commit_recovery.h"
#include "features/invoices/data/sale_commit_repository.h"
#include "support/failing_offline_store.h"
#include "support/sync_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace tpos;

namespace {

// The client gives up long before a delayed answer arrives, so a delay is a time-out.
constexpr std::chrono::milliseconds kClientTimeout{300};
constexpr int kLateMs = 700;

QString numberedUuid(const char* prefix, int n) {
    return QStringLiteral("%1-0000-4000-8000-%2").arg(QLatin1String(prefix)).arg(n, 12, 10, QLatin1Char('0'));
}

PosInvoice cashSale(const QString& uuid, Fils total, UtcTime at) {
    PosInvoice invoice;
    invoice.localOfflineUuid = uuid;
    invoice.deviceId = QStringLiteral("12");
    CartItem line;
    line.productId = QStringLiteral("P");
    line.name = line.nameAr = line.nameEn = line.productId;
    line.quantity = 1;
    line.unitPriceFils = total;
    line.trackInventory = false;
    invoice.items = {line};
    invoice.subtotalFils = total;
    invoice.totalFils = total;
    invoice.paidAmountFils = total;
    PosPayment cash;
    cash.method = QStringLiteral("cash");
    cash.amountFils = total;
    invoice.payments = {cash};
    invoice.createdAt = at;
    return invoice;
}

Employee supervisor() {
    Employee employee;
    employee.id = QStringLiteral("e-1");
    employee.name = QStringLiteral("Huda");
    employee.permissions[static_cast<std::size_t>(EmployeeFlag::voidOrders)] = true;
    employee.permissions[static_cast<std::size_t>(EmployeeFlag::refund)] = true;
    return employee;
}

// One run of the terminal process over the box files: its store (which can be "killed" at a
// chosen write) and the services the process builds on it.
struct Process {
    std::shared_ptr<BoxOfflineStore> boxes;
    std::shared_ptr<tpos::testing::FailingOfflineStore> store;
    std::shared_ptr<OfflineQueue> queue;
    std::shared_ptr<PosInvoiceLocalRepository> invoices;
    std::shared_ptr<LocalStockRepository> stock;
    std::shared_ptr<SaleCommitRepository> commits;
    std::shared_ptr<LocalSaleCompletion> completion;
    std::shared_ptr<InvoiceAdjustmentService> adjustments;
    std::shared_ptr<SyncService> sync;
};

enum class Fault { none, dropped, error500, error503, late, acceptedThenDropped, acceptedThenLate };

BackofficeReply replyFor(Fault fault) {
    switch (fault) {
    case Fault::dropped: return BackofficeReply{503, {}, "application/json", 0, true};
    case Fault::error500: return TestBackoffice::fail(500, "server_error", "Server error");
    case Fault::error503: return TestBackoffice::fail(503, "maintenance", "Down for maintenance");
    case Fault::late: return BackofficeReply{503, {}, "application/json", kLateMs, true};
    case Fault::acceptedThenDropped: return BackofficeReply{0, {}, "application/json", 0, true};
    case Fault::acceptedThenLate: return BackofficeReply{0, {}, "application/json", kLateMs, false};
    case Fault::none: break;
    }
    return BackofficeReply{};
}

} // namespace

// Sales, voids, refunds, shift and customer changes go to the back-office over loopback HTTP while
// it drops connections, fails, answers too late or takes a push and loses the answer, and while the
// terminal is killed at random writes and started again over the same encrypted files. Once the
// network is healthy, everything must be on the server once, with the server's numbers kept.
class SyncReliability : public SyncFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SyncFixture::SetUp();
        api = makeClient(backoffice->baseUrl(), kClientTimeout);
        api->setAuthToken(backoffice->issueToken());
        // Pulls are counted as this terminal makes them, each one once it is answered, has failed or
        // has been given up. What the back-office receives is no measure: a pull given up in one round
        // can still reach it in a later one while a loaded machine holds its socket unread.
        pullCounter = QObject::connect(&api->httpClient(), &QNetworkAccessManager::finished,
                                       [this](QNetworkReply* reply) {
                                           if (reply->url().path() == QLatin1String("/api/pos/sync/pull"))
                                               ++pullsMade;
                                       });
    }

    void TearDown() override {
        QObject::disconnect(pullCounter);
        SyncFixture::TearDown();
    }

    void start() {
        process = {};
        process.boxes = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
        process.store = std::make_shared<tpos::testing::FailingOfflineStore>(process.boxes);
        Process& p = process;
        p.queue = std::make_shared<OfflineQueue>(p.store, uuidV4, clock);
        p.invoices = std::make_shared<PosInvoiceLocalRepository>(p.store);
        p.stock = std::make_shared<LocalStockRepository>(p.store, clock);
        p.commits = std::make_shared<SaleCommitRepository>(p.store, clock);
        p.completion =
            std::make_shared<LocalSaleCompletion>(p.store, p.commits, p.invoices, p.stock, p.queue, clock);
        p.adjustments = std::make_shared<InvoiceAdjustmentService>(
            p.store, [] { return std::optional<Employee>(supervisor()); }, uuidV4, clock);
        SyncService::Collaborators with;
        with.api = api;
        with.store = p.store;
        with.queue = p.queue;
        with.connectivity = connectivity;
        with.invoices = p.invoices;
        with.stock = p.stock;
        with.clock = clock;
        p.sync = std::make_shared<SyncService>(with, SyncService::Limits{.batchSize = 4, .maxBatches = 100});
        // What the process does before anything else.
        await(recoverSaleCommits(p.store, p.commits, p.completion));
        const InvoiceAdjustmentRecovery recovered = await(p.adjustments->recoverPending());
        EXPECT_EQ(recovered.failed, 0);
    }

    // The process dies: what it wrote is on disk (the system had it), nothing more gets there.
    void restart() {
        await(process.boxes->flush());
        start();
    }

    void sell() {
        const int n = ++sales;
        LocalSaleCommit commit;
        commit.cartSessionId = QStringLiteral("cart-%1").arg(n);
        commit.invoice = cashSale(numberedUuid("aaaaaaaa", n), 500 + 250 * (n % 7), clock->now());
        commit.createdAt = clock->now();
        clock->advanceMillis(1);
        if (await(process.commits->prepare(commit))) sold.push_back(commit.invoice.localOfflineUuid);
        await(process.completion->complete(commit));
    }

    void adjust(std::mt19937& random) {
        std::vector<QString> open;
        for (const QString& uuid : sold)
            if (!adjusted.contains(uuid)) open.push_back(uuid);
        if (open.empty()) return sell();
        const QString uuid = open[random() % open.size()];
        const std::optional<PosInvoice> invoice = await(process.invoices->find(uuid));
        if (!invoice) return; // the sale died before its invoice was stored; recovery will store it
        adjusted.insert(uuid);
        if (random() % 2 == 0) {
            await(process.adjustments->voidInvoice(*invoice, QStringLiteral("customer left")));
        } else {
            await(process.adjustments->refundInvoice(250, *invoice, QStringLiteral("damaged")));
        }
    }

    // A shift opened or closed, or a customer saved, queued the way their owners queue them.
    void queueChange(bool shift) {
        const int n = ++changes;
        Json payload = Json::object();
        if (shift) {
            const QString id = numberedUuid("bbbbbbbb", (n + 1) / 2);
            payload["local_uuid"] = id;
            payload["register_id"] = 11;
            await(process.queue->enqueue(QStringLiteral("pos_shift"), id,
                                         n % 2 ? QStringLiteral("open") : QStringLiteral("close"), payload));
        } else {
            const QString id = numberedUuid("cccccccc", n);
            payload["uuid"] = id;
            payload["name"] = "عميل";
            await(process.queue->enqueue(QStringLiteral("pos_customer"), id, QStringLiteral("create"),
                                         payload,
                                         QStringLiteral("pos_customer:") + id + QStringLiteral(":1")));
        }
    }

    QTemporaryDir dir;
    MemorySecureStore secure;
    Process process;
    int sales = 0;
    int changes = 0;
    int pullsMade = 0;
    QMetaObject::Connection pullCounter;
    std::vector<QString> sold; // sales whose commit was recorded: each must reach the server
    std::set<QString> adjusted;
};

TEST_F(SyncReliability, EveryOperationReachesTheServerOnceThroughFaultsAndKills) {
    // Another seed explores other interleavings: TPOS_SYNC_SEED=n.
    const unsigned seed = qEnvironmentVariableIsSet("TPOS_SYNC_SEED")
                              ? static_cast<unsigned>(qEnvironmentVariableIntValue("TPOS_SYNC_SEED"))
                              : 1u;
    std::mt19937 random(seed);
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    start();

    int kills = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const auto fault = static_cast<Fault>(random() % 7);
        if (fault != Fault::none)
            backoffice->script("POST", "/api/pos/sync/push", replyFor(fault),
                               random() % 4 == 0 ? -1 : 1 + random() % 3);
        // A kill lands either among the operations or inside the run that follows them.
        const bool kill = random() % 2 == 0;
        const bool killInRun = kill && random() % 2 == 0;
        if (kill && !killInRun) process.store->failFromWrite(1 + static_cast<int>(random() % 30));

        bool died = false;
        const int operations = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < operations && !died; ++i) {
            try {
                switch (random() % 6) {
                case 0:
                case 1:
                case 2: sell(); break;
                case 3: adjust(random); break;
                case 4: queueChange(true); break;
                default: queueChange(false); break;
                }
            } catch (const std::exception&) {
                ASSERT_TRUE(kill) << "an operation failed on a healthy store";
                died = true;
            }
        }

        if (!died) {
            // Two callers at once share one run: the pull (healthy here) is asked at most once.
            const int pullsBefore = pullsMade;
            if (killInRun) process.store->failFromWrite(1 + static_cast<int>(random() % 12));
            auto first = process.sync->synchronize(false);
            auto second = process.sync->synchronize(false);
            std::optional<SyncResult> a, b;
            try {
                a = await(std::move(first));
            } catch (const std::exception&) {
                ASSERT_TRUE(kill) << "a run failed on a healthy store";
                died = true;
            }
            try {
                b = await(std::move(second));
            } catch (const std::exception&) {
                died = true;
            }
            EXPECT_EQ(a.has_value(), b.has_value()) << "both callers see the same run";
            if (a && b) EXPECT_EQ(*a, *b);
            EXPECT_LE(pullsMade - pullsBefore, 1) << "runs overlapped";
        }

        backoffice->clearScripts();
        if (died) {
            ++kills;
            restart();
        } else {
            process.store->heal();
        }
        clock->advanceSeconds(SyncQueueService::backoffCapSeconds + 1);
    }
    EXPECT_GT(kills, 0) << "the seed never killed the terminal";

    // The network is healthy again: everything drains.
    restart();
    std::vector<OfflineQueueEntry> entries;
    for (int attempt = 0; attempt < 10; ++attempt) {
        await(process.sync->synchronize(false));
        entries = await(process.queue->all());
        if (std::all_of(entries.begin(), entries.end(),
                        [](const OfflineQueueEntry& e) { return e.status == SyncStatus::synced; }))
            break;
        clock->advanceSeconds(SyncQueueService::backoffCapSeconds + 1);
    }

    // Nothing is blocked.
    for (const OfflineQueueEntry& entry : entries)
        EXPECT_EQ(entry.status, SyncStatus::synced) << entry.idempotencyKey.toStdString() << " "
                                                    << entry.errorMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(await(process.commits->unfinished()).empty());
    EXPECT_TRUE(await(process.store->getAllEntries(InvoiceAdjustmentRepository::collection)).empty());

    // Every queued operation is on the server, under its own key, and nothing else is.
    const BackofficeJson& pushed = backoffice->state().pushed;
    std::set<std::string> keys;
    for (const OfflineQueueEntry& entry : entries) {
        keys.insert(entry.idempotencyKey.toStdString());
        EXPECT_TRUE(pushed.contains(entry.idempotencyKey.toStdString()))
            << entry.idempotencyKey.toStdString();
    }
    EXPECT_EQ(keys.size(), entries.size()) << "one entry per operation";
    EXPECT_EQ(pushed.size(), keys.size()) << "the server holds an operation the terminal does not know";

    // Each sale once, and at most one void or refund of it (the test asks for one at most).
    std::map<std::pair<std::string, std::string>, int> perInvoice;
    for (const auto& [key, record] : pushed.items()) {
        const BackofficeJson& item = record["item"];
        if (item["entity_type"] != "pos_invoice") continue;
        const std::string invoice = item["payload"].value("local_offline_uuid", std::string());
        const std::string kind = item["operation"] == "create" ? "sale" : "adjustment";
        ++perInvoice[{invoice, kind}];
    }
    for (const auto& [what, count] : perInvoice)
        EXPECT_EQ(count, 1) << what.first << " " << what.second;

    // Every recorded sale is on the server, and every stored invoice holds the number it was given.
    for (const QString& uuid : sold)
        EXPECT_EQ((perInvoice[{uuid.toStdString(), "sale"}]), 1) << uuid.toStdString();
    std::map<std::string, std::string> numbers; // invoice -> the server's number
    for (const auto& [key, record] : pushed.items()) {
        if (record["item"]["entity_type"] == "pos_invoice" && record["item"]["operation"] == "create")
            numbers[record["item"]["entity_uuid"].get<std::string>()] = record["result"]["invoice_number"];
    }
    const auto stored = await(process.invoices->all());
    EXPECT_GE(stored.size(), sold.size());
    for (const PosInvoice& invoice : stored) {
        const std::string uuid = invoice.localOfflineUuid.toStdString();
        ASSERT_TRUE(numbers.contains(uuid)) << uuid << " was never sent";
        EXPECT_EQ(invoice.invoiceNumber.value_or(QString()).toStdString(), numbers[uuid]) << uuid;
    }
    EXPECT_GT(sold.size(), 10u);
    EXPECT_FALSE(adjusted.empty());
}
