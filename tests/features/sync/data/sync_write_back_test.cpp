#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "features/shift/application/shift_records.h"
#include "features/shift/application/shift_report_payload.h"
#include "features/shift/application/shift_status_controller.h"
#include "support/print_fixtures.h"
#include "support/sync_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

// A shift opened while the back-office could not be reached, on real box files: its sales, the
// synchronisation that tells the terminal the server's number for it, a restart or none, the close,
// and what the shift screens and the printed report then read.
class OfflineShiftWriteBack : public SyncFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = openBoxes();
        SyncFixture::SetUp();
        backoffice->seedDemoStore();
        cashier.id = QStringLiteral("52");
        cashier.name = QStringLiteral("أحمد الكاشير");
        // The demo cashier sells, opens and closes the shift.
        for (EmployeeFlag flag : {EmployeeFlag::sell, EmployeeFlag::openShift, EmployeeFlag::closeShift})
            cashier.permissions[static_cast<std::size_t>(flag)] = true;
        context.posRegister.id = QStringLiteral("11");
        startTerminal();
    }

    std::shared_ptr<OfflineStore> openBoxes() {
        return std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    }

    // The shift controller and the shift screens' reader as the program builds them over the store.
    void startTerminal() {
        ShiftStatusController::Context reads;
        reads.registerContext = [this] { return std::optional<PosBootstrap>(context); };
        reads.activeEmployee = [this] { return std::optional<Employee>(cashier); };
        reads.languageCode = [] { return QStringLiteral("en"); };
        shifts = std::make_shared<ShiftStatusController>(api, store, queue, reads, clock);
        ShiftStatusController::followSync(shifts, *sync);
        records = std::make_shared<ShiftRecords>(shifts, invoices);
        await(shifts->restore());
    }

    // The process ends and starts again over the same box files.
    void restart() {
        await(store->flush());
        sync.reset();
        shifts.reset();
        records.reset();
        queue.reset();
        invoices.reset();
        stock.reset();
        store.reset();
        store = openBoxes();
        rebuild();
        startTerminal();
    }

    // The opening request finds no server (503), so the shift opens under its local id.
    void openOffline() {
        backoffice->script("POST", QStringLiteral("/api/pos/registers/11/open-shift"),
                           TestBackoffice::fail(503, QStringLiteral("unavailable"), QStringLiteral("down")));
        const ShiftOperationResult opened = await(shifts->openShift(10000));
        ASSERT_TRUE(opened.offline);
        ASSERT_TRUE(shifts->state().isOpen());
        localShiftId = *shifts->state().shiftId;
    }

    // A committed cash sale of the shift that is open now, with its queue entry.
    void sell(const QString& uuid, long long totalFils) {
        Json record = printfx::invoice("");
        record["local_offline_uuid"] = uuid;
        record["shift_id"] = shifts->state().shiftId.value_or(QString());
        record["total_fils"] = totalFils;
        record["subtotal_fils"] = totalFils;
        record["paid_amount_fils"] = totalFils;
        record["change_due_fils"] = 0;
        record["payments"][0]["amount_fils"] = totalFils;
        record["payments"][0]["cash_received_fils"] = totalFils;
        record["payments"][0]["change_fils"] = 0;
        record["created_at"] = clock->now().toIsoString();
        const PosInvoice invoice = PosInvoice::fromJson(record);
        await(invoices->save(invoice));
        await(queue->enqueue(QStringLiteral("pos_invoice"), uuid, QStringLiteral("create"),
                             invoice.toSyncPayload(), QStringLiteral("pos_invoice:create:") + uuid));
        clock->advanceSeconds(60);
    }

    // Everything queued reaches the back-office.
    void synchronise() {
        const SyncResult result = await(sync->synchronize(false));
        ASSERT_EQ(result.failed, 0);
        ASSERT_EQ(result.conflicts, 0);
        for (const OfflineQueueEntry& entry : await(queue->all()))
            ASSERT_EQ(entry.status, SyncStatus::synced)
                << entry.entityType.toStdString() << " " << entry.operation.toStdString();
    }

    std::optional<QString> serverShiftId() {
        for (const auto& [key, record] : backoffice->state().pushed.items()) {
            if (record["item"].value("entity_type", "") == "pos_shift" &&
                record["item"].value("operation", "") == "open")
                return QString::number(record["result"]["entity_id"].get<long long>());
        }
        return std::nullopt;
    }

    // What the shift page's history, the details page and the printed report read for the shift:
    // one history row, every sale once.
    void expectOneClosedShiftWithSales(const QString& id, int orders, long long netFils) {
        const std::vector<ShiftState> history = await(records->history());
        ASSERT_EQ(history.size(), 1u) << "one row per shift";
        EXPECT_EQ(history[0].shiftId, id);
        EXPECT_FALSE(history[0].isOpen()) << "the shift's row is closed";

        const ShiftRecords::Details details = await(records->details(id));
        ASSERT_TRUE(details.shift) << "the details page finds the shift";
        EXPECT_EQ(details.invoices.size(), static_cast<std::size_t>(orders)) << "every sale, once";
        const ShiftCloseReport report = ShiftCloseReport::fromInvoices(details.invoices);
        EXPECT_EQ(report.orderCount, orders);
        EXPECT_EQ(report.netSalesTotalFils, netFils);

        ShiftReportPayload::Options options;
        options.now = clock->now();
        options.methodLabel = [](const QString& method) { return method; };
        const Json printed = ShiftReportPayload::build(*details.shift, report, options);
        EXPECT_EQ(printed["order_count"], orders) << "the printed report";
        EXPECT_EQ(printed["shift_number"], toStdString(id));
    }

    QTemporaryDir dir;
    MemorySecureStore secure;
    PosBootstrap context;
    Employee cashier;
    std::shared_ptr<ShiftStatusController> shifts;
    std::shared_ptr<ShiftRecords> records;
    QString localShiftId;
};

