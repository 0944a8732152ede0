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
#include <QSet>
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
    // A reason that says by itself that part of the job may be on paper is not told so twice.
    job.lastError = QString::fromLatin1(PrintFailure::stoppedTaking);
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failureOf(job),
              QStringLiteral("The printer stopped taking the job before its end, so part of it may have "
                             "printed: it may be out of paper or have its cover open."));
    EXPECT_FALSE(
        PrintJobTexts(QStringLiteral("ar")).failureOf(job).contains(QStringLiteral("ربما تمت الطباعة")));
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

// A sale start-up finished says where its receipt is, one sentence for each state of its job, and
// names its kitchen ticket apart, only where it needs a look.
TEST(PrintJobTexts, ASaleFinishedAtStartSaysWhereItsReceiptAndKitchenTicketAre) {
    const struct {
        PaperState receipt;
        std::optional<PaperState> kitchen;
        QString english;
    } cases[] = {
        {PaperState::printsByItself, std::nullopt, "Its receipt was sent to the printer after the restart."},
        {PaperState::printing, PaperState::printsByItself,
         "Its receipt was sent to the printer after the restart."},
        {PaperState::printed, PaperState::printed, "Its receipt had printed before the stop."},
        {PaperState::waitsForSomeone, std::nullopt,
         "Its receipt waits in the print queue: nothing prints it by itself. Print it from the invoice list "
         "if "
         "the customer wants it."},
        {PaperState::notSentRetrying, std::nullopt,
         "Its receipt could not be sent to the printer yet: it prints by itself once the printer is back."},
        {PaperState::mayHavePrinted, std::nullopt,
         "Its receipt had gone to the printer before the stop: check the paper before printing it again."},
        {PaperState::cancelled, std::nullopt, "Its receipt was cancelled: it will not print."},
        {PaperState::printsByItself, PaperState::mayHavePrinted,
         "Its receipt was sent to the printer after the restart. Its kitchen ticket may have printed only in "
         "part: check with the kitchen."},
        {PaperState::printsByItself, PaperState::notSentRetrying,
         "Its receipt was sent to the printer after the restart. The kitchen ticket of order "
         "\u20661-00011\u2069 "
         "could not be sent yet: it prints by itself once the kitchen printer is back."},
        {PaperState::printsByItself, PaperState::waitsForSomeone,
         "Its receipt was sent to the printer after the restart. The kitchen ticket of order "
         "\u20661-00011\u2069 "
         "was not sent: tell the kitchen."},
    };
    QSet<QString> arabic;
    for (const auto& c : cases) {
        const QString said = PrintJobTexts(QStringLiteral("en"))
                                 .saleFinishedAtStart(QStringLiteral("1-00011"), c.receipt, c.kitchen);
        EXPECT_EQ(said,
                  QStringLiteral("Order \u20661-00011\u2069 was paid before the terminal stopped: the sale "
                                 "is saved. ") +
                      c.english);
        const QString inArabic =
            PrintJobTexts(QStringLiteral("ar")).saleFinishedAtStart(std::nullopt, c.receipt, c.kitchen);
        EXPECT_TRUE(inArabic.contains(kArabicLetter)) << inArabic.toStdString();
        arabic.insert(inArabic);
    }
    EXPECT_EQ(arabic.size(), 9) << "each case its own words, as in English (printing reads as waiting)";
    // A kitchen ticket that did not go out is named as the kitchen knows it, by its kind and order.
    for (const PaperState kitchen : {PaperState::waitsForSomeone, PaperState::notSentRetrying}) {
        const QString inArabic =
            PrintJobTexts(QStringLiteral("ar"))
                .saleFinishedAtStart(QStringLiteral("1-00011"), PaperState::printed, kitchen);
        EXPECT_TRUE(inArabic.contains(QStringLiteral("طلب المطبخ للطلب \u20661-00011\u2069")))
            << inArabic.toStdString();
    }
    // Without an order number it is the sale's kitchen ticket.
    EXPECT_TRUE(PrintJobTexts(QStringLiteral("en"))
                    .saleFinishedAtStart(std::nullopt, PaperState::printed, PaperState::waitsForSomeone)
                    .endsWith(QStringLiteral("The kitchen ticket was not sent: tell the kitchen.")));
    // Paper a stop cut off is told on the line of the jobs it cut off: the sale's says nothing of it.
    EXPECT_EQ(
        PrintJobTexts(QStringLiteral("en"))
            .saleFinishedAtStart(QStringLiteral("1-00011"), std::nullopt, std::nullopt),
        QStringLiteral("Order \u20661-00011\u2069 was paid before the terminal stopped: the sale is saved."));
}

