#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "support/failing_offline_store.h"
#include "support/sync_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

class SyncRestart : public SyncFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = openBoxes();
        SyncFixture::SetUp();
    }
    std::shared_ptr<OfflineStore> openBoxes() {
        return std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    }

    QTemporaryDir dir;
    MemorySecureStore secure;
};

TEST_F(SyncRestart, ACrashAfterTheServerAnsweredNeitherLosesTheNumberNorSendsTheSaleTwice) {
    const auto sale = addSale(QStringLiteral("inv-1"));
    await(store->flush());
    // The box store until the first attempt to mark a queue entry synced: the process "dies" there,
    // between writing the server's answer into the invoice and marking the entry, and writes nothing
    // more.
    using tpos::testing::StoreCall;
    auto crashing = std::make_shared<tpos::testing::FailingOfflineStore>(store);
    auto crashed = std::make_shared<bool>(false);
    crashing->beforeCall = [crashed](const StoreCall& call) {
        const bool write = call.kind == StoreCall::Kind::put || call.kind == StoreCall::Kind::remove ||
                           call.kind == StoreCall::Kind::setMetadata;
        if (call.is(StoreCall::Kind::put, QStringLiteral("sync_queue")) &&
            call.record->value("status", "") == "synced")
            *crashed = true;
        if (*crashed && write) throw std::runtime_error("power cut");
    };
    store = crashing;
    rebuild();

    EXPECT_THROW(await(sync->synchronize(false)), std::runtime_error) << "a store failure ends the run";
    EXPECT_TRUE(*crashed);
    await(store->flush());

    // The terminal starts again on the same box files.
    store.reset();
    crashing.reset();
    sync.reset();
    queue.reset();
    invoices.reset();
    stock.reset();
    store = openBoxes();
    rebuild();

    const BackofficeJson first = backoffice->state().pushed["pos_invoice:create:inv-1"]["result"];
    EXPECT_EQ(invoice("inv-1")["invoice_number"], first["invoice_number"]) << "written before the crash";
    EXPECT_EQ(entry(sale).status, SyncStatus::syncing) << "left half-done";

    EXPECT_EQ(await(sync->synchronize(false)).pushed, 1);
    EXPECT_EQ(entry(sale).status, SyncStatus::synced);
    EXPECT_EQ(backoffice->state().pushed.size(), 1u) << "the server took the sale once";
    EXPECT_EQ(invoice("inv-1")["invoice_number"], first["invoice_number"]);
    EXPECT_EQ(backoffice->requestsTo("/api/pos/sync/push").size(), 2);
}
