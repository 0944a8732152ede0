#include "core/offline/memory_offline_store.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/shift/application/shift_records.h"
#include "features/shift/application/shift_status_controller.h"
#include "support/async_test.h"
#include "support/print_fixtures.h"

#include <gtest/gtest.h>

using namespace tpos;

class ShiftRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shifts = std::make_shared<ShiftStatusController>(
            nullptr, store, std::make_shared<OfflineQueue>(store), ShiftStatusController::Context{});
        invoices = std::make_shared<PosInvoiceLocalRepository>(store);
        records = std::make_unique<ShiftRecords>(shifts, invoices);
    }

    void recordShift(const char* id, const char* openedAt) {
        ShiftState shift;
        shift.shiftId = QString::fromLatin1(id);
        shift.openedAt = UtcTime::parse(QString::fromLatin1(openedAt));
        await(store->put(ShiftStatusController::historyCollection, *shift.shiftId, shift.toJson()));
    }
    void sell(const char* uuid, const char* shiftId, const char* createdAt, long long totalFils,
              const char* status = "paid") {
        Json record = printfx::invoice(uuid);
        record["shift_id"] = shiftId;
        record["created_at"] = createdAt;
        record["total_fils"] = totalFils;
        record["payments"][0]["amount_fils"] = totalFils;
        record["status"] = status;
        await(invoices->save(PosInvoice::fromJson(record)));
    }
    static QStringList idsOf(const std::vector<PosInvoice>& list) {
        QStringList ids;
        for (const PosInvoice& invoice : list)
            ids << invoice.localOfflineUuid;
        return ids;
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<ShiftStatusController> shifts;
    std::shared_ptr<PosInvoiceLocalRepository> invoices;
    std::unique_ptr<ShiftRecords> records;
};

TEST_F(ShiftRecordsTest, DetailsHoldTheShiftAndItsOwnInvoicesNewestFirst) {
    recordShift("17", "2026-12-14T05:00:00Z");
    recordShift("18", "2026-12-15T05:00:00Z");
    sell("a", "17", "2026-12-14T06:00:00Z", 1000);
    sell("b", "17", "2026-12-14T09:00:00Z", 2000, "voided");
    sell("c", "170", "2026-12-14T10:00:00Z", 4000);
    sell("d", "17", "2026-12-14T07:00:00Z", 3000);

    const ShiftRecords::Details details = await(records->details(QStringLiteral("17")));
    ASSERT_TRUE(details.shift);
    EXPECT_EQ(details.shift->shiftId, "17");
    EXPECT_EQ(idsOf(details.invoices), (QStringList{"b", "d", "a"})) << "exact id, voided listed too";

    const ShiftCloseReport report = await(records->closingReport(*details.shift));
    EXPECT_EQ(report.orderCount, 2) << "the voided sale is not counted";
    EXPECT_EQ(report.netSalesTotalFils, 4000);

    const std::vector<ShiftState> history = await(records->history());
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].shiftId, "18");
}

TEST_F(ShiftRecordsTest, AShiftMissingFromTheHistoryHasNoRecordEvenWithInvoices) {
    sell("a", "99", "2026-12-14T06:00:00Z", 1000);
    const ShiftRecords::Details details = await(records->details(QStringLiteral("99")));
    EXPECT_FALSE(details.shift);
    EXPECT_EQ(details.invoices.size(), 1u);
}
