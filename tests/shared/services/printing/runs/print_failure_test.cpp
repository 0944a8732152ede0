#include "shared/services/printing/runs/print_failure.h"

#include "core/offline/memory_offline_store.h"
#include "core/utils/lan_address.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "support/async_test.h"
#include "support/print_fixtures.h"
#include "support/sample_print_payloads.h"

#include <gtest/gtest.h>

using namespace tpos;

// The values a failure names are stored at most 300 characters long, as its text is: a printer
// address of a thousand characters fails its job with the address's start, and a record written
// before the limit (or by hand) reads back cut the same way, a value that is not a text as its JSON.
TEST(PrintFailureValues, AreStoredAndReadBackAtMost300CharactersLong) {
    auto store = std::make_shared<MemoryOfflineStore>();
    PrintJobStore jobs(store, std::make_shared<SystemClock>());
    const QString longName(1000, u'p');
    const struct {
        const char* id;
        QString uri;
        const char* code;
        const char* value;
    } written[] = {
        {"long-host", QStringLiteral("tcp://%1.local:9100").arg(longName), LanAddress::nameTooLong, "host"},
        {"long-scheme", longName + QStringLiteral("://127.0.0.1"), PrintFailure::connectionUnsupported,
         "scheme"},
    };
    for (const auto& w : written) {
        LocalPrintJob job;
        job.id = QString::fromLatin1(w.id);
        job.type = QStringLiteral("receipt");
        job.payload = test::receiptPayload("en");
        const QByteArray uri = w.uri.toUtf8();
        job.payload["printer"] = printfx::printer("p1", "Front", Json::object(), uri.constData());
        await(jobs.put(job));
    }
    auto run = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>(),
                                          std::make_shared<SystemClock>());
    EXPECT_EQ(await(run->printPendingJobs()), 0);
    for (const auto& w : written) {
        SCOPED_TRACE(w.id);
        const LocalPrintJob failed = *await(jobs.find(QString::fromLatin1(w.id)));
        ASSERT_EQ(failed.lastError, QLatin1String(w.code));
        const Json& stored = failed.lastErrorValues[w.value];
        ASSERT_TRUE(stored.is_string());
        EXPECT_EQ(toQString(stored.get<std::string>()), longName.left(300));
    }

    const struct {
        const char* name;
        Json values;
        QString read;
    } older[] = {
        {"a text", Json{{"detail", QString(5000, u'd')}}, QString(300, u'd')},
        {"a list", Json{{"detail", Json::array({QString(5000, u'd')})}},
         (QStringLiteral("[\"") + QString(5000, u'd')).left(300)},
        {"a number", Json{{"detail", 42}}, QStringLiteral("42")},
        // A pair of UTF-16 halves across the limit is left out whole rather than cut in two.
        {"a letter beyond the first plane",
         Json{{"detail", QString(299, u'd') + QStringLiteral("\U0001F5A8")}}, QString(299, u'd')},
    };
    for (const auto& o : older) {
        SCOPED_TRACE(o.name);
        LocalPrintJob job;
        job.lastError = QString::fromLatin1(PrintFailure::other);
        job.lastErrorValues = o.values;
        const std::optional<PrintFailure> read = PrintFailure::ofJob(job);
        ASSERT_TRUE(read);
        EXPECT_EQ(toQString(read->values["detail"].get<std::string>()), o.read);
    }
}
