#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_queue.h"
#include "features/dashboard/application/dashboard_data.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/shift/application/shift_status_controller.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tpos;

namespace {

struct Line {
    const char* method;
    Fils amount;
};

PosInvoice invoice(Fils total, Fils refunded, std::initializer_list<Line> lines,
                   PosInvoiceStatus status = PosInvoiceStatus::paid, const char* shift = "7") {
    PosInvoice sale;
    sale.shiftId = QString::fromLatin1(shift);
    sale.totalFils = total;
    sale.refundedAmountFils = refunded;
    sale.status = status;
    for (const Line& line : lines) {
        PosPayment payment;
        payment.method = QString::fromLatin1(line.method);
        payment.amountFils = line.amount;
        sale.payments.push_back(payment);
    }
    return sale;
}

OfflineQueueEntry entry(SyncStatus status) {
    OfflineQueueEntry queued;
    queued.status = status;
    return queued;
}

} // namespace

TEST(DashboardFigures, FiguresOfTheShiftsInvoices) {
    struct Case {
        const char* why;
        std::vector<PosInvoice> invoices;
        DashboardFigures expected;
    };
    const std::vector<Case> cases = {
        {"nothing sold", {}, {0, 0, 0, 0, 0}},
        {"a cash sale", {invoice(1500, 0, {{"cash", 1500}})}, {1500, 1, 1500, 0, 0}},
        {"split tender after a partial refund: shares of the net",
         {invoice(10000, 4000, {{"cash", 6000}, {"knet", 4000}})},
         {6000, 1, 3600, 2400, 0}},
        {"halves round away from zero, each share on its own",
         {invoice(2, 1, {{"cash", 1}, {"card", 1}})},
         {1, 1, 1, 1, 0}},
        {"a voided invoice counts and adds nothing",
         {invoice(5000, 0, {{"cash", 5000}}, PosInvoiceStatus::voided)},
         {0, 1, 0, 0, 0}},
        {"a full refund leaves nothing",
         {invoice(3000, 3000, {{"knet", 3000}}, PosInvoiceStatus::refunded)},
         {0, 1, 0, 0, 0}},
        {"refunds beyond the total are clamped", {invoice(1000, 1500, {{"cash", 1000}})}, {0, 1, 0, 0, 0}},
        {"'other' and card count with KNET; method codes are trimmed and lower-cased",
         {invoice(3000, 0, {{" Other ", 1000}, {"CARD", 1000}, {"knet", 1000}})},
         {3000, 1, 0, 3000, 0}},
        {"a custom method counts in sales only", {invoice(2000, 0, {{"talabat", 2000}})}, {2000, 1, 0, 0, 0}},
        {"the code older sales stored for KNET is none of the figures' codes: sales only",
         {invoice(2000, 0, {{"knet_manual", 2000}})},
         {2000, 1, 0, 0, 0}},
        {"KNET, and card with other, are two shares each rounded on its own",
         {invoice(4, 2, {{"cash", 2}, {"knet", 1}, {"card", 1}})},
         {2, 1, 1, 2, 0}},
        {"a zero invoice", {invoice(0, 0, {{"cash", 0}})}, {0, 1, 0, 0, 0}},
        {"shares of thirds",
         {invoice(1000, 0, {{"cash", 333}, {"knet", 333}, {"card", 334}})},
         {1000, 1, 333, 667, 0}},
    };
    for (const Case& c : cases) {
        DashboardData data;
        data.invoices = c.invoices;
        EXPECT_EQ(DashboardFigures::of(data), c.expected) << c.why;
    }
}

