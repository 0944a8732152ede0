#include "shared/ui/widgets/print_job_texts.h"

#include "core/localization/translation_table.h"
#include "core/offline/memory_offline_store.h"
#include "core/utils/lan_address.h"
#include "shared/services/printing/runs/print_failure.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "support/async_test.h"
#include "support/fake_raw_printer_channel.h"
#include "support/fake_thermal_printer.h"
#include "support/print_fixtures.h"
#include "support/refused_port.h"
#include "support/sample_print_payloads.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <set>

using namespace tpos;
using namespace std::chrono_literals;
using tpos::test::FakeThermalPrinter;

namespace {

const QRegularExpression kArabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
const QRegularExpression kField(QStringLiteral("\\{[a-z]+\\}"));

// A receipt job for a printer at `uri`; none: a job made without a printer.
LocalPrintJob failingJob(const QString& id, const char* uri, int minutesAgo,
                         Json payload = test::receiptPayload("en")) {
    LocalPrintJob job;
    job.id = id;
    job.type = QStringLiteral("receipt");
    job.payload = std::move(payload);
    job.payload["printer"] = uri ? printfx::printer("p1", "Front", Json::object(), uri, "network") : Json();
    job.createdAt = SystemClock().now().addSeconds(-60 * minutesAgo);
    return job;
}

} // namespace

// Every code the print path stores reads as a sentence of the translation table in Arabic and in
// English, with its values in place, and never as the code itself.
TEST(PrintJobTexts, EveryFailureCodeReadsAsASentenceInBothLanguages) {
    std::set<std::string> rowCodes;
    for (const PrintFailureRow& row : PrintJobTexts::failureRows())
        EXPECT_TRUE(rowCodes.insert(row.code).second) << row.code << " has two rows";
    for (const char* code : PrintFailure::codes()) {
        EXPECT_TRUE(rowCodes.count(code)) << code << " has no row";
        PrintFailure failure{QString::fromLatin1(code)};
        failure.values["detail"] = QStringLiteral("Socket is busy");
        failure.values["scheme"] = QStringLiteral("ipp");
        failure.values["host"] = QStringLiteral("0x7f.0.0.1");
        for (const char* language : {"ar", "en"}) {
            const QString said = PrintJobTexts(QString::fromLatin1(language)).failure(failure);
            EXPECT_FALSE(said.trimmed().isEmpty()) << code;
            EXPECT_EQ(said.contains(kArabicLetter), QLatin1String(language) == QLatin1String("ar"))
                << code << " in " << language << ": " << said.toStdString();
            EXPECT_FALSE(said.contains(kField)) << code << ": " << said.toStdString();
            EXPECT_FALSE(said.contains(QLatin1String(code))) << code << " shows its code";
        }
    }
    EXPECT_EQ(rowCodes.size(), PrintFailure::codes().size())
        << "a row for a code the print path never stores";

    // A failure with words of its own says them in their own direction.
    PrintFailure unsupported{QString::fromLatin1(PrintFailure::connectionUnsupported)};
    unsupported.values["scheme"] = QStringLiteral("ipp");
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failure(unsupported),
              QStringLiteral("This kind of printer connection is not supported (\u2068ipp\u2069)."));
    PrintFailure other{QString::fromLatin1(PrintFailure::other)};
    other.values["detail"] = QStringLiteral("Printer offline (error 5)");
    EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).failure(other),
              QStringLiteral("تعذرت الطباعة (\u2068Printer offline (error 5)\u2069)."));

    // A job that may have printed says so after its reason; a certain failure does not.
    LocalPrintJob job;
    job.status = LocalPrintJobStatus::failed;
    job.lastError = PrintRun::staleError;
    job.uncertainResult = true;
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failureOf(job),
              QStringLiteral("Printing was cut off when the terminal stopped. It may have printed."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).failureOf(job),
              QStringLiteral("انقطعت الطباعة عند توقف الجهاز. ربما تمت الطباعة."));
    job.lastError.reset();
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failureOf(job), QString());
}

