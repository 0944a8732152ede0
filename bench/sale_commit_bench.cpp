#include "bench_past_sales.h"
#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "core/utils/wait_for.h"
#include "features/invoices/application/pos_invoice_controller.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tpos;

namespace {

OfflineSaleRequest cashSale(Fils total) {
    OfflineSaleRequest request;
    request.cashierId = QStringLiteral("11");
    request.cashierName = QStringLiteral("Cashier");
    request.deviceId = QStringLiteral("12");
    request.registerId = QStringLiteral("13");
    request.shiftId = QStringLiteral("14");
    request.merchantId = QStringLiteral("15");
    request.storeId = QStringLiteral("16");
    request.posMode = PosMode::retailScanner;
    PosPayment cash;
    cash.method = QStringLiteral("cash");
    cash.amountFils = total;
    request.payments = {cash};
    request.paidAmountFils = total;
    return request;
}

// A terminal whose box files already hold N past sales: invoice, completed commit and synced
// queue entry for each.
struct Terminal {
    QTemporaryDir dir;
    MemorySecureStore secure;
    std::shared_ptr<BoxOfflineStore> store;
    std::unique_ptr<PosInvoiceController> controller;

    explicit Terminal(int pastSales) {
        store = std::make_shared<BoxOfflineStore>(tpos::waitFor(OfflineDatabase::open(secure, dir.path())));
        auto clock = std::make_shared<SystemClock>();
        auto commits = std::make_shared<SaleCommitRepository>(store, clock);
        auto invoices = std::make_shared<PosInvoiceLocalRepository>(store);
        auto stock = std::make_shared<LocalStockRepository>(store, clock);
        auto queue = std::make_shared<OfflineQueue>(store, uuidV4, clock);

        benchStorePastSales(*store, pastSales);
        Json context = Json::object();
        context["offline_settings"] =
            Json::parse(R"({"queue_device_id":12,"queue_ticket_slot":1,"queue_timezone_offset_minutes":0})");
        tpos::waitFor(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), context));
        tpos::waitFor(store->flush());
        tpos::waitFor(queue->index()); // built at start-up, not by the first sale

        PosInvoiceController::Services services;
        services.commits = commits;
        services.stock = stock;
        services.completion =
            std::make_shared<LocalSaleCompletion>(store, commits, invoices, stock, queue, clock);
        services.queueNumbers = std::make_shared<PosQueueNumberService>(store, clock);
        services.clock = clock;
        controller = std::make_unique<PosInvoiceController>(std::move(services));
    }
};

} // namespace

// One 5-line retail cash sale, from the paid cart to the writes on disk (queue number, commit
// record, invoice, stock movements, queue entry, disk sync), on a terminal holding N past sales.
static void BM_SaleCommit(benchmark::State& state) {
    Terminal terminal(static_cast<int>(state.range(0)));
    const Fils total = benchFiveLineCart(QString()).totalFils();
    int sale = 0;
    for (auto _ : state) {
        if (sale > 0 && sale % 90'000 == 0) {
            // Queue numbers stop at 99,999 a day; start the day again outside the timing.
            state.PauseTiming();
            const QString today =
                QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyy-MM-dd"));
            tpos::waitFor(
                terminal.store->setMetadata(QStringLiteral("pos_queue_sequence:12:") + today, Json(0)));
            state.ResumeTiming();
        }
        const Cart cart = benchFiveLineCart(QStringLiteral("bench-%1").arg(sale++));
        PosInvoice invoice = tpos::waitFor(terminal.controller->createOffline(cart, cashSale(total)));
        benchmark::DoNotOptimize(invoice);
    }
}
BENCHMARK(BM_SaleCommit)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor of any durable write on this disk: 64 bytes appended and fdatasync'd.
static void BM_Fdatasync(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + QStringLiteral("/floor.bin")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) {
        state.SkipWithError("cannot open the file");
        return;
    }
    char block[64] = {};
    for (auto _ : state) {
        if (::write(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block) || ::fdatasync(fd) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    ::close(fd);
}
BENCHMARK(BM_Fdatasync)->Unit(benchmark::kMicrosecond);