// Large sales are counted exactly; a figure whose sum leaves the range of fils has no value (the
// page shows a dash for it), never a wrapped or capped amount.
TEST(DashboardFigures, FiguresAtTheEdgeOfTheRange) {
    constexpr Fils fourMillionDinars = 4'000'000'000; // in fils
    constexpr Fils half = std::numeric_limits<Fils>::max() / 2 + 1;
    struct Case {
        const char* why;
        std::vector<PosInvoice> invoices;
        DashboardFigures expected;
    };
    const std::vector<Case> cases = {
        {"a cash sale of 4,000,000 KWD",
         {invoice(fourMillionDinars, 0, {{"cash", fourMillionDinars}})},
         {fourMillionDinars, 1, fourMillionDinars, 0, 0}},
        {"the same split and partly refunded: exact shares",
         {invoice(fourMillionDinars, 1'000'000'000, {{"cash", 3'000'000'000}, {"knet", 1'000'000'000}})},
         {3'000'000'000, 1, 2'250'000'000, 750'000'000, 0}},
        {"one sale at the very top of the range",
         {invoice(std::numeric_limits<Fils>::max(), 0, {{"card", std::numeric_limits<Fils>::max()}})},
         {std::numeric_limits<Fils>::max(), 1, 0, std::numeric_limits<Fils>::max(), 0}},
        {"two sales whose sum leaves the range",
         {invoice(half, 0, {{"cash", half}}), invoice(half, 0, {{"cash", half}})},
         {std::nullopt, 2, std::nullopt, 0, 0}},
        {"KNET and card together leave it",
         {invoice(half, 0, {{"knet", half}}), invoice(half, 0, {{"card", half}})},
         {std::nullopt, 2, 0, std::nullopt, 0}},
    };
    for (const Case& c : cases) {
        DashboardData data;
        data.invoices = c.invoices;
        EXPECT_EQ(DashboardFigures::of(data), c.expected) << c.why;
    }
}

TEST(DashboardFigures, PendingOperationsArePendingAndFailedEntries) {
    DashboardData data;
    for (SyncStatus status : {SyncStatus::pending, SyncStatus::pending, SyncStatus::pending,
                              SyncStatus::failed, SyncStatus::blocked, SyncStatus::blocked,
                              SyncStatus::synced, SyncStatus::syncing, SyncStatus::conflict})
        data.queue.push_back(entry(status));
    EXPECT_EQ(DashboardFigures::of(data).pendingOperations, 4);
}

// The data holder over a real store: the invoices of the shift the shift state names, open or
// closed, none without a shift id; computed again when the shift changes.
TEST(DashboardDataController, ReadsTheInvoicesOfTheCurrentShiftAndFollowsTheShift) {
    auto store = std::make_shared<MemoryOfflineStore>();
    auto invoices = std::make_shared<PosInvoiceLocalRepository>(store);
    auto queue = std::make_shared<OfflineQueue>(store);
    auto shift =
        std::make_shared<ShiftStatusController>(nullptr, store, queue, ShiftStatusController::Context{});
    const auto save = [&](const char* uuid, PosInvoice sale) {
        sale.localOfflineUuid = QString::fromLatin1(uuid);
        await(invoices->save(sale));
    };
    save("a", invoice(1000, 0, {{"cash", 1000}}, PosInvoiceStatus::paid, "7"));
    save("b", invoice(2500, 0, {{"knet", 2500}}, PosInvoiceStatus::paid, "8"));
    save("c", invoice(500, 0, {{"bank_card", 500}}, PosInvoiceStatus::paid, "8"));
    await(queue->enqueue(QStringLiteral("pos_invoice"), QStringLiteral("a"), QStringLiteral("create"),
                         Json::object(), QStringLiteral("pos_invoice:create:a")));
    DashboardDataController data({invoices, queue, shift, nullptr});
    const auto figures = [&] {
        EXPECT_TRUE(waitUntil([&] { return data.state().kind() == DashboardDataState::Kind::data; }));
        return DashboardFigures::of(*data.state().value());
    };
    await(data.compute());
    EXPECT_EQ(figures(), (DashboardFigures{0, 0, 0, 0, 1}))
        << "no shift id: no invoices, the queue still counts";

    const auto setShift = [&](const char* id, bool closed) {
        ShiftState state;
        state.shiftId = QString::fromLatin1(id);
        state.openedAt = UtcTime::fromMillis(1'700'000'000'000);
        if (closed) state.closedAt = UtcTime::fromMillis(1'700'000'100'000);
        await(store->put(ShiftStatusController::currentCollection, ShiftStatusController::currentKey,
                         state.toJson()));
        await(shift->restore());
    };
    setShift("8", false);
    EXPECT_TRUE(waitUntil([&] {
        return data.state().hasValue() && data.state().value()->invoices.size() == 2 &&
               data.state().value()->invoices[0].shiftId == QLatin1String("8");
    })) << "the shift changed: computed again";
    EXPECT_EQ(figures(), (DashboardFigures{3000, 2, 0, 2500, 1})) << "a store's own method in sales only";
    setShift("7", true);
    EXPECT_TRUE(waitUntil([&] {
        return data.state().hasValue() && !data.state().value()->invoices.empty() &&
               data.state().value()->invoices[0].shiftId == QLatin1String("7");
    }));
    EXPECT_EQ(figures().cashFils, 1000) << "a closed shift's figures still show";
}
