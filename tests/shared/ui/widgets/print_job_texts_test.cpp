#include "shared/ui/widgets/print_job_texts.h"

#include "core/localization/translation_table.h"
#include "core/offline/memory_offline_store.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "shared/services/printing/transport/tcp_printer_transport.h"
#include "support/async_test.h"
#include "support/print_fixtures.h"
#include "support/refused_port.h"
#include "support/sample_print_payloads.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

const QRegularExpression kArabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));

// The stored text a row of the table stands for, with a detail after a beginning.
QString storedTextOf(const PrintFailureReason& reason, const char* language) {
    if (!reason.stored) return TranslationTable::screenText(reason.key, QString::fromLatin1(language));
    return QString::fromUtf8(reason.stored) + (reason.prefix ? QStringLiteral("ipp") : QString());
}

// A receipt job for a printer at `uri`; none: a job made without a printer.
LocalPrintJob failingJob(const QString& id, const char* uri, int minutesAgo) {
    LocalPrintJob job;
    job.id = id;
    job.type = QStringLiteral("receipt");
    job.payload = test::receiptPayload("en");
    job.payload["printer"] = uri ? printfx::printer("p1", "Front", Json::object(), uri, "network") : Json();
    job.createdAt = SystemClock().now().addSeconds(-60 * minutesAgo);
    return job;
}

} // namespace

// Every failure a row of the print queue can carry reads as a sentence of the translation table, in
// Arabic and in English, and never as the code or the program's own English.
TEST(PrintJobTexts, EveryFailureInTheTableReadsAsASentenceOfTheTableInBothLanguages) {
    ASSERT_FALSE(PrintJobTexts::failureReasons().empty());
    for (const PrintFailureReason& reason : PrintJobTexts::failureReasons()) {
        const std::string row = reason.stored ? reason.stored : reason.key;
        for (const char* language : {"ar", "en"}) {
            const QString stored = storedTextOf(reason, language);
            EXPECT_EQ(PrintJobTexts::reasonFor(stored), &reason) << row << " " << language;
            EXPECT_EQ(PrintJobTexts::reasonFor(QStringLiteral("  ") + stored + QStringLiteral("\n")), &reason)
                << row << ": read trimmed";
            const QString table = TranslationTable::screenText(reason.key, QString::fromLatin1(language));
            EXPECT_FALSE(table.trimmed().isEmpty()) << row;
            EXPECT_EQ(table.contains(kArabicLetter), QLatin1String(language) == QLatin1String("ar")) << row;
            for (const char* screen : {"ar", "en"}) {
                const QString said = PrintJobTexts(QString::fromLatin1(screen)).failure(stored);
                const QString expected =
                    TranslationTable::screenText(reason.key, QString::fromLatin1(screen))
                        .replace(QStringLiteral("{detail}"), QStringLiteral("\u2068ipp\u2069"));
                EXPECT_EQ(said, expected) << row << " on a screen in " << screen;
                // An Arabic screen never shows the program's English; no screen shows a code.
                const QString own = reason.stored ? QString::fromUtf8(reason.stored).trimmed() : QString();
                const bool code = !own.isEmpty() && !own.contains(QLatin1Char(' '));
                if (!own.isEmpty() && (QLatin1String(screen) == QLatin1String("ar") || code))
                    EXPECT_FALSE(said.contains(own)) << row << " on a screen in " << screen;
            }
        }
    }

    // A text no row knows is still a sentence, with the text kept whole in its own direction.
    EXPECT_EQ(PrintJobTexts::reasonFor(QStringLiteral("Printer offline (error 5)")), nullptr);
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failure(QStringLiteral(" Printer offline (error 5) ")),
              QStringLiteral("Printing failed (\u2068Printer offline (error 5)\u2069)."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).failure(QStringLiteral("Printer offline (error 5)")),
              QStringLiteral("تعذرت الطباعة (\u2068Printer offline (error 5)\u2069)."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failure(QStringLiteral("  ")), QString());

    // A job that may have printed says so after its reason; a certain failure does not.
    LocalPrintJob job;
    job.status = LocalPrintJobStatus::failed;
    job.lastError = PrintRun::staleError;
    job.uncertainResult = true;
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failureOf(job),
              QStringLiteral("Printing was cut off when the terminal stopped. It may have printed."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).failureOf(job),
              QStringLiteral("انقطعت الطباعة عند توقف الجهاز. ربما تمت الطباعة."));
    job.lastError = QStringLiteral("Connection refused");
    job.uncertainResult = false;
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failureOf(job),
              QStringLiteral("The printer refused the connection: it may be off or busy."));
    job.lastError.reset();
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failureOf(job), QString());
}

// The failures the print path really stores, made to happen one by one: each has its row.
TEST(PrintJobTexts, EveryFailureThePrintPathStoresHasItsRow) {
    auto store = std::make_shared<MemoryOfflineStore>();
    auto clock = std::make_shared<ManualClock>(SystemClock().now());
    auto run = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>(), clock);
    PrintJobStore jobs(store, clock);
    const QByteArray refused = QStringLiteral("tcp://127.0.0.1:%1").arg(refusedLoopbackPort).toUtf8();
    const struct {
        const char* id;
        const char* uri;
    } failing[] = {
        {"no-printer", nullptr},
        {"no-address", ""},
        {"no-host", "tcp://:9100"},
        {"port-zero", "tcp://127.0.0.1:0"},
        {"other-scheme", "ipp://127.0.0.1"},
        {"hex-address", "tcp://0x7f.0.0.1:9100"},
        {"refused", refused.constData()},
        {"installed", "usb://windows?name=Counter"},
    };
    int minutesAgo = 60;
    for (const auto& job : failing)
        await(jobs.put(failingJob(QString::fromLatin1(job.id), job.uri, --minutesAgo)));
    // And one a stopped terminal left printing.
    LocalPrintJob left = failingJob(QStringLiteral("left-printing"), refused.constData(), 1);
    left.status = LocalPrintJobStatus::printing;
    left.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
    left.claimedAt = clock->now();
    await(jobs.put(left));

    EXPECT_EQ(await(run->printPendingJobs()), 0);
    EXPECT_EQ(await(run->recoverStalePrintingJobs(std::chrono::seconds(0))), 1);
    const std::vector<LocalPrintJob> failed = await(jobs.withStatus(LocalPrintJobStatus::failed));
    ASSERT_EQ(failed.size(), std::size(failing) + 1);
    for (const LocalPrintJob& job : failed) {
        ASSERT_TRUE(job.lastError) << job.id.toStdString();
        EXPECT_NE(PrintJobTexts::reasonFor(*job.lastError), nullptr)
            << job.id.toStdString() << " stored \"" << job.lastError->toStdString()
            << "\", which no row words";
    }
    // A printer that took the connection and stopped taking the job stores the transport's own
    // texts (the print run's tests drive that path with a printer that stops reading).
    for (const QString& stored :
         {TcpPrinterTransport::tookNothingText(), TcpPrinterTransport::stoppedTakingText()})
        EXPECT_NE(PrintJobTexts::reasonFor(stored), nullptr) << stored.toStdString() << " has no row";
}

// A sale start-up finished says where its receipt is, one sentence for each state of its job, and
// names the kitchen apart, only where its tickets need a look.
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
         "Its receipt was sent to the printer after the restart. Its kitchen ticket could not be sent yet: "
         "it "
         "prints by itself once the kitchen printer is back."},
        {PaperState::printsByItself, PaperState::waitsForSomeone,
         "Its receipt was sent to the printer after the restart. Its kitchen ticket was not sent: tell the "
         "kitchen."},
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
}