TEST_F(OfflineShiftWriteBack, AShiftOpenedAndClosedOfflineKeepsItsSalesOnceItIsSynchronised) {
    openOffline();
    sell(QStringLiteral("inv-a"), 1500);
    sell(QStringLiteral("inv-b"), 2500);
    const ShiftOperationResult closed = await(shifts->closeShift(4000, QString()));
    EXPECT_TRUE(closed.offline);

    synchronise();
    const std::optional<QString> server = serverShiftId();
    ASSERT_TRUE(server);
    expectOneClosedShiftWithSales(*server, 2, 4000);
    // The cash page leads to the details of the id it closed, the local one: the same shift.
    const ShiftRecords::Details byLocalId = await(records->details(localShiftId));
    ASSERT_TRUE(byLocalId.shift);
    EXPECT_EQ(byLocalId.shift->shiftId, *server);
    EXPECT_EQ(byLocalId.invoices.size(), 2u);

    restart();
    expectOneClosedShiftWithSales(*server, 2, 4000);
}

TEST_F(OfflineShiftWriteBack, ARestartBetweenThePushAndTheCloseKeepsTheEarlierSales) {
    openOffline();
    sell(QStringLiteral("inv-a"), 1500);
    synchronise();
    const std::optional<QString> server = serverShiftId();
    ASSERT_TRUE(server);

    restart();
    ASSERT_EQ(shifts->state().shiftId, *server);
    sell(QStringLiteral("inv-b"), 2500);
    const ShiftCloseReport before = await(records->closingReport(shifts->state()));
    EXPECT_EQ(before.orderCount, 2) << "the pre-close summary holds the sales from before the restart";
    EXPECT_EQ(before.netSalesTotalFils, 4000);

    const ShiftOperationResult closed = await(shifts->closeShift(4000, QString()));
    EXPECT_FALSE(closed.offline) << "the server knows the shift and closes it";
    synchronise();
    expectOneClosedShiftWithSales(*server, 2, 4000);
}

TEST_F(OfflineShiftWriteBack, WithoutARestartTheCloseRunsUnderTheServersShift) {
    openOffline();
    sell(QStringLiteral("inv-a"), 1500);
    synchronise();
    const std::optional<QString> server = serverShiftId();
    ASSERT_TRUE(server);
    EXPECT_EQ(shifts->state().shiftId, *server) << "the shift in memory answers to the server's number";

    sell(QStringLiteral("inv-b"), 2500);
    const ShiftCloseReport before = await(records->closingReport(shifts->state()));
    EXPECT_EQ(before.orderCount, 2);

    const ShiftOperationResult closed = await(shifts->closeShift(4000, QString()));
    EXPECT_FALSE(closed.offline) << "closed on the server, under its number";
    EXPECT_EQ(backoffice->lastRequest().rawPath,
              QByteArray("/api/pos/shifts/" + server->toUtf8() + "/close"));
    synchronise();
    expectOneClosedShiftWithSales(*server, 2, 4000);

    restart();
    expectOneClosedShiftWithSales(*server, 2, 4000);
    EXPECT_FALSE(shifts->state().isOpen());
}
