#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "core/utils/wait_for.h"
#include "shared/services/printing/documents/print_job_payloads.h"
#include "shared/services/printing/runs/print_job_store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tpos;

namespace {

// Sale n as the receipt printer freezes it: five lines, cash paid.
Json indexedReceiptInvoice(int n) {
    Json invoice = Json::object();
    invoice["local_offline_uuid"] = toStdString(QStringLiteral("inv-%1").arg(n));
    invoice["queue_number"] = toStdString(QStringLiteral("26001-T001-%1").arg(n, 5, 10, QLatin1Char('0')));
    invoice["register_name"] = "Front";
    invoice["cashier_name"] = "Sara";
    Json lines = Json::array();
    for (int l = 0; l < 5; ++l) {
        Json line = Json::object();
        line["product_id"] = "p" + std::to_string(l);
        line["name"] = "Chicken Shawarma " + std::to_string(l);
        line["name_ar"] = "شاورما دجاج " + std::to_string(l);
        line["name_en"] = "Chicken Shawarma " + std::to_string(l);
        line["unit_price_fils"] = 1250;
        line["modifier_unit_fils"] = 0;
        line["effective_unit_price_fils"] = 1250;
        line["quantity"] = 1 + l % 3;
        line["category_id"] = "7";
        line["sku"] = "SKU-" + std::to_string(l);
        line["barcode"] = "628100000031" + std::to_string(l);
        line["note"] = nullptr;
        line["modifiers"] = Json::array();
        lines.push_back(std::move(line));
    }
    invoice["items"] = std::move(lines);
    invoice["subtotal_fils"] = 11250;
    invoice["total_fils"] = 11250;
    invoice["paid_amount_fils"] = 12000;
    invoice["change_due_fils"] = 750;
    invoice["payment_method"] = "cash";
    invoice["payments"] = Json::array({Json::object(
        {{"method", "cash"}, {"amount_fils", 11250}, {"cash_received_fils", 12000}, {"change_fils", 750}})});
    invoice["status"] = "paid";
    invoice["created_at"] = "2026-03-01T10:15:00.000Z";
    invoice["service_type"] = "dineIn";
    return invoice;
}

// A terminal on real box files whose print queue holds N receipts of a busy month: most printed,
// some failed, a few waiting.
struct StoredPrintJobs {
    QTemporaryDir dir;
    MemorySecureStore secure;
    std::shared_ptr<BoxOfflineStore> store;
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();

    explicit StoredPrintJobs(int jobs) {
        store = std::make_shared<BoxOfflineStore>(tpos::waitFor(OfflineDatabase::open(secure, dir.path())));
        ReceiptContext context;
        context.settings = ReceiptSettings::defaults();
        context.store = Json::object(
            {{"name", "Tarvelo Café"}, {"name_ar", "مقهى تارفيلو"}, {"phone_e164", "+96550001234"}});
        const PosPrinter printer(QStringLiteral("p1"), QStringLiteral("Front counter"),
                                 QStringLiteral("network"), QStringLiteral("tcp://127.0.0.1:9"),
                                 Json::object({{"paper_size", "80mm"}}), true);
        const Json settings = ReceiptSettings::overlay(context.settings, printer.settings());
        const UtcTime start = clock->now().addSeconds(-jobs * 60LL);
        for (int n = 0; n < jobs; ++n) {
            LocalPrintJob job;
            job.id = QStringLiteral("receipt:inv-%1:p1").arg(n);
            job.invoiceReference = QStringLiteral("inv-%1").arg(n);
            job.printerId = printer.id();
            job.payload = PrintJobPayloads::receiptJob(
                PrintableInvoice(indexedReceiptInvoice(n), QStringLiteral("1-%1").arg(n)), context, settings,
                printer);
            job.createdAt = start.addSeconds(n * 60LL);
            job.attemptCount = 1;
            job.lastAttemptAt = job.createdAt.addSeconds(1);
            if (n % 50 == 7) {
                job.status = LocalPrintJobStatus::failed;
                job.lastError = QStringLiteral("Printer \"Front counter\" did not answer");
                job.uncertainResult = true;
            } else if (n >= jobs - 3) {
                job.status = LocalPrintJobStatus::pending;
                job.attemptCount = 0;
                job.lastAttemptAt.reset();
            } else {
                job.status = LocalPrintJobStatus::completed;
                job.completedAt = job.createdAt.addSeconds(2);
            }
            tpos::waitFor(store->put(LocalPrintJob::collection, job.id, job.toJson()));
        }
        tpos::waitFor(store->flush());
    }
};

} // namespace

// Building the print queue's status index from N stored jobs, as the first print run after start-up
// does.
static void BM_PrintJobIndex(benchmark::State& state) {
    StoredPrintJobs jobs(static_cast<int>(state.range(0)));
    PrintJobStore store(jobs.store, jobs.clock);
    for (auto _ : state)
        tpos::waitFor(store.reload());
}
BENCHMARK(BM_PrintJobIndex)->Arg(20000)->Unit(benchmark::kMillisecond);

// The floor of that: reading the same N records out of the open store, each copied out as its
// stored text, without decoding them.
static void BM_PrintJobRead(benchmark::State& state) {
    StoredPrintJobs jobs(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> records;
        records.reserve(static_cast<std::size_t>(state.range(0)));
        tpos::waitFor(jobs.store->visitTexts(
            LocalPrintJob::collection,
            [&records](std::string_view key, std::string_view text) { records.emplace_back(key, text); }));
        bytes = 0;
        for (const auto& record : records)
            bytes += record.second.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["record_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_PrintJobRead)->Arg(20000)->Unit(benchmark::kMillisecond);