// Jobs stored before failures were stored as codes keep reading as their sentence: the print path's
// own English and a refusal stored in the table's words (in whichever language the terminal had) read
// in the screen's language; a text nobody knows is still a sentence, kept whole in its own direction.
TEST(PrintJobTexts, AnOlderJobsStoredTextReadsAsItsSentence) {
    const struct {
        QString stored;
        const char* code;
        QString english;
    } cases[] = {
        {QStringLiteral("Connection refused"), PrintFailure::refused,
         QStringLiteral("The printer refused the connection: it may be off or busy.")},
        {QStringLiteral(" Printer is not configured for this job.\n"), PrintFailure::noPrinter,
         QStringLiteral("No printer was set up for this job.")},
        {QStringLiteral("Unsupported printer scheme: ipp"), PrintFailure::connectionUnsupported,
         QStringLiteral("This kind of printer connection is not supported (\u2068ipp\u2069).")},
        {QStringLiteral("Host unreachable"), PrintFailure::unreachable,
         QStringLiteral("The printer cannot be reached on the network.")},
        {QStringLiteral("The host program's printer channel is not available (sendEscPos)."),
         PrintFailure::hostProgramMissing,
         QStringLiteral("Printers installed on this computer cannot be reached from this program.")},
        {TranslationTable::screenText("lanAddressNameInvalid", QStringLiteral("ar")), LanAddress::nameInvalid,
         TranslationTable::screenText("lanAddressNameInvalid", QStringLiteral("en"))},
        {TranslationTable::screenText("lanAddressNameTooLong", QStringLiteral("en")), LanAddress::nameTooLong,
         TranslationTable::screenText("lanAddressNameTooLong", QStringLiteral("en"))},
        {QStringLiteral("Printer offline (error 5)"), PrintFailure::other,
         QStringLiteral("Printing failed (\u2068Printer offline (error 5)\u2069).")},
    };
    for (const auto& c : cases) {
        LocalPrintJob job;
        job.lastError = c.stored;
        const std::optional<PrintFailure> read = PrintFailure::ofJob(job);
        ASSERT_TRUE(read) << c.stored.toStdString();
        EXPECT_EQ(read->code, QLatin1String(c.code)) << c.stored.toStdString();
        EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failure(job), c.english) << c.stored.toStdString();
        EXPECT_TRUE(PrintJobTexts(QStringLiteral("ar")).failure(job).contains(kArabicLetter))
            << c.stored.toStdString();
    }
}