// Every job reads as its kind and number, in every list and every warning: a shift report is never a
// "Customer receipt", and one cut off part-way says it may have printed, as a receipt does.
TEST(PrintJobTexts, EveryJobReadsAsItsKindAndNumber) {
    const Json front = printfx::printer("p1", "Front", Json::object(), "tcp://127.0.0.1:9100", "network");
    Json receipt = test::receiptPayload("en");
    receipt["receipt"]["invoice_number"] = "1-00021";
    Json shiftReport = test::shiftReportPayload("en");
    shiftReport["shift_report"]["shift_number"] = 1003; // as the server numbers it
    const struct {
        const char* id;
        const char* type;
        Json payload;
        const char* english;
        const char* arabic;
        const char* englishPaper;
    } jobs[] = {
        {"receipt:inv-21:p1", "receipt", receipt, "Customer receipt \u20661-00021\u2069",
         "فاتورة عميل \u20661-00021\u2069", "The receipt of order \u20661-00021\u2069"},
        {"reprint:inv-21:p1:5f0c", "receipt", receipt, "Receipt reprint \u20661-00021\u2069",
         "إعادة طباعة فاتورة \u20661-00021\u2069", "The receipt of order \u20661-00021\u2069"},
        {"open-order:inv-21:p1", "receipt", receipt, "Order copy \u20661-00021\u2069",
         "نسخة الطلب \u20661-00021\u2069", "The receipt of order \u20661-00021\u2069"},
        {"kitchen:inv-21:initial:p1", "kitchen_ticket", Json{{"ticket", Json{{"reference", "1-00021"}}}},
         "Kitchen ticket \u20661-00021\u2069", "طلب مطبخ \u20661-00021\u2069",
         "The kitchen ticket of order \u20661-00021\u2069"},
        {"shift-report:1003:p1:77aa", "shift_report", shiftReport, "Shift report \u20661003\u2069",
         "تقرير الوردية \u20661003\u2069", "The report of shift \u20661003\u2069"},
        {"9b1d", "test_print", test::testPagePayload(), "Test print", "طباعة اختبار", "The test page"},
    };
    std::vector<LocalPrintJob> all;
    for (const auto& made : jobs) {
        SCOPED_TRACE(made.id);
        LocalPrintJob job;
        job.id = QString::fromLatin1(made.id);
        job.type = QString::fromLatin1(made.type);
        job.payload = made.payload;
        job.payload["printer"] = front;
        EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).listed(job), QString::fromUtf8(made.english));
        EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).listed(job), QString::fromUtf8(made.arabic));
        EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).paper(job), QString::fromUtf8(made.englishPaper));

        // Failed part-way: it may be on paper, whatever it is; failed before a byte left: it prints
        // by itself once the printer is back.
        job.status = LocalPrintJobStatus::failed;
        job.lastError = TcpPrinterTransport::stoppedTakingText();
        job.uncertainResult = true;
        EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).attemptFailed(job),
                  QString::fromUtf8(made.englishPaper) +
                      QStringLiteral(" may not have printed: printer “\u2068Front\u2069” stopped answering "
                                     "while printing. A manager should look at the print queue before "
                                     "printing it again."));
        job.uncertainResult = false;
        EXPECT_TRUE(PrintJobTexts(QStringLiteral("en"))
                        .attemptFailed(job)
                        .endsWith(QStringLiteral("It will print by itself when the printer is back.")));
        all.push_back(job);
    }
    // A receipt printed only when asked that did not reach its printer waits for a person: nothing
    // prints it by itself once the printer is back.
    LocalPrintJob byHand = all[0];
    byHand.payload["receipt_settings"]["auto_print"] = false;
    EXPECT_EQ(
        PrintJobTexts(QStringLiteral("en")).attemptFailed(byHand),
        QStringLiteral("The receipt of order \u20661-00021\u2069 did not print: printer “\u2068Front\u2069” "
                       "cannot be reached. Nothing prints it by itself: print it from the print queue once "
                       "the printer is back."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).listed(std::vector<LocalPrintJob>{all[4], all[5]}),
              QStringLiteral("Shift report \u20661003\u2069, Test print"));

    // A warning names the first few and counts the rest.
    const QStringList lines =
        PrintJobTexts(QStringLiteral("en")).attemptsFailed(all, 3).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], PrintJobTexts(QStringLiteral("en")).attemptFailed(all[0]));
    EXPECT_EQ(lines[3], QStringLiteral("And 3 more."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).attemptsFailed(all, 3).split(QLatin1Char('\n')).last(),
              QStringLiteral("و3 أخرى."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en"))
                  .attemptsFailed({all[0], all[1], all[2]}, 3)
                  .count(QLatin1Char('\n')),
              2)
        << "all named: nothing more to count";
}