// Every failure the print path can store, made to happen one by one through the real print run
// (loopback printers, the host program's channel, a store that fails): each is stored as one of
// PrintFailure's codes, and every one of those codes is made here.
TEST(PrintJobTexts, EveryFailureThePrintPathStoresHasItsRow) {
    auto store = std::make_shared<MemoryOfflineStore>();
    auto clock = std::make_shared<ManualClock>(SystemClock().now());
    PrintJobStore jobs(store, clock);
    int minutesAgo = 600;
    const auto add = [&](const char* id, const char* uri, Json payload = test::receiptPayload("en")) {
        await(jobs.put(failingJob(QString::fromLatin1(id), uri, --minutesAgo, std::move(payload))));
    };

    // A printer whose connections are never answered: its one place in the queue of connections is
    // taken, so the system drops further calls.
    QTcpServer silent;
    silent.setListenBacklogSize(0);
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    silent.pauseAccepting();
    QTcpSocket queued;
    queued.connectToHost(QHostAddress::LocalHost, silent.serverPort());
    ASSERT_TRUE(waitUntil([&] { return queued.state() == QAbstractSocket::ConnectedState; }));
    FakeThermalPrinter hangsUp;
    hangsUp.setMode(FakeThermalPrinter::Mode::closeEarly);
    FakeThermalPrinter stops(QHostAddress(QHostAddress::LocalHost), 2048);
    stops.setMode(FakeThermalPrinter::Mode::stall);
    const auto loopback = [](quint16 port) {
        return QStringLiteral("tcp://127.0.0.1:%1").arg(port).toUtf8();
    };
    const QByteArray refused = loopback(refusedLoopbackPort), unanswered = loopback(silent.serverPort()),
                     closing = loopback(hangsUp.port()), stopping = loopback(stops.port());
    const QByteArray longName = QStringLiteral("tcp://%1.local:9100").arg(QString(260, u'p')).toUtf8();

    add("no-printer", nullptr);
    add("no-address", "");
    add("no-host", "tcp://:9100");
    add("port-zero", "tcp://127.0.0.1:0");
    add("other-scheme", "ipp://127.0.0.1");
    add("hex-address", "tcp://0x7f.0.0.1:9100");
    add("three-numbers", "tcp://127.0.1:9100");
    add("octet-too-big", "tcp://127.0.0.300:9100");
    add("bad-name", "tcp://-printer-.local:9100");
    add("long-name", longName.constData());
    add("refused", refused.constData());
    add("unanswered", unanswered.constData());
    add("hung-up", closing.constData(), test::receiptPayload("both", 12));
    add("stopped", stopping.constData(), test::receiptPayload("both", 12));
    add("stopped-next", stopping.constData(), test::receiptPayload("both", 12));
    add("no-host-program", "usb://windows?name=Counter");
    LocalPrintJob left = failingJob(QStringLiteral("left-printing"), refused.constData(), 1);
    left.status = LocalPrintJobStatus::printing;
    left.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
    left.claimedAt = clock->now();
    await(jobs.put(left));
    PrintRunOptions options;
    options.tcp.connect = 500ms;
    options.tcp.flush = 500ms;
    auto run = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>(), clock,
                                          uuidV4, options);
    EXPECT_EQ(await(run->printPendingJobs()), 0);
    EXPECT_EQ(await(run->recoverStalePrintingJobs(std::chrono::seconds(0))), 1);

    // The host program: it refuses the printer, or never answers.
    auto host = std::make_shared<FakeRawPrinterChannel>();
    host->installed.push_back({QStringLiteral("Broken"), QStringLiteral("USB002"), false});
    host->unopenable << QStringLiteral("Broken");
    add("host-program-refused", "usb://windows?name=Broken");
    EXPECT_EQ(await(std::make_shared<PrintRun>(store, host, clock)->printPendingJobs()), 0);
    PrintRunOptions quick;
    quick.channelTimeout = 300ms;
    add("no-answer", "usb://windows?name=Silent");
    EXPECT_EQ(await(std::make_shared<PrintRun>(store, std::make_shared<SilentRawPrinterChannel>(), clock,
                                               uuidV4, quick)
                        ->printPendingJobs()),
              0);

    // A connection the system could not make: no such host, or another of its failures.
    PrintRunOptions connecting;
    connecting.tcpConnector = [](QTcpSocket& socket, const QString&, quint16 port) {
        if (port == 7) socket.connectToHost(QString(), port); // a host with no name is found nowhere
    };
    add("not-found", "tcp://127.0.0.1:7");
    add("not-connected", "tcp://127.0.0.1:8");
    EXPECT_EQ(await(std::make_shared<PrintRun>(store, host, clock, uuidV4, connecting)->printPendingJobs()),
              0);

    // The store fails while the job is made ready.
    PrintRunOptions failingStore;
    failingStore.printerNow = [](QString) -> QCoro::Task<std::optional<PosPrinter>> {
        throw std::runtime_error("disk full");
        co_return std::nullopt;
    };
    add("store-failed", refused.constData());
    EXPECT_EQ(await(std::make_shared<PrintRun>(store, host, clock, uuidV4, failingStore)->printPendingJobs()),
              0);

    std::set<std::string> made;
    for (const LocalPrintJob& job : await(jobs.withStatus(LocalPrintJobStatus::failed))) {
        const std::optional<PrintFailure> failure = PrintFailure::ofJob(job);
        ASSERT_TRUE(failure) << job.id.toStdString();
        EXPECT_EQ(job.lastError, failure->code) << job.id.toStdString() << ": stored as its code";
        made.insert(failure->code.toStdString());
        for (const char* language : {"ar", "en"}) {
            const QString said = PrintJobTexts(QString::fromLatin1(language)).failure(job);
            EXPECT_EQ(said.contains(kArabicLetter), QLatin1String(language) == QLatin1String("ar"))
                << job.id.toStdString() << " in " << language << ": " << said.toStdString();
        }
    }
    EXPECT_TRUE(await(jobs.withStatus(LocalPrintJobStatus::pending)).empty());
    std::set<std::string> codes;
    for (const char* code : PrintFailure::codes())
        codes.insert(code);
    EXPECT_EQ(made, codes) << "every code the print path stores is made here, and no other";
    stops.resume();
}

// A sale start-up finished says where its receipt is: sent now, not sent (reprint it), or sent before
// the stop (only the paper tells, so never "sent after the restart").
TEST(PrintJobTexts, ASaleFinishedAtStartSaysWhereItsReceiptIs) {
    const struct {
        bool queued;
        bool sentBeforeStop;
        QString english;
    } cases[] = {
        {true, false, QStringLiteral("its receipt was sent to the printer after the restart.")},
        {false, false, QStringLiteral("Reprint it from the invoice list.")},
        {false, true, QStringLiteral("Its receipt had gone to the printer before the stop: check the paper")},
    };
    for (const auto& c : cases) {
        const QString said = PrintJobTexts(QStringLiteral("en"))
                                 .saleFinishedAtStart(QStringLiteral("1-00011"), c.queued, c.sentBeforeStop);
        EXPECT_TRUE(said.contains(c.english)) << said.toStdString();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Order \u20661-00011\u2069 was paid")))
            << said.toStdString();
        const QString arabic =
            PrintJobTexts(QStringLiteral("ar")).saleFinishedAtStart(std::nullopt, c.queued, c.sentBeforeStop);
        EXPECT_TRUE(arabic.contains(kArabicLetter)) << arabic.toStdString();
        EXPECT_NE(arabic, PrintJobTexts(QStringLiteral("ar"))
                              .saleFinishedAtStart(std::nullopt, !c.queued, c.sentBeforeStop));
    }
}
